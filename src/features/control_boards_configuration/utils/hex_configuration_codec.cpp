/*
 * Holds a board's two parameter banks as lists of two-digit hexadecimal texts and translates
 * between them and values: bytes, little-endian words, 16 DIP switch bits and 4 output nibbles.
 * Every value read or write funnels through readBytes or writeBytes on the active bank, which
 * check bounds first. SavedConfiguration converts the banks to and from the stored JSON and checks
 * each entry with HexUtils::parseByte on the way in. parameters and parametersM2 parse a whole
 * bank into bytes whatever the active bank.
 */
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/hex_utils.h"
#include "models/api/json_record_error.h"

namespace kelvora {

namespace {
const QString kRecord = QStringLiteral("SavedConfiguration");

std::optional<QStringList> readBank(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // A missing key and null both mean no bank, which matches what writeBank produces for an
    // absent one.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray())
        throw JsonRecordError(kRecord, key, QStringLiteral("expected an array of hexadecimal texts"));
    const QJsonArray array = value.toArray();
    QStringList bank;
    bank.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        if (!array.at(i).isString())
            throw JsonRecordError(kRecord, where, QStringLiteral("expected a hexadecimal text"));
        try {
            // The parsed value is thrown away; only the check matters, and the text as given is
            // what is stored.
            HexUtils::parseByte(array.at(i).toString(), i);
        } catch (const HexFormatError &) {
            throw JsonRecordError(kRecord, where, QStringLiteral("expected two hexadecimal digits"));
        }
        bank.append(array.at(i).toString());
    }
    return bank;
}

QJsonValue writeBank(const std::optional<QStringList> &bank)
{
    return bank ? QJsonValue(QJsonArray::fromStringList(*bank)) : QJsonValue(QJsonValue::Null);
}

void requireValue(int value, int max, const char *what)
{
    // Example: a word value of 70000 against a maximum of 0xFFFF throws before any byte is
    // written.
    if (value < 0 || value > max) {
        throw HexRangeError(std::string(what) + " " + std::to_string(value) + " is outside 0.." + std::to_string(max));
    }
}
} // namespace

SavedConfiguration SavedConfiguration::fromJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON that is an array or a scalar is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw JsonRecordError(kRecord, QStringLiteral("configuration"), QStringLiteral("expected a JSON object"));
    const QJsonObject json = document.object();
    return {readBank(json, QStringLiteral("parameters")), readBank(json, QStringLiteral("parametersM2"))};
}

QString SavedConfiguration::toJson() const
{
    // "parameters" sorts before "parametersM2", the order the stored form has.
    const QJsonObject json{{QStringLiteral("parameters"), writeBank(parameters)},
                           {QStringLiteral("parametersM2"), writeBank(parametersM2)}};
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

void HexConfigurationCodec::initialize(const std::optional<QStringList> &parameters,
                                       const std::optional<QStringList> &parametersM2)
{
    // A missing bank keeps the stored one, and the active-bank flag is left as it is.
    if (parameters)
        m_parametersHex = *parameters;
    if (parametersM2)
        m_parametersM2Hex = *parametersM2;
}

void HexConfigurationCodec::replaceBanks(QStringList parameters, std::optional<QStringList> parametersM2)
{
    m_parametersHex = std::move(parameters);
    m_parametersM2Hex = std::move(parametersM2);
}

const QStringList &HexConfigurationCodec::activeBank() const
{
    if (!m_useParametersM2)
        return m_parametersHex;
    // With the flag set but no second bank, every read and write throws instead of falling back to
    // the first bank.
    if (!m_parametersM2Hex)
        throw HexRangeError("The board has no second parameter bank");
    return *m_parametersM2Hex;
}

QStringList &HexConfigurationCodec::activeBank()
{
    // Reuses the const overload's checks; the reference it returns points to a member of this
    // non-const object.
    return const_cast<QStringList &>(std::as_const(*this).activeBank());
}

QList<int> HexConfigurationCodec::readBytes(qint64 first, qint64 count) const
{
    const QStringList &bank = activeBank();
    // A span that runs past the end is refused whole, so no partial read occurs.
    if (first < 0 || first + count > bank.size()) {
        throw HexRangeError("Byte " + std::to_string(first + count - 1) + " lies outside a bank of " +
                            std::to_string(bank.size()) + " bytes");
    }
    QList<int> bytes;
    for (qint64 i = first; i < first + count; ++i)
        bytes.append(HexUtils::parseByte(bank.at(i), i));
    return bytes;
}

void HexConfigurationCodec::writeBytes(qint64 first, const QList<int> &bytes)
{
    QStringList &bank = activeBank();
    // The bounds are checked before the loop, so a range error leaves the bank unchanged.
    if (first < 0 || first + bytes.size() > bank.size()) {
        throw HexRangeError("Byte " + std::to_string(first + bytes.size() - 1) + " lies outside a bank of " +
                            std::to_string(bank.size()) + " bytes");
    }
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bank[first + i] = HexUtils::formatByte(bytes.at(i));
}

int HexConfigurationCodec::readParameter(int accessIndex, DataType dataType) const
{
    if (dataType == DataType::word) {
        const QList<int> bytes = readBytes(2 * qint64(accessIndex), 2);
        // Example: byte 2i "34" and byte 2i+1 "12" give 0x34 | 0x12 << 8 = 0x1234.
        return bytes.at(0) | (bytes.at(1) << 8);
    }
    return readBytes(accessIndex, 1).at(0);
}

void HexConfigurationCodec::writeParameter(int accessIndex, DataType dataType, int value)
{
    if (dataType == DataType::word) {
        requireValue(value, 0xFFFF, "Word value");
        // Example: 0x1234 writes 0x34 to byte 2i and 0x12 to byte 2i+1.
        writeBytes(2 * qint64(accessIndex), {value & 0xFF, value >> 8});
    } else {
        requireValue(value, 0xFF, "Byte value");
        writeBytes(accessIndex, {value});
    }
}

QList<int> HexConfigurationCodec::readDipSwitches(int accessIndex) const
{
    const int word = readParameter(accessIndex, DataType::word);
    QList<int> bits;
    bits.reserve(16);
    // Example: word 0x0005 gives bits 1, 0, 1, 0 followed by twelve zeros.
    for (int bit = 0; bit < 16; ++bit)
        bits.append((word >> bit) & 1);
    return bits;
}

void HexConfigurationCodec::writeDipSwitches(int accessIndex, const QList<int> &bits)
{
    // Fewer than 16 bits are accepted, and the missing high bits are written as 0.
    if (bits.size() > 16)
        throw HexRangeError("A DIP switch bank has at most 16 bits, got " + std::to_string(bits.size()));
    int word = 0;
    for (qsizetype bit = 0; bit < bits.size(); ++bit) {
        requireValue(bits.at(bit), 1, "DIP switch bit");
        word |= bits.at(bit) << bit;
    }
    writeParameter(accessIndex, DataType::word, word);
}

QList<int> HexConfigurationCodec::readOutput(int accessIndex) const
{
    const int word = readParameter(accessIndex, DataType::word);
    // Example: word 0x4321 gives nibbles 1, 2, 3, 4.
    return {word & 0xF, (word >> 4) & 0xF, (word >> 8) & 0xF, (word >> 12) & 0xF};
}

void HexConfigurationCodec::writeOutput(int accessIndex, const QList<int> &nibbles)
{
    if (nibbles.size() != 4)
        throw HexRangeError("An output has 4 nibbles, got " + std::to_string(nibbles.size()));
    int word = 0;
    for (int i = 0; i < 4; ++i) {
        requireValue(nibbles.at(i), 0xF, "Nibble");
        word |= nibbles.at(i) << (4 * i);
    }
    writeParameter(accessIndex, DataType::word, word);
}

namespace {
// The first entry that is not hexadecimal throws, so no partly parsed bank is returned.
QByteArray parseBank(const QStringList &bank)
{
    QByteArray bytes;
    bytes.reserve(bank.size());
    for (qsizetype i = 0; i < bank.size(); ++i)
        bytes.append(static_cast<char>(HexUtils::parseByte(bank.at(i), i)));
    return bytes;
}
} // namespace

QByteArray HexConfigurationCodec::parameters() const
{
    return parseBank(m_parametersHex);
}

std::optional<QByteArray> HexConfigurationCodec::parametersM2() const
{
    // A board with no second bank gives none rather than an empty array.
    if (!m_parametersM2Hex)
        return std::nullopt;
    return parseBank(*m_parametersM2Hex);
}

} // namespace kelvora
