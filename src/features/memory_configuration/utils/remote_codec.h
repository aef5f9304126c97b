#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>

#include "models/entities/remote.h"

namespace kelvora {

// How RemoteCodec::parseRemoteData reads its bytes.
struct RemoteParseOptions {
    bool hasSlotIndex = false;      // a slot record; else a radio frame
    bool keepRecordChannel = false; // the record's channel; else the default channel map's
};

// Between a Remote and the bytes of a memory slot or a radio frame, and the
// merge of a decoded remote with the stored one of the same code. Stateless:
// the caller reads the default channels (SettingsService) and the stored
// remote (RemoteService) and hands them over.
class RemoteCodec final {
public:
    using ParseOptions = RemoteParseOptions;

    QByteArray getRemoteIndex(int index) const;

    // The 9-byte slot record of the remote in that slot. The key bytes the
    // remote was read with, when it keeps them; else the first button gives
    // key and channel, and without one of order 1 to 4 the defaults do (key 4
    // and channel 1 when absent). Throws InvalidRemoteCodeFailure for a code
    // Remote::codeValue refuses.
    QByteArray encodeRemoteData(int index, const Remote &remote, std::optional<int> defaultOrder = std::nullopt,
                                std::optional<int> defaultChannel = std::nullopt) const;

    // A new physical remote with one button, its channel from the record or
    // from the default channel of its order (-1 for an order the map lacks).
    // Read from a slot record, it keeps the record's key bytes.
    // Throws InvalidRemoteDataFailure for bytes too short for their layout and
    // for a radio frame whose key is no button key.
    Remote parseRemoteData(const QByteArray &data, ParseOptions options = {},
                           const QMap<int, int> &defaultChannels = {}) const;

    // The slot's three code bytes are all 0. Throws InvalidRemoteDataFailure
    // for a record shorter than 9 bytes.
    bool isEmptyData(const QByteArray &data) const;

    // The remote with the stored remote of its code merged in (its id, name,
    // type, creation time and the buttons of orders the remote lacks), or
    // unchanged without one.
    Remote enrichRemote(const Remote &remote, const std::optional<Remote> &stored) const;
};

} // namespace kelvora
