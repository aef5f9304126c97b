#pragma once

#include <QByteArray>
#include <QList>

namespace kelvora {

// The largest piece the boards' radio module takes in one write.
inline constexpr qsizetype maxBluetoothChunkSize = 254;

// Consecutive pieces of at most the given size, in order; none for no bytes.
inline QList<QByteArray> chunked(const QByteArray &bytes, qsizetype size = maxBluetoothChunkSize)
{
    QList<QByteArray> pieces;
    pieces.reserve((bytes.size() + size - 1) / size);
    for (qsizetype offset = 0; offset < bytes.size(); offset += size)
        pieces.append(bytes.mid(offset, size));
    return pieces;
}

} // namespace kelvora
