#pragma once

#include <QByteArray>

namespace kelvora {

// The status bytes of a board's radio module: byte 0 the size code of the
// attached memory, byte 1 how it is attached, byte 2 whether it has a password.
// A reply shorter than three bytes reads its missing bytes as 0.
struct Eeprom {
    static constexpr qsizetype statusSize = 3;

    QByteArray statusBytes;

    Eeprom() = default;
    explicit Eeprom(QByteArray bytes) : statusBytes(std::move(bytes)) {}

    // A probe's reply: fewer than three bytes would read as "nothing
    // attached" and skip the board password, so it throws UnknownFailure.
    static Eeprom fromProbe(QByteArray bytes);

    // A memory on the board itself.
    bool isBoardConnected() const;
    // A memory attached the other way.
    bool isSMConnected() const;
    // An attachment the module does not name (byte 1 is 2).
    bool isUnknown() const;

    // The status byte at index, 0 when the reply is shorter.
    static int statusByte(const QByteArray &bytes, int index);

    bool operator==(const Eeprom &) const = default;
};

} // namespace kelvora
