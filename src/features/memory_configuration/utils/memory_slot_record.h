#pragma once

#include <optional>

#include <QByteArray>
#include <QtGlobal>

namespace kelvora {

// One slot of a receiver memory, 9 bytes, numbers little-endian:
// slot index (2), remote code (3), the key nibbles of channels 1 to 4 (2: the
// high then the low nibble of each byte), counter (2).
struct MemorySlotRecord {
    static constexpr qsizetype size = 9;
    // Where the key nibbles sit, and how many bytes they take.
    static constexpr qsizetype keyOffset = 5;
    static constexpr qsizetype keyBytes = 2;

    int slotIndex = 0; // 0..65535
    quint32 code = 0;  // 24 bits
    int key = 0;       // 0..15; 0 for a slot that holds no key
    int channel = 1;   // 1..4
    int counter = 0;   // 16 bits

    // Throws InvalidRemoteDataFailure for fewer than 9 bytes; bytes past the
    // ninth are ignored. The key is the first non-zero nibble and the channel
    // its position; without a key, channel 1.
    static MemorySlotRecord fromBytes(const QByteArray &bytes);
    // Wider numbers keep their low bits; a channel other than 1 to 4 writes the
    // key as channel 1 does.
    QByteArray toBytes() const;

    // The slot index as its two bytes, low first.
    static QByteArray indexBytes(int slotIndex);
    // The slot index followed by seven zero bytes.
    static QByteArray cleared(int slotIndex);
    // True when the three code bytes are all 0. Throws InvalidRemoteDataFailure
    // for fewer than 9 bytes: a short reply is no empty slot.
    static bool isEmpty(const QByteArray &bytes);
    // True when all nine bytes are 0: what a receiver holds in a slot never
    // written, which names no slot. Throws InvalidRemoteDataFailure for fewer
    // than 9 bytes.
    static bool isNeverWritten(const QByteArray &bytes);
    // Throws InvalidRemoteDataFailure for fewer than 9 bytes.
    static void requireWhole(const QByteArray &bytes);
    // The two key bytes with `key` moved from one channel's nibble to
    // another's, the other nibbles as they were; none when the key is not on
    // the first channel or the second one drives another key.
    static std::optional<QByteArray> movedKey(const QByteArray &keys, int key, int fromChannel, int toChannel);

    bool operator==(const MemorySlotRecord &) const = default;
};

} // namespace kelvora
