/*
 * Drives the BLE server simulator through a BleServerClient started on its binary, sending control
 * calls that add devices and read or push their characteristic values. Each control call blocks on
 * runTask, so it throws TaskTimeout after thirty seconds or rethrows the call's own failure. The
 * client field is public and shared, so code under test can be given the same connection.
 */
#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/enums/enum_text.h"
#include "core/platform/ble_server_client.h"
#include "support/run_task.h"

namespace kelvora::test {

// Per-device pacing sent with sim.addDevice. The defaults report every 10 ms and connect with no
// delay.
struct SimulatedDeviceTiming {
    int intervalMs = 10; // between two reports in a scan
    int connectDelayMs = 0;
};

// The BLE server simulator process (tests/support/tools) behind a real
// server client, and its control messages.
class SimulatedBleServer final {
public:
    static QString simulatorPath()
    {
        // Both paths hang off KELVORA_BINARY_DIR, which is read on each call.
        return qEnvironmentVariable("KELVORA_BINARY_DIR") + QStringLiteral("/tests/ble_server_simulator");
    }
    static QString realServerPath()
    {
        return qEnvironmentVariable("KELVORA_BINARY_DIR") + QStringLiteral("/bin/data/kelvora_ble_server");
    }

    // Extra arguments are handed to the client together with the simulator path.
    explicit SimulatedBleServer(QStringList arguments = {})
        : client(std::make_shared<BleServerClient>(simulatorPath(), std::move(arguments)))
    {
    }

    // A device the scans report `reports` times, with its characteristics' values.
    void addDevice(const QString &address, const QString &name, int reports,
                   const std::map<BluetoothCharacteristicType, QByteArray> &values, SimulatedDeviceTiming timing = {})
    {
        QJsonObject json;
        // The characteristic values become one JSON object keyed by each type's enum name, with
        // the bytes encoded by the server protocol.
        for (const auto &[type, bytes] : values)
            json.insert(enumName(type), BleServerProtocol::bytesToJson(bytes));
        control("sim.addDevice", {{"address", address},
                                  {"name", name},
                                  {"reports", reports},
                                  {"intervalMs", timing.intervalMs},
                                  {"connectDelayMs", timing.connectDelayMs},
                                  {"values", json}});
    }
    QStringList journal(const QString &address)
    {
        QStringList lines;
        // Entries that are not strings come back as empty lines.
        for (const QJsonValue &line : control("sim.journal", {{"address", address}}).toArray())
            lines.append(line.toString());
        return lines;
    }
    QByteArray value(const QString &address, BluetoothCharacteristicType type)
    {
        return BleServerProtocol::bytesFromJson(
            control("sim.value", {{"address", address}, {"characteristic", enumName(type)}}));
    }
    void notify(const QString &address, BluetoothCharacteristicType type, const QByteArray &value)
    {
        control("sim.notify", {{"address", address},
                               {"characteristic", enumName(type)},
                               {"value", BleServerProtocol::bytesToJson(value)}});
    }
    bool isNotifying(const QString &address, BluetoothCharacteristicType type)
    {
        // A reply that is not a JSON boolean reads as false.
        return control("sim.notifying", {{"address", address}, {"characteristic", enumName(type)}}).toBool();
    }
    QJsonValue control(const QString &method, const QJsonObject &params = {})
    {
        return runTask(client->call(method, params));
    }

    std::shared_ptr<BleServerClient> client;
};

} // namespace kelvora::test
