#pragma once

#include <stdexcept>

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvora {

// A byte block that cannot be decoded: the base of the two errors below.
class HexBlockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not two hexadecimal digits.
class HexFormatError : public HexBlockError {
public:
    using HexBlockError::HexBlockError;
};

// A block too short for what is read, an index outside it, or a value that
// does not fit where it is written.
class HexRangeError : public HexBlockError {
public:
    using HexBlockError::HexBlockError;
};

// Byte blocks travel as lists of two-digit hexadecimal texts: lower case from
// Bluetooth, upper case from the relay. Parsing accepts both.
namespace HexUtils {

// "a5" -> "10100101": four base-2 digits per hexadecimal digit, most
// significant first. Throws HexFormatError for a non-hexadecimal digit.
QString convertHexToBinary(const QString &hex);

// ["34", "12", "a5", "0f"] -> ["3412", "a50f"]: each word's text holds its low
// byte first. Throws HexRangeError for an odd count.
QStringList convertToWordValues(const QStringList &hex);

// Exactly two hexadecimal digits of either case -> 0..255; anything else
// throws HexFormatError naming the position.
int parseByte(const QString &text, qsizetype position);

// Every entry parsed; throws HexFormatError at the first bad one.
QList<int> parseBlock(const QStringList &hex);

// Two lower-case digits.
QString formatByte(int value);

} // namespace HexUtils

} // namespace kelvora
