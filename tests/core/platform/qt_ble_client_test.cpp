/*
 * Runs only on machines without a Bluetooth adapter. QtBleClient must report the adapter off once
 * during initialize and throw BleClientException for scans and connections. For both the current
 * and the previous build variant, configureDependencies must register one shared BluetoothService
 * within the time bound. That service must report Bluetooth unavailable and fail reads with the
 * not-available failure.
 */
#include <gtest/gtest.h>

#include <QBluetoothLocalDevice>
#include <QElapsedTimer>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/platform/ble_server_client.h"
#include "core/platform/qt_ble_client.h"
#include "services/bluetooth_service.h"
#include "support/run_task.h"
#include "support/simulated_ble_server.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;

class WithoutAdapterTest : public test::KelvoraTest {
protected:
    // Every test in this fixture is skipped when QBluetoothLocalDevice finds a valid adapter,
    // since the expectations below hold only with no radio.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        if (QBluetoothLocalDevice().isValid())
            GTEST_SKIP() << "this machine has a Bluetooth adapter";
    }
};

TEST_F(WithoutAdapterTest, TheClientReportsTheAdapterOffAtOnceAndRefusesRequests)
{
    QtBleClient client;
    QList<bool> reported;
    QObject::connect(&client, &BleClient::adapterStateChanged, &client, [&reported](bool on) { reported.append(on); });
    // The two-second bound is part of the check: initialize must report the state promptly, and
    // exactly one report of false is expected.
    test::runTask(client.initialize(), 2s);
    EXPECT_EQ(reported, QList<bool>{false});
    EXPECT_FALSE(client.isAdapterOn());
    EXPECT_THROW(test::runTask(client.startScan(30s)), BleClientException);
    EXPECT_THROW(test::runTask(client.connectDevice(QStringLiteral("00:11:22:33:44:55"), 5s)), BleClientException);
    // The refused startScan must not leave the client marked as scanning.
    EXPECT_FALSE(client.isScanning());
}

TEST_F(WithoutAdapterTest, StartUpRegistersTheServiceWhichReportsBluetoothUnavailable)
{
    // Env is loaded from text for this test and cleared at its end, so the base URL does not carry
    // into later tests.
    Env::loadFromText(QStringLiteral("BASE_URL=http://127.0.0.1:9"));
    ASSERT_TRUE(startKeychain());
    // The earlier build's radio is the installed BLE server.
    auto server = std::make_shared<BleServerClient>(test::SimulatedBleServer::realServerPath());
    setPlatformBleServerClient(server);
    for (const BuildVariant variant : {BuildVariant::current, BuildVariant::previous}) {
        // Resetting the locator before each variant makes configureDependencies register its
        // services afresh, and the elapsed-time check bounds each run separately.
        serviceLocator().reset();
        QElapsedTimer clock;
        clock.start();
        test::runTask(configureDependencies(variant), 5s);
        EXPECT_LT(clock.elapsed(), 3000);

        auto service = serviceLocator().getShared<BluetoothService>();
        // Two lookups return the same pointer, so the service is registered as one shared
        // instance.
        EXPECT_EQ(service, serviceLocator().getShared<BluetoothService>());
        EXPECT_FALSE(service->isBluetoothAvailable());
        try {
            test::runTask(service->readCharacteristic(QStringLiteral("00:11:22:33:44:55"),
                                                      BluetoothCharacteristicType::cbDiagnostics),
                          2s);
            ADD_FAILURE() << "expected a failure";
        } catch (const BluetoothOperationFailure &failure) {
            // Only the message's ending is checked: the exception name followed by the
            // failures.bluetooth_not_available key.
            EXPECT_TRUE(failure.message().endsWith("Exception: failures.bluetooth_not_available"));
        }
    }
    Env::clear();
}

} // namespace
} // namespace kelvora
