#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kelvora {

// What the radio module notifies while a remote is pressed near it, 6 bytes,
// numbers little-endian: remote code (3), key (1), counter (2).
struct RemoteRadioFrame {
    static constexpr qsizetype size = 6;

    quint32 code = 0; // 24 bits
    int key = 0;
    int counter = 0; // 16 bits

    // Throws InvalidRemoteDataFailure for fewer than 6 bytes; bytes past the
    // sixth are ignored.
    static RemoteRadioFrame fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    bool operator==(const RemoteRadioFrame &) const = default;
};

} // namespace kelvora
