/*
 * Reads a firmware file under the firmware folder and splits its text into Intel HEX records,
 * optionally grouping several into one item. It also checks that a record list forms a complete
 * image, and converts firmware names between the board's 16-byte field and text. Every failure is
 * reported by throwing, FirmwareFileError for reading and decoding and InvalidFirmwareFileFailure
 * for record checks, so callers must catch rather than test a return value.
 */
#include "features/firmware/utils/firmware_codec.h"

#include <algorithm>
#include <cctype>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/exceptions/failures/firmware_failures.h"
#include "core/utils/bluetooth/data_chunking.h"
#include "core/utils/firmware_folder.h"

namespace kelvora {

namespace {
constexpr int firstPrintable = 32;
constexpr int lastPrintable = 126;
} // namespace

QCoro::Task<QStringList> FirmwareCodec::getFirmwareData(QString path, int linesPerItem) const
{
    const QString folder = FirmwareFolder::path();
    const QString joined = folder + QLatin1Char('/') + path;
    // An empty result means path resolves outside the folder; joined is used only in error
    // messages.
    const std::optional<QString> place = FirmwareFolder::placeInside(folder, path);
    if (!place)
        throw FirmwareFileError(QStringLiteral("Firmware path leaves the firmware folder: %1").arg(path).toStdString());
    QFile file(*place);
    // Refuses a missing path as well as a path that is a directory or other non-regular file.
    if (!QFileInfo(file).isFile())
        throw FirmwareFileError(QStringLiteral("Firmware file not found at path: %1").arg(joined).toStdString());
    if (!file.open(QIODevice::ReadOnly)) {
        throw FirmwareFileError(
            QStringLiteral("Cannot read firmware file %1: %2").arg(joined, file.errorString()).toStdString());
    }
    const QByteArray content = file.readAll();
    // A read can fail after a successful open, so the error is checked again after readAll.
    if (file.error() != QFileDevice::NoError) {
        throw FirmwareFileError(
            QStringLiteral("Cannot read firmware file %1: %2").arg(joined, file.errorString()).toStdString());
    }
    co_return parseFirmwareData(content, linesPerItem);
}

QStringList FirmwareCodec::parseFirmwareData(const QByteArray &content, int linesPerItem)
{
    // Stateless decoding of the whole buffer at once, so hasError reports any invalid sequence in
    // it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(content);
    if (decoder.hasError())
        throw FirmwareFileError("Firmware file is not valid UTF-8");

    QStringList records;
    qsizetype start = 0;
    const qsizetype length = text.size();
    // Splits lines ending in LF, CR or CRLF: for ":00\r\n:01", the first line ends at the CR and
    // start moves on by 2, then the second runs to the end, giving ":00" and ":01".
    while (start < length) {
        qsizetype end = start;
        while (end < length && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        // Empty lines and lines not starting with ':' are skipped, including lines where
        // whitespace comes before the colon.
        if (end > start && text.at(start) == QLatin1Char(':'))
            records.append(text.mid(start, end - start));
        start =
            end +
            (end + 1 < length && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n') ? 2 : 1);
    }
    return groupRecords(records, linesPerItem);
}

QStringList FirmwareCodec::groupRecords(const QStringList &records, int linesPerItem)
{
    if (linesPerItem <= 1)
        return records;

    QStringList items;
    // Rounds up: 5 records at 2 per item gives (5+1)/2 = 3 items, r1+r2, r3+r4 and r5 alone.
    items.reserve((records.size() + linesPerItem - 1) / linesPerItem);
    for (qsizetype first = 0; first < records.size(); first += linesPerItem)
        items.append(records.mid(first, linesPerItem).join(QStringLiteral("\r\n")));
    return items;
}

void FirmwareCodec::checkRecords(const QStringList &records)
{
    if (records.isEmpty())
        throw InvalidFirmwareFileFailure(QStringLiteral("The firmware file holds no record"));
    constexpr int headerBytes = 4; // length, address (2), type
    constexpr int endOfFileType = 1;
    for (qsizetype index = 0; index < records.size(); ++index) {
        const QString &record = records.at(index);
        const auto refuse = [index](const QString &why) {
            throw InvalidFirmwareFileFailure(QStringLiteral("Firmware record %1 %2").arg(index + 1).arg(why));
        };
        // fromHex skips characters that are not hex digits, so the separate check below is needed
        // to reject them; mid(1) drops the colon.
        const QByteArray bytes = QByteArray::fromHex(record.mid(1).toLatin1());
        // The ASCII bound keeps non-ASCII code units out of std::isxdigit.
        const bool hexadecimal = std::all_of(record.cbegin() + 1, record.cend(), [](QChar c) {
            return c.unicode() < 0x80 && std::isxdigit(c.unicode()) != 0;
        });
        // At least 5 bytes are needed: the 4 header bytes plus the checksum.
        if (!hexadecimal || (record.size() - 1) % 2 != 0 || bytes.size() < headerBytes + 1)
            refuse(QStringLiteral("is not a hexadecimal record"));
        // The board acknowledges each write: a record split over two would
        // pair its acknowledgements with the wrong records.
        if (record.size() > maxBluetoothChunkSize)
            refuse(QStringLiteral("is longer than one write of %1 characters").arg(maxBluetoothChunkSize));
        // A length byte of 3 requires 4 + 3 + 1 = 8 bytes, which is 16 hex digits after the colon.
        const int length = static_cast<quint8>(bytes.at(0));
        if (bytes.size() != headerBytes + length + 1)
            refuse(QStringLiteral("has a length that does not match its data"));
        // All bytes, the checksum included, must add to 0 modulo 256; for example 01 + 02 + FD =
        // 0x100 wraps to 0.
        quint8 sum = 0;
        for (const char byte : bytes)
            sum = static_cast<quint8>(sum + static_cast<quint8>(byte));
        if (sum != 0)
            refuse(QStringLiteral("has a wrong checksum"));
        const bool last = index == records.size() - 1;
        // Byte 3 is the record type, after the length byte and the two address bytes.
        const bool endOfFile = static_cast<quint8>(bytes.at(3)) == endOfFileType;
        // An end-of-file record anywhere but last, or a last record of another type, is refused.
        if (endOfFile != last)
            refuse(last ? QStringLiteral("is not the end-of-file record") : QStringLiteral("ends the file early"));
    }
}

QString FirmwareCodec::decodeFirmwareName(const QList<int> &values)
{
    QString name;
    for (const int value : values) {
        // Other values are dropped, not replaced, so [72, 0, 105, 0] gives "Hi"; trimmed then
        // removes surrounding spaces.
        if (value >= firstPrintable && value <= lastPrintable)
            name.append(QChar(value));
    }
    return name.trimmed();
}

QString FirmwareCodec::decodeFirmwareName(const QByteArray &bytes)
{
    QList<int> values;
    values.reserve(bytes.size());
    // Casting to quint8 makes bytes above 127 into 128 to 255 instead of negative values, and the
    // overload above then drops them.
    for (const char byte : bytes)
        values.append(static_cast<quint8>(byte));
    return decodeFirmwareName(values);
}

QString FirmwareCodec::firmwareName(const QString &path)
{
    const QString segment = QFileInfo(path).fileName();
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name that only starts with a dot whole; "dir/blink.v2.hex" gives "blink.v2".
    const QString base = dot > 0 ? segment.left(dot) : segment;
    return base.left(nameFieldSize);
}

QByteArray FirmwareCodec::encodeFirmwareName(const QString &name)
{
    // Zero-filled, so a short name is padded with zeros and a longer one is cut to the field size.
    QByteArray field(nameFieldSize, '\0');
    const qsizetype count = std::min<qsizetype>(name.size(), nameFieldSize);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = name.at(i).unicode();
        // Each UTF-16 code unit above 0x7F becomes '?', so a character outside the BMP becomes
        // two.
        field[i] = unit <= 0x7F ? static_cast<char>(unit) : '?';
    }
    return field;
}

} // namespace kelvora
