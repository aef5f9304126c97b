// Feeds arbitrary bytes to the receiver-memory and firmware decoders: a slot
// record, a radio frame, status bytes, password bytes, a firmware name field
// and a firmware file. Each decodes or throws its own error, and a decoded
// record or frame encodes back to the bytes it came from.

#include <cstdint>
#include <cstdlib>

#include "features/firmware/utils/firmware_codec.h"
#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/utils/button_key_table.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_radio_frame.h"
#include "models/bluetooth/eeprom.h"

using namespace kelvora;

namespace {

// Exactly one key nibble, or none: the records this system writes.
bool hasAtMostOneKey(const QByteArray &bytes)
{
    // Reads the four nibbles of bytes 5 and 6, so it is called only on bytes a record was decoded
    // from.
    const int nibbles[4] = {static_cast<quint8>(bytes.at(5)) >> 4, bytes.at(5) & 0x0F,
                            static_cast<quint8>(bytes.at(6)) >> 4, bytes.at(6) & 0x0F};
    int set = 0;
    for (const int nibble : nibbles)
        set += nibble != 0;
    return set <= 1;
}

void decodeRecord(const QByteArray &bytes)
{
    try {
        const MemorySlotRecord record = MemorySlotRecord::fromBytes(bytes);
        // A decoded record keeps channel 1 to 4, key 0 to 15 and a code within 24 bits.
        if (record.channel < 1 || record.channel > 4 || record.key < 0 || record.key > 15 || record.code > 0xFFFFFF)
            std::abort();
        // Records with more than one key nibble set need not re-encode to their bytes; the rest
        // must, compared with the first MemorySlotRecord::size bytes only.
        if (hasAtMostOneKey(bytes) && record.toBytes() != bytes.left(MemorySlotRecord::size))
            std::abort();
        // isEmpty on the raw bytes must agree with a decoded code of zero.
        if (MemorySlotRecord::isEmpty(bytes) != (record.code == 0))
            std::abort();
    } catch (const InvalidRemoteDataFailure &) {
        // Refusal is allowed only for input shorter than a record.
        if (bytes.size() >= MemorySlotRecord::size)
            std::abort();
    }
}

void decodeFrame(const QByteArray &bytes)
{
    try {
        const RemoteRadioFrame frame = RemoteRadioFrame::fromBytes(bytes);
        // Bytes past the frame are ignored, so only the leading RemoteRadioFrame::size bytes must
        // come back.
        if (frame.toBytes() != bytes.left(RemoteRadioFrame::size))
            std::abort();
        // Where a key has an order, mapping that order back must give the same key.
        if (const auto order = orderForKey(frame.key); order && keyForOrder(*order) != frame.key)
            std::abort();
    } catch (const InvalidRemoteDataFailure &) {
        if (bytes.size() >= RemoteRadioFrame::size)
            std::abort();
    }
}

void decodeStatusAndPassword(const QByteArray &bytes)
{
    const MemoryCodec codec;
    try {
        const int size = codec.parseSize(bytes);
        if (size != 0 && size != 30 && size != 120 && size != 250 && size != 1000)
            std::abort();
        codec.isV6Plus(bytes);
        // Status bytes are accepted only at three bytes or more, and refused only below that.
        if (bytes.size() < 3)
            std::abort();
    } catch (const InvalidRemoteDataFailure &) {
        if (bytes.size() >= 3)
            std::abort();
    }
    const Eeprom eeprom(bytes);
    // The same bytes may never report both the board and SM as connected.
    if (eeprom.isBoardConnected() && eeprom.isSMConnected())
        std::abort();
    if (const auto password = codec.parsePassword(bytes)) {
        // A parsed password has six entries and encodes back to the first six input bytes.
        if (password->size() != 6 || codec.encodePassword(*password) != bytes.left(6))
            std::abort();
    }
    QList<QByteArray> records;
    // Splits the input into record-size pieces; the last is shorter when the size is not a
    // multiple, and empty input gives no pieces.
    for (qsizetype at = 0; at < bytes.size(); at += MemorySlotRecord::size)
        records.append(bytes.mid(at, MemorySlotRecord::size));
    try {
        // isEmpty must accept exactly the splits whose pieces are all full-sized, the empty list
        // included.
        codec.isEmpty(records);
        if (bytes.size() % MemorySlotRecord::size != 0)
            std::abort();
    } catch (const InvalidRemoteDataFailure &) {
        if (bytes.size() % MemorySlotRecord::size == 0)
            std::abort();
    }
}

void decodeFirmware(const QByteArray &bytes)
{
    const QString name = FirmwareCodec::decodeFirmwareName(bytes);
    for (const QChar character : name) {
        if (character.unicode() < 32 || character.unicode() > 126)
            std::abort();
    }
    // Encoding keeps at most 16 characters, so the name must come back as its first 16 characters,
    // trimmed.
    if (FirmwareCodec::decodeFirmwareName(FirmwareCodec::encodeFirmwareName(name)) != name.left(16).trimmed())
        std::abort();
    // Lines per item: 1 for empty input, else the first byte modulo 10 minus 1, from -1 to 8.
    const int linesPerItem = bytes.isEmpty() ? 1 : static_cast<quint8>(bytes.at(0)) % 10 - 1;
    try {
        const QStringList items = FirmwareCodec::parseFirmwareData(bytes, linesPerItem);
        const QStringList records = FirmwareCodec::parseFirmwareData(bytes, 1);
        for (const QString &record : records) {
            // Each record from one-line grouping starts with ':' and holds no line break.
            if (!record.startsWith(QLatin1Char(':')) || record.contains(QLatin1Char('\n')) ||
                record.contains(QLatin1Char('\r')))
                std::abort();
        }
        // For groups of more than one line, joining the groups with CRLF must equal joining the
        // single lines the same way.
        if (linesPerItem > 1 && items.join(QStringLiteral("\r\n")) != records.join(QStringLiteral("\r\n")))
            std::abort();
    } catch (const FirmwareFileError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    // The first byte picks one of four decoders and is not passed on to it.
    switch (data[0] % 4) {
    case 0:
        decodeRecord(bytes);
        break;
    case 1:
        decodeFrame(bytes);
        break;
    case 2:
        decodeStatusAndPassword(bytes);
        break;
    default:
        decodeFirmware(bytes);
        break;
    }
    return 0;
}
