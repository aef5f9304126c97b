/*
 * Decodes a receiver memory's status reply and password bytes and encodes the password to write.
 * No member keeps state, so one instance serves any number of calls. Both status readers pass the
 * bytes through requireStatus before reading a byte, so a short reply throws instead of being
 * read. The byte form of parsePassword turns bytes into int values and shares one check with the
 * relay path, and isEmpty leaves each slot's check to MemorySlotRecord.
 */
#include "features/memory_configuration/utils/memory_codec.h"

#include <stdexcept>

#include "core/utils/pin_text.h"
#include "features/memory_configuration/exceptions/failures/memory_write_failures.h"
#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "models/bluetooth/eeprom.h"

namespace kelvora {

namespace {
// A short reply would read as a zero size code or no password.
const QByteArray &requireStatus(const QByteArray &statusBytes)
{
    if (statusBytes.size() < Eeprom::statusSize) {
        throw InvalidRemoteDataFailure(
            QStringLiteral("The memory status has %1 bytes, not %2").arg(statusBytes.size()).arg(Eeprom::statusSize));
    }
    return statusBytes;
}
} // namespace

int MemoryCodec::slotCount(int sizeCode)
{
    // For example, a size code of 8 gives 120 slots. Any unlisted code gives 0, so the memory has
    // no slots instead of a guessed size.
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
    // Status byte 0 is the size code; for example, 16 gives 250.
    return slotCount(Eeprom::statusByte(requireStatus(statusBytes), 0));
}

bool MemoryCodec::isV6Plus(const QByteArray &statusBytes) const
{
    return Eeprom::statusByte(requireStatus(statusBytes), 2) == 1;
}

std::optional<QString> MemoryCodec::parsePassword(const QList<int> &values) const
{
    // Only the first PinText::length values are read and extra ones are ignored. One value that is
    // not alphanumeric rejects the whole password instead of cutting it short.
    if (values.size() < PinText::length)
        return std::nullopt;
    QString password;
    for (qsizetype i = 0; i < PinText::length; ++i) {
        if (!PinText::isAlphanumeric(values.at(i)))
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
    // Empty text becomes the 8-byte clear form: seven 0xFF bytes, then one zero byte.
    if (password.isEmpty())
        return QByteArray(7, '\xFF') + QByteArray(1, '\0');
    QByteArray bytes;
    for (const QChar character : password) {
        // A code unit above 0xFF does not fit in one byte. It throws InvalidMemoryPasswordFailure
        // instead of writing a cut-down byte.
        if (character.unicode() > 0xFF)
            throw InvalidMemoryPasswordFailure(QStringLiteral("A memory password holds one-byte characters only"));
        bytes.append(static_cast<char>(character.unicode()));
    }
    return bytes;
}

bool MemoryCodec::isEmpty(const QList<QByteArray> &records) const
{
    // Every record is checked: a short reply among real remotes is refused too.
    bool empty = true;
    for (const QByteArray &record : records)
        empty = MemorySlotRecord::isEmpty(record) && empty;
    return empty;
}

} // namespace kelvora
