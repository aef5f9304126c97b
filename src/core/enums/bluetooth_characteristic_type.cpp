/*
 * Maps each BluetoothCharacteristicType to a row of one fixed table holding the characteristic's
 * UUID, its service and the properties it offers. The enum value is the row index, so the rows
 * must stay in the enumeration's declaration order. A row added or moved without the enum shifts
 * every lookup after it. allBluetoothCharacteristicTypes takes its length from the table, so it
 * matches the enum only while the two agree.
 */
#include "core/enums/bluetooth_characteristic_type.h"

namespace kelvora {

namespace {
using P = BluetoothCharacteristicProperty;
using S = BluetoothServiceType;

const QList<BluetoothCharacteristic> &table()
{
    // Built once on first call and shared by both lookups below.
    static const QList<BluetoothCharacteristic> rows{
        {QStringLiteral("92b98272-aa69-4a1c-8f82-728f13e0ee0e"), S::controlBoard, {P::read, P::write}},
        {QStringLiteral("beb5483e-36e1-4688-b7f5-ea07361b26a8"), S::controlBoard, {P::read, P::write}},
        {QStringLiteral("243377b2-e132-436a-986b-a588dc37735f"), S::controlBoard, {P::read, P::write}},
        {QStringLiteral("f39855a4-98d8-4ca2-a7ac-9586bdaccd98"), S::controlBoard, {P::read, P::write}},
        {QStringLiteral("6f7b55ac-7c0d-4c18-93a6-a355baddd01a"), S::remote, {P::read, P::notify}},
        {QStringLiteral("fc467a3b-2392-4642-9509-8b88ae8891b8"), S::remote, {P::notify, P::write}},
        {QStringLiteral("770bf732-0a8c-4de0-99b3-b8e82553e606"), S::memory, {P::write, P::read}},
        {QStringLiteral("32738735-7a2a-4210-8fa5-26f12ac78a41"), S::memory, {P::read, P::write}},
        {QStringLiteral("9a0a658d-339d-49d2-abb2-a3f8650c5cad"), S::memory, {P::read, P::notify}},
        {QStringLiteral("d8e706a7-9a72-4249-b4a3-ab8e888b67d6"), S::memory, {P::write, P::notify}},
        {QStringLiteral("7c501428-24bd-4c38-8141-4660201290ee"), S::memory, {P::write, P::notify}},
        {QStringLiteral("74a0ef74-9eeb-4b1c-ba61-56cd75b01489"), S::firmware, {P::write, P::read}},
        {QStringLiteral("af2a1b5e-89e3-48e8-8ebf-a22ef1683454"), S::firmware, {P::write, P::notify}},
        {QStringLiteral("33cfdad8-5db3-4ef5-aaf9-2a6ab0d4a1b9"), S::firmware, {P::write, P::notify}},
    };
    return rows;
}
} // namespace

const BluetoothCharacteristic &bluetoothCharacteristic(BluetoothCharacteristicType type)
{
    // The value's index selects the row: cbPassword, index 3, gets the fourth row, a controlBoard
    // characteristic with read and write.
    return table().at(static_cast<qsizetype>(type));
}

const QList<BluetoothCharacteristicType> &allBluetoothCharacteristicTypes()
{
    static const QList<BluetoothCharacteristicType> all = [] {
        QList<BluetoothCharacteristicType> types;
        // Counting up to the table size yields 14 types, index 0 (cbDiagnostics) to 13 (fwStart).
        for (qsizetype i = 0; i < table().size(); ++i)
            types.append(static_cast<BluetoothCharacteristicType>(i));
        return types;
    }();
    return all;
}

} // namespace kelvora
