/*
 * Tests the Bluetooth discovery state holder over the simulated board, with a ManualClock deciding
 * when a listing ends. The listing ends ten seconds after the last newly listed device. SetUp
 * stores a board model and gives the board an attached eeprom value and a diagnostics block, so
 * the holder's real probe names the model. Tests push more devices and errors straight into the
 * service's ScanResultStream, then advance the clock to check when success arrives. history counts
 * how often each status was emitted.
 */
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/network/api_client.h"
#include "features/control_boards_discovery/bloc/bluetooth_discovery_bloc.h"
#include "repositories/bluetooth_repository/scan_result_stream.h"
#include "services/bluetooth_service.h"
#include "support/board_lookup_support.h"
#include "support/manual_clock.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using Status = BluetoothDiscoveryStatus;
using Type = BluetoothCharacteristicType;

// Devices pushed into the stream carry just an id and a name built from it, e.g. "B" gives "Board
// B".
CustomBluetoothDevice device(const QString &id)
{
    CustomBluetoothDevice d;
    d.id = id;
    d.name = QStringLiteral("Board ") + id;
    return d;
}

// Order is kept so the listing order itself can be compared.
QStringList idsOf(const QList<CustomBluetoothDevice> &devices)
{
    QStringList ids;
    for (const CustomBluetoothDevice &d : devices)
        ids.append(d.id);
    return ids;
}

// The discovery state holder over the simulated board, with a clock the
// test moves: the list's idle end is 10 seconds of that clock.
class BluetoothDiscoveryBlocTest : public test::KelvoraTest {
protected:
    // The model must be stored before SimulatedBluetooth is built with the lookup, so probing the
    // board resolves a model.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        models = std::make_shared<ControlBoardModelService>(
            std::make_shared<AppDatabase>(tempPath(QStringLiteral("discovery.sqlite"))), std::make_shared<ApiClient>());
        test::storeProbedBoardModel(*models);
        ble = std::make_unique<test::SimulatedBluetooth>(test::modelLookup(models));
        ble->board->setValue(Type::eeType, test::kBoardAttached);
        ble->board->setValue(Type::cbDiagnostics, test::boardInfoBlock());
        // One clock per test is handed to every holder made from it.
        clock = std::make_shared<test::ManualClock>();
    }
    void TearDown() override
    {
        bloc.reset();
        EXPECT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
        ble.reset();
        models.reset();
        KelvoraTest::TearDown();
    }

    // Replaces any earlier holder, and appends each emitted status to history for as long as this
    // holder lives.
    BluetoothDiscoveryBloc &make()
    {
        bloc = std::make_unique<BluetoothDiscoveryBloc>(ble->service, clock);
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, bloc.get(),
                         [this] { history.append(bloc->state().status); });
        return *bloc;
    }
    // Pushing devices or errors here reaches the holder as if the platform scan reported them.
    ScanResultStream &stream() { return *ble->service->scanResultStream(); }
    bool scanning() const { return bloc->state().status == Status::scanning; }

    std::shared_ptr<ControlBoardModelService> models;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::ManualClock> clock;
    std::unique_ptr<BluetoothDiscoveryBloc> bloc;
    QList<Status> history;
};

TEST_F(BluetoothDiscoveryBlocTest, ListsEachBoardOnceAndEndsTenSecondsAfterTheLastOne)
{
    make().add(BluetoothDiscoverySubmitted{});
    // The simulated board is probed for real.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().devices.size() == 1; }));
    EXPECT_EQ(bloc->state().devices.first().boardModel->name, QStringLiteral("Gate 2"));

    // Worked timeline: the board is listed at 0 s and B at 6 s. The repeated B and the board's own
    // id re-reported add nothing, leaving two entries.
    clock->advance(6s);
    stream().add(device(QStringLiteral("B")));
    stream().add(device(QStringLiteral("B")));
    stream().add(device(ble->deviceId()));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().devices.size() == 2; }));
    clock->advance(9s); // 15 s after the start, 9 after the last board
    EXPECT_TRUE(scanning());
    // This is 10 s after B, the last new device, so the listing ends with exactly one success.
    clock->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::success; }));
    // The board found first keeps first place, ahead of B.
    EXPECT_EQ(idsOf(bloc->state().devices), (QStringList{ble->deviceId(), QStringLiteral("B")}));
    EXPECT_EQ(history.count(Status::success), 1);

    // Closing stops the platform's scan.
    EXPECT_TRUE(ble->board->isScanning());
    // Closing the holder must end the platform scan, not just stop listing.
    bloc->close();
    ASSERT_TRUE(waitUntil([&] { return !ble->board->isScanning(); }));
}

TEST_F(BluetoothDiscoveryBlocTest, AScanThatFindsNothingEndsEmptyAfterTenSeconds)
{
    // With the board advertising under another name, the scan runs but lists nothing.
    ble->board->setAdvertisedName(QStringLiteral("Headset"));
    make().add(BluetoothDiscoverySubmitted{});
    ASSERT_TRUE(waitUntil([&] { return ble->board->isScanning(); }));
    // Boundary check: at 9999 ms the scan is still running, and 1 ms more reaches the 10 s end.
    clock->advance(9999ms);
    EXPECT_TRUE(scanning());
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::success; }));
    EXPECT_TRUE(bloc->state().devices.isEmpty());
}

TEST_F(BluetoothDiscoveryBlocTest, AStreamErrorShowsAsAFailureWhileTheScanGoesOnToItsEnd)
{
    ble->board->setAdvertisedName(QStringLiteral("Headset"));
    make().add(BluetoothDiscoverySubmitted{});
    ASSERT_TRUE(waitUntil([&] { return ble->board->isScanning(); }));
    // A stream error becomes a failure keyed failures.unknown that carries the error text, while
    // the scan keeps listing.
    stream().addError(QStringLiteral("Scan interrupted by the radio"));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::failure; }));
    ASSERT_TRUE(bloc->state().exception);
    EXPECT_EQ(bloc->state().exception->translationKey(), QStringLiteral("failures.unknown"));
    EXPECT_EQ(bloc->state().exception->message(), QStringLiteral("Scan interrupted by the radio"));

    // A device still arrives after the error, and its arrival restarts the ten-second count.
    stream().add(device(QStringLiteral("C")));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().devices.size() == 1; }));
    EXPECT_EQ(bloc->state().status, Status::failure) << "the failure stays until the end";
    clock->advance(10s);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::success; }));
    EXPECT_TRUE(bloc->state().exception) << "kept, as every later copy keeps it";
}

TEST_F(BluetoothDiscoveryBlocTest, ASecondRequestEndsTheFirstListingInsteadOfRunningTwo)
{
    ble->board->setAdvertisedName(QStringLiteral("Headset"));
    make().add(BluetoothDiscoverySubmitted{});
    ASSERT_TRUE(waitUntil([&] { return ble->board->isScanning(); }));
    // Timeline: the first scan starts at 0 s and the second request comes at 5 s, which starts the
    // platform scan a second time.
    clock->advance(5s);
    bloc->add(BluetoothDiscoverySubmitted{});
    ASSERT_TRUE(waitUntil([&] { return ble->board->journalText().count(QStringLiteral("scanStart")) == 2; }));

    // The first listing would have ended now; only the second one's end counts.
    clock->advance(5s);
    EXPECT_TRUE(scanning());
    // D arrives at 10 s, so the end moves to 20 s, and the success count proves only one listing
    // finished.
    stream().add(device(QStringLiteral("D")));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().devices.size() == 1; }));
    clock->advance(10s);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::success; }));
    EXPECT_EQ(history.count(Status::success), 1);
    EXPECT_EQ(bloc->state().devices.size(), 1) << "one listing took the board";
}

TEST_F(BluetoothDiscoveryBlocTest, AnAdapterThatIsOffFailsAsBluetoothNotAvailableWithoutScanning)
{
    // With the adapter off, the request fails as failures.bluetooth_not_available and no scanStart
    // reaches the journal.
    ble->board->setAdapterOn(false);
    make().add(BluetoothDiscoverySubmitted{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::failure; }));
    ASSERT_TRUE(bloc->state().exception);
    EXPECT_EQ(bloc->state().exception->translationKey(), QStringLiteral("failures.bluetooth_not_available"));
    EXPECT_FALSE(ble->board->journalText().contains(QStringLiteral("scanStart")));
}

} // namespace
} // namespace kelvora
