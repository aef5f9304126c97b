/*
 * Drives the application's previous build variant against a simulated BLE server process. One test
 * goes end to end through discovery, the PIN connection, a configuration read and a parameter
 * write. The other kills the server process twice: the first death must pass with no toast and no
 * bluetoothLost signal, and the second must be reported. The fixture registers services with
 * BuildVariant::previous, points the platform BLE client at the simulator and installs a fake
 * screen wake lock, and TearDown undoes these in reverse. Each asynchronous step is awaited with
 * waitUntil, mostly with a 5 s limit, before its result is checked.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <QSignalSpy>

#include "app/main_app.h"
#include "app/routing/board_screens.h"
#include "core/config/env.h"
#include "core/localization/localization_layer.h"
#include "core/platform/screen_wake_lock.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/control_boards_connection/bloc/connection_orchestrator_bloc.h"
#include "features/control_boards_discovery/bloc/bluetooth_discovery_bloc.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/bluetooth_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/board_lookup_support.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/simulated_ble_server.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

// Device id shared by the simulated device, the discovered entry and the server journal lookups.
const QString kBoard = QStringLiteral("D4:3C:5E:00:00:31");
// Parameter bank of four bytes served as cbParameters, which the read exposes as "0a", "0b", "0c",
// "ff"; a byte 0x42 written at index 1 turns it into 0a420cff.
const QByteArray kBank1 = QByteArray::fromHex("0a0b0cff");
// Second bank, served as cbParametersM2; nothing here checks its value.
const QByteArray kBank2 = QByteArray::fromHex("a1b2");

// The earlier build as its entry composes it, its radio the simulator
// process: a technician finds a board, passes its PIN, reads its
// configuration and changes a parameter.
class EarlierBuildBluetoothTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // The same base URL is passed below as cloudBaseUrl, so Env and the registered services
        // agree.
        Env::loadFromText(QStringLiteral("BASE_URL=http://127.0.0.1:1"));
        server = std::make_unique<test::SimulatedBleServer>();
        // Installed before registerAppServices, which builds the services that talk to the radio.
        setPlatformBleServerClient(server->client);
        ASSERT_TRUE(registerAppServices(
            {.variant = BuildVariant::previous, .cloudBaseUrl = QStringLiteral("http://127.0.0.1:1")}));
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        // Global instance, cleared again with nullptr in TearDown.
        ScreenWakeLock::setInstance(wakeLock);
    }
    void TearDown() override
    {
        // Reverse of SetUp: wake lock, BLE client, environment, then the base fixture.
        ScreenWakeLock::setInstance(nullptr);
        setPlatformBleServerClient(nullptr);
        Env::clear();
        KelvoraTest::TearDown();
    }

    std::unique_ptr<test::SimulatedBleServer> server;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
};

TEST_F(EarlierBuildBluetoothTest, FindsABoardPassesItsPinReadsItsConfigurationAndWritesAParameter)
{
    ServiceLocator &services = serviceLocator();
    // The stock user JSON with its role replaced; the connection step relies on a technician being
    // asked for the PIN.
    const QJsonObject user = test::changed(test::jsonObject(test::kUserJson), {{"role", "technician"}});
    runTask(services.get<UserService>().pullOne(UserApiDTO::fromJson(user)));
    runTask(services.get<AppService>().setCurrentUserEmail(user.value("email").toString()));
    // The discovery check later requires device.boardModel to be set.
    test::storeProbedBoardModel(services.get<ControlBoardModelService>());
    // The cbPassword value here is the PIN the connection state must report.
    server->addDevice(kBoard, "Lumivane", 2,
                      {{Type::eeType, test::kBoardAttached},
                       {Type::cbDiagnostics, test::boardInfoBlock()},
                       {Type::cbPassword, "246810"},
                       {Type::cbParameters, kBank1},
                       {Type::cbParametersM2, kBank2}},
                      {.intervalMs = 200});
    auto bluetooth = services.getShared<BluetoothService>();
    ASSERT_TRUE(bluetooth->isBluetoothAvailable());

    // Discovery: both reports are probed; the list keeps one entry.
    auto discovery = std::make_unique<BluetoothDiscoveryBloc>(bluetooth);
    discovery->add(BluetoothDiscoverySubmitted{});
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both conditions are needed: two diagnostics reads in the journal and a non-empty
            // list, so the size check that follows sees the list after both reports.
            return server->journal(kBoard).count("read cbDiagnostics") == 2 && !discovery->state().devices.isEmpty();
        },
        5s));
    ASSERT_EQ(discovery->state().devices.size(), 1);
    const CustomBluetoothDevice device = discovery->state().devices.first();
    EXPECT_EQ(device.id, kBoard);
    ASSERT_TRUE(device.boardModel && device.boardInfo);
    // The device was copied out of the state, so it stays valid after the bloc is destroyed.
    discovery.reset();

    // Connection: a technician is asked for the board's PIN, which the sheet checks.
    ConnectionOrchestratorBloc connection(
        ConnectionType::bluetooth, device.id, device.eeprom.isBoardConnected(),
        {services.getShared<UserService>(), bluetooth, services.getShared<MqttService>()});
    connection.add(ConnectionOrchestratorEvent::ConnectionRequested);
    ASSERT_TRUE(waitUntil([&] { return connection.state().status == ConnectionStatus::passwordRequested; }, 5s));
    // The PIN in the state matches the value the simulator serves for cbPassword.
    EXPECT_EQ(connection.state().password, "246810");
    connection.add(ConnectionOrchestratorEvent::PasswordVerificationSucceeded);
    // Checked with no wait: the status is already connected when add returns.
    EXPECT_EQ(connection.state().status, ConnectionStatus::connected);

    // Configuration: read, one parameter changed, written back.
    BoardConfigurationFlow flow(device.boardInfo, device.boardModel->externalCode, ConnectionType::bluetooth, device.id,
                                registeredBoardScreenServices().configuration());
    // A reference into the flow, which must stay alive for as long as the reference is used.
    BoardConfigurationOrchestratorBloc &configuration = *flow.orchestrator();
    configuration.add(ConfigurationRequested{});
    ASSERT_TRUE(waitUntil(
        [&] {
            // Waits until the read leaves both initial and loading, so a failure also ends the
            // wait and the next assertion tells it from success.
            return configuration.state().readStatus != ConfigurationReadStatus::loading &&
                   configuration.state().readStatus != ConfigurationReadStatus::initial;
        },
        5s));
    ASSERT_EQ(configuration.state().readStatus, ConfigurationReadStatus::success);
    BoardConfigurationDocument &codec = *flow.document();
    // One hex string per byte of kBank1.
    EXPECT_EQ(codec.parametersHex(), QStringList({"0a", "0b", "0c", "ff"}));

    // Index 1 of 0a0b0cff becomes 0x42; the server's stored cbParameters must then read 0a420cff.
    codec.writeParameter(1, DataType::byte, 0x42);
    configuration.add(SaveParametersRequested{});
    ASSERT_TRUE(waitUntil(
        [&] {
            return configuration.state().writeStatus != ConfigurationWriteStatus::loading &&
                   configuration.state().writeStatus != ConfigurationWriteStatus::initial;
        },
        5s));
    ASSERT_EQ(configuration.state().writeStatus, ConfigurationWriteStatus::success);
    EXPECT_EQ(server->value(kBoard, Type::cbParameters), QByteArray::fromHex("0a420cff"));
    // After the save the simulator's last journal entry for the board is a disconnect.
    EXPECT_TRUE(server->journal(kBoard).endsWith("disconnect"));
}

// The server process dies under the running application: it is started
// again once; when it dies again the window says Bluetooth is gone, and why.
TEST_F(EarlierBuildBluetoothTest, ADeadServerIsStartedAgainOnceThenTheWindowSaysBluetoothIsUnavailableAndWhy)
{
    auto bluetooth = serviceLocator().getShared<BluetoothService>();
    // Counts bluetoothLost emissions: none after the first kill and one after the second.
    QSignalSpy lost(bluetooth.get(), &BluetoothService::bluetoothLost);
    MainApp app;
    app.resize(390, 696);
    app.show();
    app.localization().setLanguage("en");
    // Waits for the first screen so that the app is running before the server is killed.
    ASSERT_TRUE(waitUntil([&] { return app.router().currentScreen() != nullptr; }));
    // Collects the messages of the app's CustomToast children that exist at the moment of the
    // call.
    const auto toasts = [&] {
        QStringList messages;
        for (const CustomToast *toast : app.findChildren<CustomToast *>())
            messages << toast->message();
        return messages;
    };

    // Recorded to tell the restarted process from the killed one.
    const qint64 first = server->client->serverProcessId();
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
    // Recovery requires all three: a running client, a different process id and Bluetooth reported
    // available again.
    ASSERT_TRUE(waitUntil([&] {
        return server->client->isRunning() && server->client->serverProcessId() != first &&
               bluetooth->isBluetoothAvailable();
    }));
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();

    // Kills the restarted process, which this time is not replaced.
    ASSERT_EQ(::kill(static_cast<pid_t>(server->client->serverProcessId()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
    // The message ends with the same reason that lostReason returns.
    EXPECT_EQ(toasts(), QStringList{"Bluetooth is unavailable until Kelvora is started again: BLE server crashed."});
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(bluetooth->isBluetoothAvailable());
    EXPECT_EQ(bluetooth->lostReason(), "BLE server crashed");
    ASSERT_TRUE(test::settleForPicture(&app));
    ASSERT_TRUE(test::savePicture(app.grab(), screenshotDir() + "/earlier_build_bluetooth_lost.png"));
}

} // namespace
} // namespace kelvora
