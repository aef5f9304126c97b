/*
 * Converts two-digit hexadecimal texts to numbers, bit strings and word texts. A bad digit is
 * reported as HexFormatError and an odd byte count as HexRangeError. digitValue maps a digit of
 * either case to 0..15, or to -1, which the parsers turn into an error that quotes at most 16
 * characters.
 */
#include "core/utils/hex_utils.h"

namespace kelvora::HexUtils {

namespace {
int digitValue(QChar digit)
{
    const char16_t c = digit.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::string quoted(const QString &text)
{
    // Long or binary junk from a peer stays out of the message.
    return '"' + text.left(16).toStdString() + (text.size() > 16 ? "...\"" : "\"");
}
} // namespace

QString convertHexToBinary(const QString &hex)
{
    QString binary;
    binary.reserve(hex.size() * 4);
    for (const QChar digit : hex) {
        const int value = digitValue(digit);
        if (value < 0)
            throw HexFormatError("Not a hexadecimal text: " + quoted(hex));
        // Bits run from 3 down to 0, so "a" (10) gives "1010", most significant first.
        for (int bit = 3; bit >= 0; --bit)
            binary.append((value >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return binary;
}

QStringList convertToWordValues(const QStringList &hex)
{
    if (hex.size() % 2 != 0)
        throw HexRangeError("A block of " + std::to_string(hex.size()) + " bytes does not split into words");
    QStringList words;
    words.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2)
        words.append(hex.at(i) + hex.at(i + 1));
    return words;
}

int parseByte(const QString &text, qsizetype position)
{
    // A text of any other length gets -1 for both digits and so the same error as a bad digit;
    // "1F" gives 1*16+15 = 31.
    const int high = text.size() == 2 ? digitValue(text.at(0)) : -1;
    const int low = text.size() == 2 ? digitValue(text.at(1)) : -1;
    if (high < 0 || low < 0) {
        throw HexFormatError("Byte " + std::to_string(position) + " is not two hexadecimal digits: " + quoted(text));
    }
    return high * 16 + low;
}

QList<int> parseBlock(const QStringList &hex)
{
    QList<int> bytes;
    bytes.reserve(hex.size());
    for (qsizetype i = 0; i < hex.size(); ++i)
        bytes.append(parseByte(hex.at(i), i));
    return bytes;
}

QString formatByte(int value)
{
    // Width 2 padded with '0' turns 10 into "0a"; 256 gives "100", since the width is only a
    // minimum.
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace kelvora::HexUtils
