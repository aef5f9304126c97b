/*
 * Packs and unpacks the 9-byte memory slot record and the two key bytes inside it. fromBytes,
 * isEmpty and isNeverWritten each call requireWhole first, so their reads stay inside the record.
 * toBytes writes the fields in the order and layout fromBytes reads them, so a record with its key
 * on one channel comes back the same. movedKey edits only the key bytes, using the same nibble
 * order per channel.
 */
#include "features/memory_configuration/utils/memory_slot_record.h"

#include <algorithm>

#include "features/memory_configuration/exceptions/failures/remote_failures.h"

namespace kelvora {

namespace {
int byteAt(const QByteArray &bytes, qsizetype index)
{
    // The cast through quint8 makes 0xFF read as 255 instead of -1 before shifting. Indexes past
    // the end read as 0.
    return index < bytes.size() ? static_cast<quint8>(bytes.at(index)) : 0;
}
} // namespace

void MemorySlotRecord::requireWhole(const QByteArray &bytes)
{
    if (bytes.size() < size) {
        throw InvalidRemoteDataFailure(
            QStringLiteral("A memory slot record has %1 bytes, not %2").arg(bytes.size()).arg(size));
    }
}

MemorySlotRecord MemorySlotRecord::fromBytes(const QByteArray &bytes)
{
    requireWhole(bytes);
    MemorySlotRecord record;
    // Low byte first: bytes 0x2C 0x01 give slot 300.
    record.slotIndex = byteAt(bytes, 0) | byteAt(bytes, 1) << 8;
    record.code = static_cast<quint32>(byteAt(bytes, 2) | byteAt(bytes, 3) << 8 | byteAt(bytes, 4) << 16);
    // The nibbles are in channel order: byte 5 high, byte 5 low, byte 6 high, byte 6 low.
    const int nibbles[4] = {byteAt(bytes, 5) >> 4, byteAt(bytes, 5) & 0x0F, byteAt(bytes, 6) >> 4,
                            byteAt(bytes, 6) & 0x0F};
    for (int position = 0; position < 4; ++position) {
        // The first non-zero nibble wins. For example, key bytes 0x00 0x30 give nibbles {0,0,3,0},
        // so key 3 on channel 3. Any later non-zero nibble is dropped.
        if (nibbles[position] != 0) {
            record.key = nibbles[position];
            record.channel = position + 1;
            break;
        }
    }
    record.counter = byteAt(bytes, 7) | byteAt(bytes, 8) << 8;
    return record;
}

QByteArray MemorySlotRecord::toBytes() const
{
    QByteArray bytes = indexBytes(slotIndex);
    bytes.append(static_cast<char>(code & 0xFF));
    bytes.append(static_cast<char>(code >> 8 & 0xFF));
    bytes.append(static_cast<char>(code >> 16 & 0xFF));
    // Only the low 4 bits are kept, so key 18 is written as 2.
    const int nibble = key & 0x0F;
    // The default layout is channel 1: the nibble goes in the high half of the first key byte.
    int keyBytes[2] = {nibble << 4, 0};
    switch (channel) {
    case 2:
        keyBytes[0] = nibble;
        break;
    case 3:
        keyBytes[0] = 0;
        // Key 3 on channel 3 gives bytes 0x00 0x30, which fromBytes reads back as key 3 on channel
        // 3.
        keyBytes[1] = nibble << 4;
        break;
    case 4:
        keyBytes[0] = 0;
        keyBytes[1] = nibble;
        break;
    default:
        break;
    }
    bytes.append(static_cast<char>(keyBytes[0]));
    bytes.append(static_cast<char>(keyBytes[1]));
    bytes.append(static_cast<char>(counter & 0xFF));
    bytes.append(static_cast<char>(counter >> 8 & 0xFF));
    return bytes;
}

QByteArray MemorySlotRecord::indexBytes(int slotIndex)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(slotIndex & 0xFF));
    bytes.append(static_cast<char>(slotIndex >> 8 & 0xFF));
    return bytes;
}

QByteArray MemorySlotRecord::cleared(int slotIndex)
{
    // Two index bytes and seven zeros make 9 bytes. The code bytes are zero, so isEmpty holds, but
    // the index is kept, so isNeverWritten does not.
    return indexBytes(slotIndex) + QByteArray(7, '\0');
}

std::optional<QByteArray> MemorySlotRecord::movedKey(const QByteArray &keys, int key, int fromChannel, int toChannel)
{
    const auto valid = [](int channel) { return channel >= 1 && channel <= 4; };
    // The input must be exactly two key bytes and both channels must be 1 to 4. Anything else
    // gives none before any byte is read.
    if (keys.size() != keyBytes || !valid(fromChannel) || !valid(toChannel))
        return std::nullopt;
    // Channels 1 to 4: the high then the low nibble of each byte.
    const auto shift = [](int channel) { return channel % 2 == 1 ? 4 : 0; };
    const auto nibble = [&](int channel) {
        return static_cast<quint8>(keys.at((channel - 1) / 2)) >> shift(channel) & 0x0F;
    };
    // The key must sit on fromChannel, and toChannel must be free unless it is the same channel.
    // Example: keys 0x30 0x00, key 3 from channel 1 to 4. Nibble 1 is 3 and nibble 4 is 0, so
    // set(1,0) turns byte 0 into 0x00 and set(4,3) turns byte 1 into 0x03.
    if (nibble(fromChannel) != key || (toChannel != fromChannel && nibble(toChannel) != 0))
        return std::nullopt;
    QByteArray moved = keys;
    const auto set = [&](int channel, int value) {
        const int index = (channel - 1) / 2;
        const int kept = static_cast<quint8>(moved.at(index)) & ~(0x0F << shift(channel));
        moved[index] = static_cast<char>(kept | (value & 0x0F) << shift(channel));
    };
    set(fromChannel, 0);
    set(toChannel, key);
    return moved;
}

bool MemorySlotRecord::isEmpty(const QByteArray &bytes)
{
    requireWhole(bytes);
    // Only the three code bytes decide; the index, key and counter bytes are not looked at.
    return byteAt(bytes, 2) == 0 && byteAt(bytes, 3) == 0 && byteAt(bytes, 4) == 0;
}

bool MemorySlotRecord::isNeverWritten(const QByteArray &bytes)
{
    requireWhole(bytes);
    // Only the first 9 bytes are checked, so any bytes past the record do not count.
    return std::all_of(bytes.begin(), bytes.begin() + size, [](char byte) { return byte == 0; });
}

} // namespace kelvora
