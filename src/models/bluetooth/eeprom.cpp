/*
 * Wraps a radio module's status bytes and reads how a memory is attached. Every reading goes
 * through statusByte, which turns a missing byte into 0, so only fromProbe enforces the three-byte
 * length.
 */
#include "models/bluetooth/eeprom.h"

#include "core/exceptions/failures/unknown_failure.h"

namespace kelvora {

Eeprom Eeprom::fromProbe(QByteArray bytes)
{
    if (bytes.size() < statusSize)
        throw UnknownFailure(
            QStringLiteral("The module's status has %1 bytes, not %2").arg(bytes.size()).arg(statusSize));
    return Eeprom(std::move(bytes));
}

bool Eeprom::isBoardConnected() const
{
    // Byte 0 non-zero and byte 1 zero: {4, 0, 0} reads as attached to the board, and an empty
    // reply reads as not.
    return statusByte(statusBytes, 0) != 0 && statusByte(statusBytes, 1) == 0;
}

bool Eeprom::isSMConnected() const
{
    return statusByte(statusBytes, 1) == 1;
}

bool Eeprom::isUnknown() const
{
    return statusByte(statusBytes, 1) == 2;
}

int Eeprom::statusByte(const QByteArray &bytes, int index)
{
    // The cast through quint8 keeps 0x80 to 0xFF positive, where a signed char would give a
    // negative value.
    return index >= 0 && index < bytes.size() ? static_cast<quint8>(bytes.at(index)) : 0;
}

} // namespace kelvora
