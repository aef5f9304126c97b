/*
 * Declares the radio module's characteristics, their text names, and the record of UUID, service
 * and properties that each one has. The record lookups are filled from the table in
 * bluetooth_characteristic_type.cpp, which is indexed by the enum value.
 */
#pragma once

#include <QList>
#include <QString>

#include "core/enums/bluetooth_characteristic_property.h"
#include "core/enums/bluetooth_service_type.h"
#include "core/enums/enum_text.h"

namespace kelvora {

// The characteristics of the boards' radio module, in declaration order.
enum class BluetoothCharacteristicType {
    cbDiagnostics,
    cbParameters,
    cbParametersM2,
    cbPassword,
    rcTransmission,
    rcSubstitution,
    eeToggleLock,
    eePassword,
    eeType,
    eeRead,
    eeWrite,
    fwName,
    fwLoad,
    fwStart,
};

template <> struct EnumText<BluetoothCharacteristicType> {
    static constexpr const char *type = "BluetoothCharacteristicType";
    // enumName indexes this array by the value, so the 14 names must follow the enumerators'
    // order.
    static constexpr std::array<const char *, 14> names{
        "cbDiagnostics",  "cbParameters", "cbParametersM2", "cbPassword", "rcTransmission",
        "rcSubstitution", "eeToggleLock", "eePassword",     "eeType",     "eeRead",
        "eeWrite",        "fwName",       "fwLoad",         "fwStart"};
};

struct BluetoothCharacteristic {
    QString uuid; // lower case
    BluetoothServiceType service;
    // In this order in the property-check message.
    QList<BluetoothCharacteristicProperty> properties;

    // Linear search of the short property list; for example, rcTransmission supports notify but
    // not write.
    bool supports(BluetoothCharacteristicProperty property) const { return properties.contains(property); }
};

const BluetoothCharacteristic &bluetoothCharacteristic(BluetoothCharacteristicType type);
const QList<BluetoothCharacteristicType> &allBluetoothCharacteristicTypes();

} // namespace kelvora
