/*
 * Converts between Remote entities and the two wire layouts. The byte packing is left to
 * MemorySlotRecord and RemoteRadioFrame, and key and order mapping to the button key table.
 * encodeRemoteData builds a slot record from a remote. parseRemoteData builds a new physical
 * remote from either layout, and enrichRemote then lays the stored remote's identity over it. No
 * member keeps state between calls.
 */
#include "features/memory_configuration/utils/remote_codec.h"

#include <algorithm>
#include <stdexcept>

#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/utils/button_key_table.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_radio_frame.h"

namespace kelvora {

namespace {
// The key used when neither the first button nor defaultOrder gives one; the table maps it to
// order 1.
constexpr int fallbackKey = 4;
} // namespace

QByteArray RemoteCodec::getRemoteIndex(int index) const
{
    return MemorySlotRecord::indexBytes(index);
}

QByteArray RemoteCodec::encodeRemoteData(int index, const Remote &remote, std::optional<int> defaultOrder,
                                         std::optional<int> defaultChannel) const
{
    const std::optional<quint32> code = Remote::codeValue(remote.code);
    // A refused code throws before any bytes are built.
    if (!code)
        throw InvalidRemoteCodeFailure(QStringLiteral("Remote code is not a valid integer"));
    bool ok = false;
    // A missing counter reads as "0". Counter text that is not a base-10 integer leaves ok false,
    // and the record gets 0.
    const qint64 counter = remote.counter.value_or(QStringLiteral("0")).toLongLong(&ok, 10);

    MemorySlotRecord record;
    record.slotIndex = index;
    record.code = *code;
    // Only the low 16 bits are kept: counter 70000 is stored as 4464.
    record.counter = ok ? static_cast<int>(counter & 0xFFFF) : 0;
    const std::optional<RemoteButton> first = remote.remoteButtons && !remote.remoteButtons->isEmpty()
                                                  ? std::optional(remote.remoteButtons->first())
                                                  : std::nullopt;
    // Only the first button counts. An order outside the table, such as 7, falls through to the
    // defaults. The button's channel is written as given, and toBytes lays out any channel other
    // than 2 to 4 as channel 1.
    if (const std::optional<int> key = first ? keyForOrder(first->order) : std::nullopt) {
        record.key = *key;
        record.channel = first->channel;
    } else {
        // defaultOrder 2 gives key 1. A missing defaultOrder, or one not in the table, gives key
        // 4. The channel defaults to 1.
        record.key = defaultOrder ? keyForOrder(*defaultOrder).value_or(fallbackKey) : fallbackKey;
        record.channel = defaultChannel.value_or(1);
    }
    QByteArray bytes = record.toBytes();
    // Stored key bytes replace the computed nibbles only when there are exactly two of them. That
    // way every channel's key read from the slot is written back unchanged.
    if (remote.slotKeys && remote.slotKeys->size() == MemorySlotRecord::keyBytes)
        bytes.replace(MemorySlotRecord::keyOffset, MemorySlotRecord::keyBytes, *remote.slotKeys);
    return bytes;
}

Remote RemoteCodec::parseRemoteData(const QByteArray &data, ParseOptions options,
                                    const QMap<int, int> &defaultChannels) const
{
    quint32 code = 0;
    int counter = 0;
    int order = -1;
    int channel = -1;
    std::optional<QByteArray> slotKeys;
    if (options.hasSlotIndex) {
        const MemorySlotRecord record = MemorySlotRecord::fromBytes(data);
        // The raw key bytes are kept so encodeRemoteData can write back every channel's nibble,
        // not only the first key that fromBytes found.
        slotKeys = data.mid(MemorySlotRecord::keyOffset, MemorySlotRecord::keyBytes);
        code = record.code;
        counter = record.counter;
        // A slot with no key has nibble 0, which is not in the table, so the order is -1.
        order = orderForKey(record.key).value_or(-1);
        channel = record.channel;
    } else {
        // Example: bytes 01 02 03 04 05 00 give code 197121, counter 5, and key 4, which maps to
        // order 1. On this path the channel stays -1 unless the default map supplies one.
        const RemoteRadioFrame frame = RemoteRadioFrame::fromBytes(data);
        const std::optional<int> frameOrder = orderForKey(frame.key);
        if (!frameOrder)
            throw InvalidRemoteDataFailure(QStringLiteral("No button has the remote key %1").arg(frame.key));
        code = frame.code;
        counter = frame.counter;
        order = *frameOrder;
    }
    if (!options.keepRecordChannel)
        channel = defaultChannels.value(order, -1);

    const QDateTime now = QDateTime::currentDateTime();
    Remote remote;
    // Name and code are the same decimal text; for example, code 197121 becomes "197121".
    remote.name = QString::number(code);
    remote.code = remote.name;
    remote.counter = QString::number(counter);
    remote.type = RemoteType::physical;
    remote.remoteButtons = QList<RemoteButton>{{std::nullopt, order, channel, now, now}};
    remote.createdAt = now;
    remote.updatedAt = now;
    remote.slotKeys = std::move(slotKeys);
    return remote;
}

bool RemoteCodec::isEmptyData(const QByteArray &data) const
{
    return MemorySlotRecord::isEmpty(data);
}

Remote RemoteCodec::enrichRemote(const Remote &remote, const std::optional<Remote> &stored) const
{
    if (!stored)
        return remote;

    QList<RemoteButton> buttons = remote.remoteButtons.value_or(QList<RemoteButton>());
    for (const RemoteButton &button : stored->remoteButtons.value_or(QList<RemoteButton>())) {
        // The decoded remote's buttons win. A stored button is added only for an order the decoded
        // remote lacks, after the decoded ones.
        const bool taken = std::any_of(buttons.cbegin(), buttons.cend(),
                                       [&button](const RemoteButton &other) { return other.order == button.order; });
        if (!taken)
            buttons.append(button);
    }
    Remote merged = remote;
    merged.id = stored->id;
    merged.name = stored->name;
    merged.type = stored->type;
    merged.createdAt = stored->createdAt;
    merged.remoteButtons = buttons;
    // Code, counter and slotKeys come from the decoded remote; updatedAt is set to now, not taken
    // from the stored remote.
    merged.updatedAt = QDateTime::currentDateTime();
    return merged;
}

} // namespace kelvora
