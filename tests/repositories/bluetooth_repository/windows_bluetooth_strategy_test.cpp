/*
 * Checks the Windows strategy against a simulator process that keeps a journal of radio operations
 * for each device address. SetUp only stores board model 12.3. Each test must then call `start`,
 * which launches the simulator with the given arguments, builds and initializes the strategy over
 * its client with the model lookup and scan duration, and collects listed devices into `found`.
 * The tests cover probing during a scan, a scan ending by itself, chunked writes, routing of
 * notifications per characteristic, refusals with the adapter off, and connect time-outs.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "core/database/app_database.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/network/api_client.h"
#include "repositories/bluetooth_repository/scan_result_stream.h"
#include "repositories/bluetooth_repository/strategies/windows_bluetooth_strategy.h"
#include "services/control_board_model_service.h"
#include "support/board_lookup_support.h"
#include "support/run_task.h"
#include "support/simulated_ble_server.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

// Two fixed addresses for the tests that need one or two devices outside a scan.
const QString kBoard = QStringLiteral("D4:3C:5E:00:00:11");
const QString kOther = QStringLiteral("D4:3C:5E:00:00:12");

// Turns a characteristic type into the service UUID string from the characteristic table. The
// tests pass these raw UUIDs, as the service layer would, to read, write and subscribe.
QString serviceOf(Type type)
{
    return bluetoothServiceUuid(bluetoothCharacteristic(type).service);
}
// The characteristic's own UUID from the same table.
QString uuidOf(Type type)
{
    return bluetoothCharacteristic(type).uuid;
}

// The strategy over the simulator process, with board model 12.3 in a real
// database; the simulated boards' journals show what reached the radio.
class WindowsBluetoothStrategyTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        models = std::make_shared<ControlBoardModelService>(
            std::make_shared<AppDatabase>(tempPath(QStringLiteral("probe.sqlite"))), std::make_shared<ApiClient>());
        test::storeProbedBoardModel(*models);
    }

    // Kept out of SetUp because tests vary the scan duration and the simulator's arguments, such
    // as "--adapter-off". Calling it again replaces the server and the strategy.
    void start(std::chrono::milliseconds scanDuration = WindowsBluetoothStrategy::defaultScanDuration,
               QStringList arguments = {})
    {
        server = std::make_unique<test::SimulatedBleServer>(std::move(arguments));
        strategy = std::make_shared<WindowsBluetoothStrategy>(server->client, test::modelLookup(models), scanDuration);
        runTask(strategy->initialize());
        // The connection's context is the strategy, so the collecting lambda is dropped with it
        // when `start` builds a new one.
        QObject::connect(strategy->scanStream(), &ScanResultStream::deviceFound, strategy.get(),
                         [this](const CustomBluetoothDevice &device) { found.append(device); });
    }

    int count(const QString &address, const QString &line)
    {
        // Counts exact matches of one line in an address's journal, for example "disconnect" or
        // "notifyOff eeRead".
        return static_cast<int>(server->journal(address).count(line));
    }
    void connect(const QString &address)
    {
        // Connects and then discovers services, the order the write and subscribe tests need
        // before touching a characteristic.
        runTask(strategy->connect(address));
        runTask(strategy->discoverServices(address));
    }

    std::unique_ptr<test::SimulatedBleServer> server;
    std::shared_ptr<WindowsBluetoothStrategy> strategy;
    std::shared_ptr<ControlBoardModelService> models;
    QList<CustomBluetoothDevice> found;
};

TEST_F(WindowsBluetoothStrategyTest, ProbesEveryReportOfTheModuleNameAndListsWhatTheStatusBytesAllow)
{
    start();
    // Unlike the platform strategy, this one probes every report of the module name. A device
    // reported five times is connected five times and listed five times.
    const struct {
        QString address;
        QString name;
        int reports;
        QByteArray status;
        QByteArray info;
        int listed;
        bool withBoard;
        QStringList journal; // of one probe
    } cases[] = {
        {"D4:3C:5E:00:00:01",
         "Lumivane",
         5,
         test::kBoardAttached,
         test::boardInfoBlock(),
         5,
         true,
         {"connect", "discover", "read eeType", "read cbDiagnostics", "disconnect"}},
        {"D4:3C:5E:00:00:02",
         "Lumivane",
         1,
         test::kNothingAttached,
         {},
         1,
         false,
         {"connect", "discover", "read eeType", "disconnect"}},
        {"D4:3C:5E:00:00:03",
         "Lumivane",
         1,
         test::kMemoryAttached,
         {},
         1,
         false,
         {"connect", "discover", "read eeType", "disconnect"}},
        // No model for board 9.9 here: given back and left out.
        {"D4:3C:5E:00:00:04",
         "Lumivane",
         1,
         test::kBoardAttached,
         test::boardInfoBlock(9, 9),
         0,
         false,
         {"connect", "discover", "read eeType", "read cbDiagnostics", "disconnect"}},
        // Too few status bytes: a failed probe, never "nothing attached".
        {"D4:3C:5E:00:00:07",
         "Lumivane",
         1,
         QByteArray("\x01", 1),
         test::boardInfoBlock(),
         0,
         false,
         {"connect", "discover", "read eeType", "disconnect"}},
        {"D4:3C:5E:00:00:05", "lumivane", 2, test::kBoardAttached, test::boardInfoBlock(), 0, false, {}},
        {"D4:3C:5E:00:00:06", "Gate opener", 2, test::kBoardAttached, test::boardInfoBlock(), 0, false, {}},
    };
    // Reports far enough apart that one probe ends before the next begins.
    for (const auto &c : cases)
        server->addDevice(c.address, c.name, c.reports, {{Type::eeType, c.status}, {Type::cbDiagnostics, c.info}},
                          {.intervalMs = 300});

    // Started with a zero duration, the scan is still running right after the start, and it stays
    // up for all reports until stopScan.
    runTask(strategy->startScan(0ms));
    EXPECT_TRUE(strategy->isScanning());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        QStringList all;
        // The expected journal is the single probe repeated once per report. For 00:01 that is 5 ×
        // 5 = 25 entries; addresses with the wrong name expect none.
        for (int i = 0; i < (c.journal.isEmpty() ? 0 : c.reports); ++i)
            all += c.journal;
        ASSERT_TRUE(waitUntil([&] { return server->journal(c.address) == all; }, 5s))
            << server->journal(c.address).join(u',').toStdString();
    }
    // Seven listings: five from 00:01 and one each from 00:02 and 00:03. Board 9.9 and the
    // one-byte status are left out.
    ASSERT_TRUE(waitUntil([&] { return found.size() == 7; }));
    for (const auto &c : cases) {
        const auto listed = std::count_if(found.begin(), found.end(),
                                          [&](const CustomBluetoothDevice &d) { return d.id == c.address; });
        EXPECT_EQ(listed, c.listed) << c.address.toStdString();
    }
    for (const CustomBluetoothDevice &device : found) {
        EXPECT_EQ(device.name, "Lumivane");
        // Only 00:01 attached a board whose model is known, so only its listings carry a model and
        // board info. All listings keep the name "Lumivane".
        EXPECT_EQ(device.boardModel.has_value(), device.id == "D4:3C:5E:00:00:01");
        EXPECT_EQ(device.boardInfo.has_value(), device.boardModel.has_value());
    }
    const auto board = std::find_if(found.begin(), found.end(), [](const auto &d) { return d.boardModel.has_value(); });
    ASSERT_NE(board, found.end());
    EXPECT_EQ(board->boardModel->externalCode, "12.3");
    runTask(strategy->stopScan());
}

TEST_F(WindowsBluetoothStrategyTest, AScanEndsByItselfAndTheNextProbesEachReportOnce)
{
    // Built with a 400 ms scan duration, while each startScan asks for 30 s. Each scan must still
    // end within the 3 s wait, on the shorter limit.
    start(400ms);
    server->addDevice(kBoard, "Lumivane", 1, {{Type::eeType, test::kNothingAttached}});
    QSignalSpy scanning(strategy.get(), &WindowsBluetoothStrategy::scanningChanged);

    for (int scan = 1; scan <= 2; ++scan) {
        runTask(strategy->startScan(30s));
        ASSERT_TRUE(waitUntil([&] { return !strategy->isScanning(); }, 3s));
        ASSERT_TRUE(waitUntil([&] { return found.size() == scan; }));
        const QJsonObject state = server->control("sim.scanState").toObject();
        EXPECT_FALSE(state.value("scanning").toBool());
        // The simulator counts one stop per scan, so a scan that ends by itself sends exactly one
        // stop.
        EXPECT_EQ(state.value("stops").toInt(), scan);
        EXPECT_EQ(found.size(), scan);
        // One report per scan means one connect per scan, and the second scan probes the device
        // again.
        EXPECT_EQ(count(kBoard, "connect"), scan);
    }
    // Four changes: scanning on then off, for each of the two scans.
    EXPECT_EQ(scanning.count(), 4);
    // Stopping a stopped scan does nothing.
    runTask(strategy->stopScan());
    // The stop count stays at 2, so stopping a stopped scan sends nothing.
    EXPECT_EQ(server->control("sim.scanState").toObject().value("stops").toInt(), 2);
}

TEST_F(WindowsBluetoothStrategyTest, WritesInPiecesOf254BytesInOrder)
{
    start();
    server->addDevice(kBoard, "Lumivane", 1, {});
    connect(kBoard);
    // 600 bytes split into 254 + 254 + 92. The i % 251 pattern keeps the last piece distinct from
    // the first bytes, so the stored value shows which piece arrived last.
    QByteArray bytes(600, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);

    runTask(strategy->write(kBoard, serviceOf(Type::cbParameters), uuidOf(Type::cbParameters), bytes));

    const QStringList journal = server->journal(kBoard);
    // The first two journal entries are the helper's connect and discover. The writes follow in
    // order with their sizes.
    EXPECT_EQ(journal.mid(2),
              QStringList({"write cbParameters 254", "write cbParameters 254", "write cbParameters 92"}));
    // The last piece is what the board holds.
    EXPECT_EQ(server->value(kBoard, Type::cbParameters), bytes.mid(508));
    runTask(strategy->disconnect(kBoard));
}

TEST_F(WindowsBluetoothStrategyTest, EachSubscriptionGetsOnlyTheValuesOfItsOwnCharacteristic)
{
    start();
    server->addDevice(kBoard, "Lumivane", 1, {});
    server->addDevice(kOther, "Lumivane", 1, {});
    connect(kBoard);
    connect(kOther);
    // The service hands over UUIDs in upper case; the server names them its own way.
    ByteStreamPtr reads =
        strategy->subscribeToNotifications(kBoard, serviceOf(Type::eeRead).toUpper(), uuidOf(Type::eeRead).toUpper());
    ByteStreamPtr writes = strategy->subscribeToNotifications(kBoard, serviceOf(Type::eeWrite), uuidOf(Type::eeWrite));
    ByteStreamPtr otherReads =
        strategy->subscribeToNotifications(kOther, serviceOf(Type::eeRead), uuidOf(Type::eeRead));
    QList<QByteArray> gotReads, gotWrites, gotOther;
    QObject::connect(reads.get(), &ByteStream::valueReceived, [&](const QByteArray &v) { gotReads.append(v); });
    QObject::connect(writes.get(), &ByteStream::valueReceived, [&](const QByteArray &v) { gotWrites.append(v); });
    QObject::connect(otherReads.get(), &ByteStream::valueReceived, [&](const QByteArray &v) { gotOther.append(v); });
    // Waiting until the simulator sees all three notifications enabled ensures no value is sent
    // before its subscription exists.
    ASSERT_TRUE(waitUntil([&] {
        return server->isNotifying(kBoard, Type::eeRead) && server->isNotifying(kBoard, Type::eeWrite) &&
               server->isNotifying(kOther, Type::eeRead);
    }));

    // Values are interleaved across two characteristics and two devices. Each stream must get only
    // its own, in the order sent.
    server->notify(kBoard, Type::eeRead, "\x01");
    server->notify(kBoard, Type::eeWrite, "\x02");
    server->notify(kOther, Type::eeRead, "\x03");
    server->notify(kBoard, Type::eeRead, "\x04");
    ASSERT_TRUE(waitUntil([&] { return gotReads.size() == 2 && gotWrites.size() == 1 && gotOther.size() == 1; }));
    EXPECT_EQ(gotReads, QList<QByteArray>({"\x01", "\x04"}));
    EXPECT_EQ(gotWrites, QList<QByteArray>({"\x02"}));
    EXPECT_EQ(gotOther, QList<QByteArray>({"\x03"}));

    runTask(strategy->unsubscribeFromNotifications(kBoard, serviceOf(Type::eeRead), uuidOf(Type::eeRead)));
    // Unsubscribing one characteristic turns notifications off on the radio once.
    EXPECT_EQ(count(kBoard, "notifyOff eeRead"), 1);
    // This call with a null argument throws BluetoothOperationFailure.
    EXPECT_THROW(strategy->cancelSubscriptionWhenDisconnected(kBoard, nullptr), BluetoothOperationFailure);
    runTask(strategy->disconnect(kBoard));
    runTask(strategy->disconnect(kOther));
}

TEST_F(WindowsBluetoothStrategyTest, WithTheAdapterOffTheRadioOperationsAreRefused)
{
    // The adapter is either off from launch or switched off while running. `start` rebuilds the
    // simulator and strategy for each case.
    for (const bool offAtStart : {true, false}) {
        SCOPED_TRACE(offAtStart ? "off at start" : "turned off later");
        start(WindowsBluetoothStrategy::defaultScanDuration, offAtStart ? QStringList{"--adapter-off"} : QStringList{});
        server->addDevice(kBoard, "Lumivane", 1, {});
        if (!offAtStart) {
            EXPECT_TRUE(strategy->isAvailable());
            server->control("sim.setAdapter", {{"on", false}});
            ASSERT_TRUE(waitUntil([&] { return !strategy->isAvailable(); }));
        }
        EXPECT_FALSE(strategy->isAvailable());
        // The read is wrapped in a coroutine that drops its bytes, so all four operations fit one
        // Task<> signature.
        const std::function<QCoro::Task<>()> refused[] = {
            [&] { return strategy->startScan(30s); },
            [&] { return strategy->connect(kBoard); },
            [&]() -> QCoro::Task<> { co_await strategy->read(kBoard, serviceOf(Type::eeType), uuidOf(Type::eeType)); },
            [&] { return strategy->write(kBoard, serviceOf(Type::cbParameters), uuidOf(Type::cbParameters), "x"); },
        };
        for (const auto &operation : refused) {
            try {
                runTask(operation());
                // ADD_FAILURE rather than FAIL keeps the loop going, so each of the four
                // operations is checked.
                ADD_FAILURE() << "expected a refusal";
            } catch (const BluetoothNotAvailableFailure &failure) {
                EXPECT_EQ(failure.message(), "Bluetooth is not available");
            }
        }
        // No refused operation may reach the device, and no scan may be left running.
        EXPECT_TRUE(server->journal(kBoard).isEmpty());
        EXPECT_FALSE(strategy->isScanning());
    }
}

TEST_F(WindowsBluetoothStrategyTest, AConnectTheServerDoesNotFinishTimesOut)
{
    start();
    // The client's 300 ms connect limit is far below the device's 2000 ms connect delay. An
    // elapsed time under 2000 ms shows the time-out path ended the call.
    server->client->setConnectTimeout(300ms);
    server->addDevice(kBoard, "Lumivane", 1, {}, {.connectDelayMs = 2000});
    QElapsedTimer clock;
    clock.start();
    try {
        runTask(strategy->connect(kBoard));
        FAIL() << "expected a time-out";
    } catch (const std::exception &e) {
        // Any std::exception is accepted, but its message must mention "timeout".
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("timeout")) << e.what();
    }
    EXPECT_LT(clock.elapsed(), 2000);
    // The server is told to let the device go.
    ASSERT_TRUE(waitUntil([&] { return count(kBoard, "disconnect") == 1; }, 5s));
}

} // namespace
} // namespace kelvora
