#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvora {

// A firmware file that cannot be read where it should be.
class FirmwareFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a downloaded Intel HEX file into the items sent to a board, and the
// firmware name a board reports into text. Stateless.
class FirmwareCodec final {
public:
    static constexpr int nameFieldSize = 16;

    // The records of the file at `path` under the firmware folder, in file
    // order, `linesPerItem` records to an item joined by "\r\n" (below 1: one
    // each). Throws FirmwareFileError "Firmware file not found at path: <full
    // path>" for a missing file, one that cannot be read, a path that leaves
    // the folder, or text that is not UTF-8.
    QCoro::Task<QStringList> getFirmwareData(QString path, int linesPerItem = 1) const;

    // The same from the file's content: every line beginning with ":" is a
    // record. Throws FirmwareFileError for malformed UTF-8.
    static QStringList parseFirmwareData(const QByteArray &content, int linesPerItem = 1);
    // Records joined `linesPerItem` to an item by "\r\n" (below 1: one each).
    static QStringList groupRecords(const QStringList &records, int linesPerItem);

    // Throws InvalidFirmwareFileFailure unless the records make a complete
    // Intel HEX image: at least one record, each of hexadecimal byte pairs
    // whose length and checksum agree, none longer than one Bluetooth write,
    // and the end-of-file record last. A board that took a damaged image could
    // no longer start.
    static void checkRecords(const QStringList &records);

    // The printable ASCII values (32 to 126) in order, trimmed; the empty text
    // when the board reports no name. Values are bytes (Bluetooth) or character
    // codes (relay).
    static QString decodeFirmwareName(const QList<int> &values);
    static QString decodeFirmwareName(const QByteArray &bytes);

    // The last segment of the path without its extension, cut to 16 characters;
    // the text the relay sends.
    static QString firmwareName(const QString &path);
    // The 16-byte name field: one byte per character, then zeros. A character
    // outside ASCII is written as "?", which a board can show.
    static QByteArray encodeFirmwareName(const QString &name);
};

} // namespace kelvora
