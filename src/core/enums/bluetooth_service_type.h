#pragma once

#include <QList>
#include <QString>

namespace kelvora {

// The GATT services of the boards' radio module.
enum class BluetoothServiceType { controlBoard, remote, memory, firmware };

QString bluetoothServiceUuid(BluetoothServiceType service);
QString bluetoothServiceName(BluetoothServiceType service);
// "BluetoothServiceType." and the value's name.
QString toString(BluetoothServiceType service);
const QList<BluetoothServiceType> &allBluetoothServiceTypes();

} // namespace kelvora
