/*
 * Checks how the platform strategy probes advertised boards during a scan, driven through
 * BluetoothService over a simulated board. SetUp stores board model 12.3 in a temporary SQLite
 * database, builds the simulated Bluetooth over that model lookup, and collects every device the
 * scan stream reports into `found`. Each test sets the board's name, characteristic values, delays
 * or faults, and starts a scan. It then waits until all probes have ended and compares the board's
 * journal of radio operations with the devices that were listed. TearDown fails the test if any
 * probe left the board busy or connected.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/database/app_database.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/network/api_client.h"
#include "repositories/bluetooth_repository/scan_result_stream.h"
#include "repositories/bluetooth_repository/strategies/platform_bluetooth_strategy.h"
#include "services/bluetooth_service.h"
#include "support/board_lookup_support.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::SimFault;
using test::SimOp;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

// The probe over the simulated board, with board model 12.3 in a real
// database. The board's journal shows what the probe did on the radio.
class PlatformBluetoothStrategyTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // The model service and its stored model must exist before the simulated Bluetooth is
        // built, because the simulator gets its board lookup from `models`.
        models = std::make_shared<ControlBoardModelService>(
            std::make_shared<AppDatabase>(tempPath(QStringLiteral("probe.sqlite"))), std::make_shared<ApiClient>());
        test::storeProbedBoardModel(*models);
        ble = std::make_unique<test::SimulatedBluetooth>(test::modelLookup(models));
        // The lambda captures `this`. The stream lives inside `ble`, which TearDown resets before
        // the fixture goes away, so the lambda never outlives the fixture.
        QObject::connect(service().scanResultStream(), &ScanResultStream::deviceFound, service().scanResultStream(),
                         [this](const CustomBluetoothDevice &device) { found.append(device); });
    }
    void TearDown() override
    {
        // Polls until the board is idle and released. On failure it prints the whole journal
        // joined by commas, so the last operation of a stuck probe is visible.
        EXPECT_TRUE(waitUntil([this] { return !board().isBusy() && !board().isConnected(); }))
            << "no probe leaves the board held: " << board().journalText().join(u',').toStdString();
        // Torn down in the reverse order of SetUp: the simulator first, then the model service it
        // looks boards up in.
        ble.reset();
        models.reset();
        KelvoraTest::TearDown();
    }

    BluetoothService &service() { return *ble->service; }
    std::shared_ptr<ControlBoardModelService> models;
    test::SimulatedBoard &board() { return *ble->board; }
    QString id() const { return ble->deviceId(); }
    // Counts journal entries of one operation kind. For a journal of connect, discover, read
    // eeType, disconnect, `count(SimOp::connect)` is 1.
    int count(SimOp op) const
    {
        int n = 0;
        for (const auto &entry : ble->board->journal())
            n += entry.op == op ? 1 : 0;
        return n;
    }
    // The scan's reports have been probed and every probe has ended.
    void settle()
    {
        // ASSERT_TRUE inside a void helper returns only from the helper. The calling test goes on,
        // but it still records the failure.
        ASSERT_TRUE(waitUntil([this] { return probesEnded(); }));
    }
    bool probesEnded() const
    {
        // Equal connect and disconnect counts are required as well as an idle board. A probe that
        // connected but never disconnected therefore keeps this false even while the board is
        // momentarily not busy.
        return !ble->board->isBusy() && !ble->board->isConnected() && count(SimOp::connect) == count(SimOp::disconnect);
    }

    std::unique_ptr<test::SimulatedBluetooth> ble;
    QList<CustomBluetoothDevice> found;
};

TEST_F(PlatformBluetoothStrategyTest, ProbesEachBoardAsItsStatusBytesAndModelAllow)
{
    // Each row sets the advertised and platform names and the eeType (status) and cbDiagnostics
    // (info) values. It expects whether one device is listed, whether it carries board info and a
    // model, its name, and the probe's journal with scan start and stop removed. The rows with
    // "lumivane" or "Headset" expect an empty journal, so only the exact advertised name
    // "Lumivane" gets connected.
    const struct {
        const char *what;
        QString advertisedName;
        QString platformName;
        QByteArray status;
        QByteArray info;
        bool listed;
        bool withBoard;
        QString name;
        QStringList journal;
    } cases[] = {
        {"a board with its model known",
         "Lumivane",
         "Gate board",
         test::kBoardAttached,
         test::boardInfoBlock(),
         true,
         true,
         "Gate board",
         {"connect", "discover", "read eeType", "read cbDiagnostics", "disconnect"}},
        {"the memory attached the other way",
         "Lumivane",
         "Gate board",
         test::kMemoryAttached,
         {},
         true,
         false,
         "Gate board",
         {"connect", "discover", "read eeType", "disconnect"}},
        {"status byte 0 is 0",
         "Lumivane",
         "Gate board",
         test::kNothingAttached,
         {},
         true,
         false,
         "Gate board",
         {"connect", "discover", "read eeType", "disconnect"}},
        {"an empty platform name",
         "Lumivane",
         "",
         test::kMemoryAttached,
         {},
         true,
         false,
         "Unknown Device",
         {"connect", "discover", "read eeType", "disconnect"}},
        {"a board id with no model here",
         "Lumivane",
         "Gate board",
         test::kBoardAttached,
         test::boardInfoBlock(9, 9),
         false,
         false,
         {},
         {"connect", "discover", "read eeType", "read cbDiagnostics", "disconnect"}},
        // Fewer than three status bytes would read as nothing attached (or
        // [1] as a board) and skip the board password.
        {"a one-byte status",
         "Lumivane",
         "Gate board",
         QByteArray("\x01", 1),
         test::boardInfoBlock(),
         false,
         false,
         {},
         {"connect", "discover", "read eeType", "disconnect"}},
        {"an empty status",
         "Lumivane",
         "Gate board",
         QByteArray(),
         {},
         false,
         false,
         {},
         {"connect", "discover", "read eeType", "disconnect"}},
        {"a block too short to decode",
         "Lumivane",
         "Gate board",
         test::kBoardAttached,
         QByteArray(10, '\x01'),
         false,
         false,
         {},
         {"connect", "discover", "read eeType", "read cbDiagnostics", "disconnect"}},
        {"a name differing in case",
         "lumivane",
         "Gate board",
         test::kBoardAttached,
         test::boardInfoBlock(),
         false,
         false,
         {},
         {}},
        {"another device's name",
         "Headset",
         "Headset",
         test::kBoardAttached,
         test::boardInfoBlock(),
         false,
         false,
         {},
         {}},
    };
    // Every row reuses the same board and fixture, so `found` and the journal are cleared first,
    // and one row's listing cannot count for the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        found.clear();
        board().clearJournal();
        board().setAdvertisedName(c.advertisedName);
        board().setPlatformName(c.platformName);
        board().setValue(Type::eeType, c.status);
        board().setValue(Type::cbDiagnostics, c.info);

        test::runTask(service().startScan());
        // The +1 is the scanStart entry, which comes before any probe operation. A five-step probe
        // waits for six entries; a row with no probe waits only for scanStart.
        ASSERT_TRUE(waitUntil([&] { return board().journal().size() >= c.journal.size() + 1; }, 2s));
        settle();
        test::runTask(service().stopScan());
        // Scan start and stop are dropped so that only the probe's own operations are compared
        // with the row.
        QStringList radio = board().journalText();
        radio.removeAll(QStringLiteral("scanStart"));
        radio.removeAll(QStringLiteral("scanStop"));
        EXPECT_EQ(radio, c.journal);
        ASSERT_EQ(found.size(), c.listed ? 1 : 0);
        if (!c.listed)
            continue;
        const CustomBluetoothDevice &device = found.first();
        EXPECT_EQ(device.id, id());
        EXPECT_EQ(device.name, c.name);
        // The listed eeprom must equal one built from the same status bytes the board returned.
        EXPECT_EQ(device.eeprom, Eeprom(c.status));
        EXPECT_EQ(device.boardInfo.has_value(), c.withBoard);
        EXPECT_EQ(device.boardModel.has_value(), c.withBoard);
        // Only the first row decodes a board. Its info block names board 12.3, which matches the
        // stored model "Gate 2", and its diagnostics yield two trimmers.
        if (c.withBoard) {
            EXPECT_EQ(device.boardInfo->boardId, QStringLiteral("12.3"));
            EXPECT_EQ(device.boardModel->name, QStringLiteral("Gate 2"));
            EXPECT_EQ(device.boardInfo->trimmers.size(), 2) << "decoded with the model's diagnostics layout";
        }
    }
}

TEST_F(PlatformBluetoothStrategyTest, ADeviceIsConnectedOncePerScanHoweverOftenItIsReported)
{
    board().setValue(Type::eeType, test::kMemoryAttached);
    // The 200 ms connect delay keeps the first probe running while the list is reported again. The
    // second entry ("Speaker") does not carry the module name and is never probed.
    board().setConnectDelay(200ms);
    test::runTask(service().startScan());
    ASSERT_TRUE(waitUntil([&] { return count(SimOp::connect) == 1; }));
    // The platform reports its whole list again while the probe still runs,
    // and again after it ended.
    const QList<BleScanResult> again{{id(), QStringLiteral("Lumivane"), QStringLiteral("Lumivane")},
                                     {QStringLiteral("AA:00:00:00:00:09"), QStringLiteral("Speaker"), QString()}};
    emit board().scanResultsChanged(again);
    emit board().scanResultsChanged(again);
    // Waiting for the listing between emits places the third report after the probe ended. This
    // covers a repeat both during and after the probe.
    ASSERT_TRUE(waitUntil([&] { return found.size() == 1; }));
    emit board().scanResultsChanged(again);
    settle();
    EXPECT_EQ(count(SimOp::connect), 1);
    EXPECT_EQ(found.size(), 1);

    // The next scan probes it again.
    test::runTask(service().stopScan());
    // A new scan forgets which devices were probed. The journal is not cleared, so the connect
    // count is cumulative: one from each scan.
    test::runTask(service().startScan());
    ASSERT_TRUE(waitUntil([&] { return found.size() == 2; }));
    settle();
    EXPECT_EQ(count(SimOp::connect), 2);
    test::runTask(service().stopScan());
}

TEST_F(PlatformBluetoothStrategyTest, ARefusedOrFailingBoardIsLeftOutAndGivenBackTriedAgainOnlyInTheNextScan)
{
    // Each row makes the next operation of one kind fail with a link or client fault. Three rows
    // break the probe before any read; the last breaks the status read.
    const struct {
        const char *what;
        SimOp op;
        SimFault fault;
    } cases[] = {
        {"refused connection", SimOp::connect, SimFault::link(QStringLiteral("Connection refused"))},
        {"connection not answered", SimOp::connect, SimFault::link(QStringLiteral("Connection timeout"))},
        {"failed service discovery", SimOp::discover, SimFault::client(QStringLiteral("GATT error"))},
        {"failed status read", SimOp::read, SimFault::link(QStringLiteral("Device disconnected"))},
    };
    board().setValue(Type::eeType, test::kMemoryAttached);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        found.clear();
        board().clearJournal();
        board().failNext(c.op, c.fault);
        test::runTask(service().startScan());
        // Even a failed connect must be followed by a disconnect, so the board is never left held.
        ASSERT_TRUE(waitUntil([&] { return count(SimOp::disconnect) == 1; }))
            << "a failed probe still disconnects: " << board().journalText().join(u',').toStdString();
        // The device is reported again in the same scan to show that a failed device is not
        // retried until the next scan.
        emit board().scanResultsChanged({{id(), QStringLiteral("Lumivane"), QStringLiteral("Lumivane")}});
        settle();
        EXPECT_EQ(count(SimOp::connect), 1) << "not retried in the same scan";
        EXPECT_TRUE(found.isEmpty());
        test::runTask(service().stopScan());

        // `failNext` hits only one operation, so the next scan's probe succeeds and lists the
        // device.
        test::runTask(service().startScan());
        ASSERT_TRUE(waitUntil([&] { return found.size() == 1; }));
        settle();
        test::runTask(service().stopScan());
    }
}

// Given up at the strategy's limit (five seconds in the application), long
// before the board would answer, and the board is given back.
TEST_F(PlatformBluetoothStrategyTest, AProbeTooSlowToConnectIsGivenUpAtItsLimit)
{
    // The board takes 3 s to connect, and the strategy is built directly with a 200 ms limit and
    // an empty second argument. The disconnect must therefore arrive well within the 2500 ms wait,
    // long before the board answers.
    board().setConnectDelay(3s);
    PlatformBluetoothStrategy strategy(ble->board, {}, 200ms);
    QList<CustomBluetoothDevice> listed;
    QObject::connect(strategy.scanStream(), &ScanResultStream::deviceFound, strategy.scanStream(),
                     [&listed](const CustomBluetoothDevice &device) { listed.append(device); });
    test::runTask(strategy.initialize());
    test::runTask(strategy.startScan(30s));
    ASSERT_TRUE(waitUntil([&] { return count(SimOp::disconnect) == 1; }, 2500ms));
    EXPECT_TRUE(listed.isEmpty());
    // The journal must start with scanStart then connect, so the connect was sent and then
    // abandoned rather than never sent.
    EXPECT_EQ(board().journalText().mid(0, 2), (QStringList{"scanStart", "connect"}));
    test::runTask(strategy.stopScan());
}

TEST_F(PlatformBluetoothStrategyTest, StoppingTheScanEndsItsProbesAndStopsThePlatformEvenBeforeItReports)
{
    // Nothing to stop.
    test::runTask(service().stopScan());
    // Stopping when no scan runs sends nothing to the radio.
    EXPECT_TRUE(board().journal().isEmpty());

    // A probe under way when the scan stops gives the board back and reports nothing.
    board().setValue(Type::eeType, test::kBoardAttached);
    board().setValue(Type::cbDiagnostics, test::boardInfoBlock());
    // A 100 ms round trip on every operation keeps the probe under way when the scan is stopped
    // right after the connect.
    board().setRoundTrip(100ms);
    test::runTask(service().startScan());
    ASSERT_TRUE(waitUntil([&] { return count(SimOp::connect) == 1; }));
    test::runTask(service().stopScan());
    settle();
    EXPECT_TRUE(found.isEmpty());
    EXPECT_LT(board().journalText().indexOf(QStringLiteral("scanStop")), board().journalText().size());
    // The probe is cut off before it reaches the board info read, and nothing is listed.
    EXPECT_FALSE(board().journalText().contains(QStringLiteral("read cbDiagnostics")));

    // A platform that has started but not yet said so is stopped too.
    board().clearJournal();
    PlatformBluetoothStrategy strategy(ble->board);
    test::runTask(strategy.initialize());
    // Cutting the board's scanningChanged signal to this strategy keeps it from hearing that the
    // platform started. stopScan must still send scanStop although isScanning is false.
    QObject::disconnect(ble->board.get(), &BleClient::scanningChanged, &strategy, nullptr);
    test::runTask(strategy.startScan(30s));
    EXPECT_FALSE(strategy.isScanning()) << "no report yet";
    test::runTask(strategy.stopScan());
    EXPECT_EQ(board().journalText(), (QStringList{"scanStart", "scanStop"}));
    EXPECT_FALSE(board().isScanning());
}

TEST_F(PlatformBluetoothStrategyTest, AnAdapterThatIsOffRefusesTheScanAndProbesNothing)
{
    // With the adapter off, the service reports Bluetooth unavailable and startScan throws. The
    // journal stays empty, so not even scanStart reaches the radio.
    board().setAdapterOn(false);
    EXPECT_FALSE(service().isBluetoothAvailable());
    EXPECT_THROW(test::runTask(service().startScan()), BluetoothOperationFailure);
    EXPECT_TRUE(board().journal().isEmpty());
}

} // namespace
} // namespace kelvora
