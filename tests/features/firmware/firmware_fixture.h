/*
 * Shared setup for the firmware tests. hexImage builds well-formed Intel HEX images, which the
 * fixture writes to disk as downloaded files, and RecordingNotifier keeps each notification text
 * for inspection. FirmwareTest builds the services in SetUp in dependency order and gives tests
 * helpers to place a downloaded file, go offline and assemble BoardScreenServices. TearDown first
 * requires both simulated boards to be idle, disconnected and not notifying, and the wake lock to
 * be off, then takes the parts down.
 */
#pragma once

#include <memory>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include "app/routing/board_screens.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "core/platform/notification_plugin.h"
#include "core/platform/screen_wake_lock.h"
#include "core/utils/firmware_folder.h"
#include "features/firmware/utils/firmware_codec.h"
#include "repositories/file_system_repository/file_system_repository.h"
#include "services/firmware_service.h"
#include "services/mqtt_service.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_screen_wake_lock.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_firmware.h"
#include "support/test_fixture.h"

namespace kelvora::test {

// An Intel HEX image of `count` records: data records of 16 bytes with their
// checksums, the end-of-file record last.
inline QStringList hexImage(int count)
{
    // Only count - 1 data records are made, because the last slot goes to the end-of-file record.
    // A count of 0 gives an empty image and a count of 1 gives only ":00000001FF".
    QStringList records;
    for (int i = 0; i + 1 < count; ++i) {
        QByteArray bytes;
        bytes.append(char(16));
        // The 16-bit address i * 16 goes high byte first, so record 20 has address 0x0140, sent as
        // bytes 0x01 and 0x40.
        bytes.append(char((i * 16) >> 8 & 0xFF));
        bytes.append(char(i * 16 & 0xFF));
        bytes.append(char(0));
        for (int b = 0; b < 16; ++b)
            bytes.append(char((i * 7 + b) & 0xFF));
        quint8 sum = 0;
        for (const char byte : bytes)
            sum = quint8(sum + quint8(byte));
        // The checksum is the two's complement of the byte sum. Record 0 sums to 16 + (0 + … + 15)
        // = 136, so its checksum is 256 - 136 = 120, which is 0x78.
        bytes.append(char(quint8(-sum)));
        records.append(QLatin1Char(':') + QString::fromLatin1(bytes.toHex().toUpper()));
    }
    if (count > 0)
        records.append(QStringLiteral(":00000001FF"));
    return records;
}

// The desktop's notifications, as shown.
class RecordingNotifier final : public NotificationPlugin {
public:
    QCoro::Task<bool> initialize(NotificationSettings) override { co_return true; }
    bool isReady() const override { return true; }
    QCoro::Task<> show(QString body) override
    {
        // Bodies are kept in the order shown, so a test can compare the whole list.
        shown.append(body);
        co_return;
    }
    QCoro::Task<> cancel() override { co_return; }

    QStringList shown;
};

// The firmware feature over real parts: a data folder in the test's
// temporary folder, a database file, the cloud double (firmware tree and
// relay), a simulated board over Bluetooth and a second one behind gateway
// GW-9, each with its firmware side, and a wake lock that records.
class FirmwareTest : public KelvoraTest {
protected:
    static inline const QString kGateway = QStringLiteral("GW-9");

    void SetUp() override
    {
        KelvoraTest::SetUp();
        // HOME is saved here and put back in TearDown; during the test it points into the test's
        // temporary folder.
        m_home = qgetenv("HOME");
        qputenv("HOME", tempPath(QStringLiteral("home")).toUtf8());
        ServiceLocator &locator = serviceLocator();
        // The database is registered before FirmwareService is built, because that service takes
        // it from the locator.
        locator.registerSingleton(std::make_shared<AppDatabase>(tempPath(QStringLiteral("firmware.sqlite"))));
        ASSERT_TRUE(cloud.start());
        useCloudDouble(cloud);
        // FirmwareService and MqttService take the ApiClient from the locator after the cloud
        // double has been started and put in use.
        firmware = std::make_shared<FirmwareService>(locator.getShared<AppDatabase>(), locator.getShared<ApiClient>(),
                                                     connectivity);
        mqtt = std::make_shared<MqttService>(locator.getShared<ApiClient>());
        ble = std::make_unique<SimulatedBluetooth>();
        // Each SimulatedFirmware is built over its board, which is why TearDown resets both of
        // them before ble, which holds the Bluetooth board.
        bleFirmware = std::make_unique<SimulatedFirmware>(*ble->board);
        relayBoard = std::make_shared<SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:09"));
        relayFirmware = std::make_unique<SimulatedFirmware>(*relayBoard);
        // The relay board is reached only through the cloud relay under gateway GW-9, the device
        // id that the internet path is given.
        cloud.relay().attach(kGateway, relayBoard);
        wakeLock = std::make_shared<FakeScreenWakeLock>();
        ScreenWakeLock::setInstance(wakeLock);
    }

    void TearDown() override
    {
        // Whatever a test did, every connection and subscription was given back.
        for (SimulatedBoard *board : {ble->board.get(), relayBoard.get()}) {
            // This waits rather than checking at once, since a connection may still be being given
            // back after a test's last step. The board's journal is printed if it never goes idle.
            EXPECT_TRUE(waitUntil([board] { return !board->isBusy() && !board->isConnected(); }))
                << board->journalText().join(QStringLiteral(", ")).toStdString();
            for (auto type : {BluetoothCharacteristicType::fwLoad, BluetoothCharacteristicType::fwStart})
                EXPECT_FALSE(board->isNotifying(type));
        }
        EXPECT_FALSE(wakeLock->enabled);
        ScreenWakeLock::setInstance(nullptr);
        bleFirmware.reset();
        relayFirmware.reset();
        ble.reset();
        Env::clear();
        qputenv("HOME", m_home);
        KelvoraTest::TearDown();
    }

    // A file on this machine, recorded as downloaded.
    static void downloaded(const QString &path, const QByteArray &content)
    {
        // The path is relative to the firmware folder and missing parent folders are made first.
        // The save through the offline repository then records the file in the database as
        // downloaded.
        const QString place = FirmwareFolder::path() + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(place).absolutePath());
        QFile file(place);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        runTask(FileSystemRepository::offline(serviceLocator().get<AppDatabase>()).save(path));
    }
    static QByteArray imageText(int records)
    {
        return (hexImage(records).join(QStringLiteral("\r\n")) + "\r\n").toLatin1();
    }

    // connectivity is the same object handed to FirmwareService in SetUp, so the change reaches
    // that service.
    void goOffline() { connectivity->kinds = {ConnectionKind::none}; }

    // What the firmware screens and their orchestrator are built with.
    BoardScreenServices services() const
    {
        // The screens get the fixture's own Bluetooth service, MQTT service, firmware service and
        // codec, so the tests observe the very objects the screens use.
        BoardScreenServices s;
        s.bluetooth = ble->service;
        s.mqtt = mqtt;
        s.firmware = firmware;
        s.firmwareCodec = codec;
        return s;
    }

    CloudDouble cloud;
    std::shared_ptr<FakeConnectivitySource> connectivity = std::make_shared<FakeConnectivitySource>();
    std::shared_ptr<FirmwareService> firmware;
    std::shared_ptr<MqttService> mqtt;
    std::shared_ptr<FirmwareCodec> codec = std::make_shared<FirmwareCodec>();
    std::unique_ptr<SimulatedBluetooth> ble;
    std::unique_ptr<SimulatedFirmware> bleFirmware;
    std::shared_ptr<SimulatedBoard> relayBoard;
    std::unique_ptr<SimulatedFirmware> relayFirmware;
    std::shared_ptr<FakeScreenWakeLock> wakeLock;

private:
    QByteArray m_home;
};

} // namespace kelvora::test
