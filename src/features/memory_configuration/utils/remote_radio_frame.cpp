/*
 * Reads and writes the 6-byte radio frame, lowest byte first; toBytes writes the fields in the
 * same order and widths that fromBytes reads them.
 */
#include "features/memory_configuration/utils/remote_radio_frame.h"

#include "features/memory_configuration/exceptions/failures/remote_failures.h"

namespace kelvora {

RemoteRadioFrame RemoteRadioFrame::fromBytes(const QByteArray &bytes)
{
    // One size check up front keeps every at() call below inside the buffer.
    if (bytes.size() < size)
        throw InvalidRemoteDataFailure(
            QStringLiteral("A radio frame has %1 bytes, not %2").arg(bytes.size()).arg(size));
    const auto at = [&bytes](qsizetype index) { return static_cast<int>(static_cast<quint8>(bytes.at(index))); };
    RemoteRadioFrame frame;
    // Bytes 01 02 03 00 … give code 0x030201, that is 197121.
    frame.code = static_cast<quint32>(at(0) | at(1) << 8 | at(2) << 16);
    frame.key = at(3);
    frame.counter = at(4) | at(5) << 8;
    return frame;
}

QByteArray RemoteRadioFrame::toBytes() const
{
    QByteArray bytes;
    bytes.append(static_cast<char>(code & 0xFF));
    bytes.append(static_cast<char>(code >> 8 & 0xFF));
    bytes.append(static_cast<char>(code >> 16 & 0xFF));
    // Only the low byte of the key is written; key 260 becomes 4.
    bytes.append(static_cast<char>(key & 0xFF));
    bytes.append(static_cast<char>(counter & 0xFF));
    bytes.append(static_cast<char>(counter >> 8 & 0xFF));
    return bytes;
}

} // namespace kelvora
