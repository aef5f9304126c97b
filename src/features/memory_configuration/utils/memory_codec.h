#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace kelvora {

// Reads a receiver memory's status bytes, its password and a whole memory's
// slots, and builds the password bytes. Stateless.
class MemoryCodec final {
public:
    // The memory's slot count for status byte 0: 0, 1, 8, 16 and 64 give 0,
    // 30, 120, 250 and 1000; any other code 0.
    static int slotCount(int sizeCode);
    // Both throw InvalidRemoteDataFailure for status bytes shorter than three.
    int parseSize(const QByteArray &statusBytes) const;
    // The memory has a password and a lock: status byte 2 is 1.
    bool isV6Plus(const QByteArray &statusBytes) const;

    // The first six values as a password of digits and ASCII letters, or none
    // for fewer values or any other character. Values are bytes (Bluetooth) or
    // UTF-16 code units (relay).
    std::optional<QString> parsePassword(const QList<int> &values) const;
    std::optional<QString> parsePassword(const QByteArray &bytes) const;

    // What the password characteristic is written with: one byte per
    // character, or for the empty text the clear form 255 x 7, 0. Throws
    // std::invalid_argument for a character that is not one byte wide, which
    // would otherwise lock the memory with a password nobody knows.
    QByteArray encodePassword(const QString &password) const;

    // No record has a non-zero code byte; an empty list counts as empty.
    // Throws InvalidRemoteDataFailure for a record shorter than 9 bytes.
    bool isEmpty(const QList<QByteArray> &records) const;
};

} // namespace kelvora
