#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/platform/ble_server_client.h"
#include "support/run_task.h"
#include "support/simulated_ble_server.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Type = BluetoothCharacteristicType;

const QString kBoard = QStringLiteral("D4:3C:5E:00:00:21");

QString failureOf(QCoro::Task<> task)
{
    try {
        test::runTask(std::move(task));
    } catch (const BleServerException &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class BleServerClientTest : public test::KelvoraTest {};

TEST_F(BleServerClientTest, AServerThatDiesFailsThePendingRequestAndEveryLaterOne)
{
    test::SimulatedBleServer server;
    runTask(server.client->initialize(server.client->serverPath()));
    server.addDevice(kBoard, "Lumivane", 1, {{Type::eeType, "\x01"}});
    runTask(server.client->connect(kBoard));
    runTask(server.client->discoverServices(kBoard));
    const auto &status = bluetoothCharacteristic(Type::eeType);
    server.control("sim.dieOn", {{"method", "read"}});
    QSignalSpy exited(server.client.get(), &BleServerClient::serverExited);

    QElapsedTimer clock;
    clock.start();
    const QString pending = failureOf([&]() -> QCoro::Task<> {
        co_await server.client->read(kBoard, bluetoothServiceUuid(status.service), status.uuid);
    }());
    EXPECT_EQ(pending, "BLE server exited with code 3");
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(exited.count(), 1);
    EXPECT_FALSE(server.client->isRunning());
    // No radio without the server.
    EXPECT_EQ(server.client->adapterState(), "off");
    EXPECT_EQ(failureOf(server.client->disconnect(kBoard)), "BLE server exited with code 3");
}

TEST_F(BleServerClientTest, AServerThatCannotBeStartedFailsTheStart)
{
    BleServerClient missing(tempPath(QStringLiteral("no_such_server")));
    EXPECT_TRUE(failureOf(missing.initialize(missing.serverPath())).startsWith("BLE server not found at "));
    // Requests before a start fail at once instead of waiting.
    EXPECT_EQ(failureOf(missing.stopScan()), "BLE server is not running");
}

// Without a Bluetooth adapter here the real server can only start and say so.
TEST_F(BleServerClientTest, TheInstalledServerStartsAndReportsTheAdapter)
{
    BleServerClient real(test::SimulatedBleServer::realServerPath());
    runTask(real.initialize(real.serverPath()));
    EXPECT_TRUE(real.isRunning());
    EXPECT_TRUE(real.adapterState() == "on" || real.adapterState() == "off") << real.adapterState().toStdString();
    const QString unknown = failureOf([&]() -> QCoro::Task<> { co_await real.call("noSuchMethod"); }());
    EXPECT_EQ(unknown, "Unknown method: noSuchMethod");
    EXPECT_TRUE(BleServerClient::installedServerPath().endsWith("/kelvora_ble_server"));
}

} // namespace
} // namespace kelvora
