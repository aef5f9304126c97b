/*
 * Declares the radio module's services, their text names, and the lookups for each service's UUID
 * and for the full list.
 */
#pragma once

#include <QList>
#include <QString>

#include "core/enums/enum_text.h"

namespace kelvora {

// The GATT services of the boards' radio module.
enum class BluetoothServiceType { controlBoard, remote, memory, firmware };

template <> struct EnumText<BluetoothServiceType> {
    static constexpr const char *type = "BluetoothServiceType";
    // enumName indexes this by the value, so it keeps the declaration order.
    static constexpr std::array<const char *, 4> names{"controlBoard", "remote", "memory", "firmware"};
};

QString bluetoothServiceUuid(BluetoothServiceType service);
const QList<BluetoothServiceType> &allBluetoothServiceTypes();

} // namespace kelvora
