#include "features/memory_configuration/utils/memory_codec.h"

#include <algorithm>
#include <stdexcept>

#include "features/memory_configuration/utils/memory_slot_record.h"
#include "models/bluetooth/eeprom.h"

namespace kelvora {

namespace {
constexpr int passwordLength = 6;

bool isPasswordCharacter(int value)
{
    return (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z');
}
} // namespace

int MemoryCodec::slotCount(int sizeCode)
{
    switch (sizeCode) {
    case 1:
        return 30;
    case 8:
        return 120;
    case 16:
        return 250;
    case 64:
        return 1000;
    default:
        return 0;
    }
}

int MemoryCodec::parseSize(const QByteArray &statusBytes) const
{
    return slotCount(Eeprom::statusByte(statusBytes, 0));
}

bool MemoryCodec::isV6Plus(const QByteArray &statusBytes) const
{
    return Eeprom::statusByte(statusBytes, 2) == 1;
}

std::optional<QString> MemoryCodec::parsePassword(const QList<int> &values) const
{
    if (values.size() < passwordLength)
        return std::nullopt;
    QString password;
    for (qsizetype i = 0; i < passwordLength; ++i) {
        if (!isPasswordCharacter(values.at(i)))
            return std::nullopt;
        password.append(QChar(values.at(i)));
    }
    return password;
}

std::optional<QString> MemoryCodec::parsePassword(const QByteArray &bytes) const
{
    QList<int> values;
    values.reserve(bytes.size());
    for (const char byte : bytes)
        values.append(static_cast<quint8>(byte));
    return parsePassword(values);
}

QByteArray MemoryCodec::encodePassword(const QString &password) const
{
    if (password.isEmpty())
        return QByteArray(7, '\xFF') + QByteArray(1, '\0');
    QByteArray bytes;
    for (const QChar character : password) {
        if (character.unicode() > 0xFF)
            throw std::invalid_argument("A memory password holds one-byte characters only");
        bytes.append(static_cast<char>(character.unicode()));
    }
    return bytes;
}

bool MemoryCodec::isEmpty(const QList<QByteArray> &records) const
{
    return std::all_of(records.cbegin(), records.cend(),
                       [](const QByteArray &record) { return MemorySlotRecord::isEmpty(record); });
}

} // namespace kelvora
