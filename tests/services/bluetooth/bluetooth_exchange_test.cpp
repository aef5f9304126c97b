/*
 * Checks BluetoothExchange, which BluetoothService::openExchange returns: an exchange holds one
 * device's connection for a run of operations. It connects and discovers when opened, and
 * disconnects when closed, when its owner fails, or when it is dropped. While one exchange is
 * open, the next exchange or single operation on that device waits for it to end. An exchange
 * opened on the caller's own connection leaves that connection open. Characteristic properties are
 * checked before any request reaches the board.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/async_queue.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::AckMode;
using test::SimFault;
using test::SimOp;
using Type = BluetoothCharacteristicType;

// The ways an owner's exchange can end.
enum class Ending {
    closed,         // the owner closes it
    ownerFails,     // a failure is thrown through the owner
    openingFails,   // service discovery is refused
    acknowledgment, // an acknowledgement never comes, and its time-out goes through the owner
};

// One one-byte write, which shows up as "write eeWrite 1" in the journal.
QCoro::Task<> sendOne(BleUtils::Send send)
{
    co_await send(QByteArray(1, '\x07'));
}

// Opens an exchange, reads eeType, then ends the way the test chose. In the openingFails case,
// openExchange itself throws, so neither the read nor the switch is reached.
QCoro::Task<> ownExchange(std::shared_ptr<BluetoothService> service, QString deviceId, Ending ending)
{
    BluetoothExchange exchange = co_await service->openExchange(deviceId);
    co_await exchange.readCharacteristic(Type::eeType);
    switch (ending) {
    case Ending::closed:
        co_await exchange.close();
        break;
    case Ending::ownerFails:
        throw std::runtime_error("the owner gave up");
    case Ending::openingFails:
        break;
    case Ending::acknowledgment: {
        const BleUtils::Operation operation = sendOne;
        // With the acknowledgement lost, the 50 ms wait fails and the time-out leaves through the
        // owner.
        co_await exchange.writeNotifySemaphore(operation, Type::eeWrite, 50ms);
        break;
    }
    }
}

class BluetoothExchangeTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // No connection is opened here; each exchange must connect and disconnect on its own.
        ble = std::make_unique<test::SimulatedBluetooth>();
    }
    void TearDown() override
    {
        ble.reset();
        KelvoraTest::TearDown();
    }

    test::SimulatedBoard &board() { return *ble->board; }
    QString id() const { return ble->deviceId(); }

    std::unique_ptr<test::SimulatedBluetooth> ble;
};

TEST_F(BluetoothExchangeTest, AnExchangeGivesItsConnectionBackOnEveryPath)
{
    struct Case {
        const char *name;
        Ending ending;
        QStringList journal;
    };
    const Case cases[] = {
        {"closed", Ending::closed, {"connect", "discover", "read eeType", "disconnect"}},
        {"owner fails", Ending::ownerFails, {"connect", "discover", "read eeType", "disconnect"}},
        {"opening fails", Ending::openingFails, {"connect", "discover", "disconnect"}},
        {"acknowledgement times out",
         Ending::acknowledgment,
         {"connect", "discover", "read eeType", "notifyOn eeWrite", "write eeWrite 1", "notifyOff eeWrite",
          "disconnect"}},
    };
    board().setRoundTrip(2ms);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board().clearJournal();
        // A refused discovery is a client fault, so it is not retried and openExchange fails at
        // once.
        if (c.ending == Ending::openingFails)
            board().failNext(SimOp::discover, SimFault::client("Discovery refused"));
        if (c.ending == Ending::acknowledgment)
            board().queueAckModes(AckMode::lost);
        auto run = ownExchange(ble->service, id(), c.ending);
        if (c.ending == Ending::closed)
            EXPECT_NO_THROW(test::runTask(std::move(run)));
        else
            EXPECT_ANY_THROW(test::runTask(std::move(run)));
        // Waits for pending board steps such as the unsubscribe or disconnect to reach the journal
        // before the comparison.
        ASSERT_TRUE(test::waitUntil([this] { return !board().isBusy(); }));
        EXPECT_EQ(board().journalText(), c.journal);
        EXPECT_FALSE(board().isConnected());
        // Notifications are also off in the acknowledgement case, where the owner never closed the
        // exchange itself.
        EXPECT_FALSE(board().isNotifying(Type::eeWrite));
    }
}

TEST_F(BluetoothExchangeTest, TheNextExchangeOrSingleOperationWaitsForTheOpenOne)
{
    board().setRoundTrip(2ms);
    board().setValue(Type::cbParameters, QByteArray("params"));
    BluetoothExchange first = test::runTask(ble->service->openExchange(id()));
    // Both the second exchange and the single read are created while the first exchange is still
    // open.
    auto second = ble->service->openExchange(id());
    auto single = ble->service->readCharacteristic(id(), Type::cbParameters);
    test::runTask(first.writeCharacteristic(Type::eeToggleLock, QByteArray(1, 1)));
    // Neither can finish while the first exchange still holds the device.
    EXPECT_FALSE(second.isReady());
    EXPECT_FALSE(single.isReady());
    EXPECT_TRUE(board().isConnected());

    // Dropped without close(): the next one still starts on a closed link.
    {
        // Destroying the moved-to exchange without close() still disconnects, which is the first
        // "disconnect" in the journal below.
        const BluetoothExchange dropped = std::move(first);
    }
    BluetoothExchange next = test::runTask(std::move(second));
    EXPECT_EQ(test::runTask(next.readCharacteristic(Type::cbParameters)), QByteArray("params"));
    // The single read still waits, now behind the second exchange.
    EXPECT_FALSE(single.isReady());
    test::runTask(next.close());
    EXPECT_FALSE(next.isOpen());
    // The single read then runs on its own connection, so the journal shows three connect/discover
    // pairs.
    EXPECT_EQ(test::runTask(std::move(single)), QByteArray("params"));

    const QStringList open{"connect", "discover"};
    const QStringList journal = open + QStringList{"write eeToggleLock 1", "disconnect"} + open +
                                QStringList{"read cbParameters", "disconnect"} + open +
                                QStringList{"read cbParameters", "disconnect"};
    EXPECT_EQ(board().journalText(), journal);
    EXPECT_FALSE(board().isConnected());
}

TEST_F(BluetoothExchangeTest, AnExchangeOnTheCallersConnectionLeavesItOpen)
{
    test::runTask(ble->service->connect(id()));
    test::runTask(ble->service->discoverServices(id()));
    board().clearJournal();
    // The true argument puts the exchange on the caller's open connection, so the journal holds
    // only the write, with no connect or disconnect.
    BluetoothExchange exchange = test::runTask(ble->service->openExchange(id(), true));
    test::runTask(exchange.writeCharacteristic(Type::eeToggleLock, QByteArray(1, 0)));
    test::runTask(exchange.close());
    EXPECT_TRUE(board().isConnected());
    EXPECT_EQ(board().journalText(), QStringList{"write eeToggleLock 1"});

    // A closed exchange refuses further requests, and closing again does nothing.
    EXPECT_THROW(test::runTask(exchange.readCharacteristic(Type::eeType)), std::logic_error);
    EXPECT_NO_THROW(test::runTask(exchange.close()));
    // The caller still owns the link and closes it here.
    test::runTask(ble->service->disconnect(id()));
    EXPECT_FALSE(board().isConnected());
}

TEST_F(BluetoothExchangeTest, ExchangeOperationsCheckTheCharacteristicsProperties)
{
    BluetoothExchange exchange = test::runTask(ble->service->openExchange(id()));
    // Clears the exchange's connect and discover so the empty-journal check only covers the three
    // refused calls.
    board().clearJournal();
    EXPECT_THROW(test::runTask(exchange.readCharacteristic(Type::fwStart)), BluetoothOperationFailure);
    EXPECT_THROW(test::runTask(exchange.writeCharacteristic(Type::rcTransmission, QByteArray(1, 1))),
                 BluetoothOperationFailure);
    EXPECT_THROW(test::runTask(exchange.subscribeToNotifications(Type::cbParameters)), BluetoothOperationFailure);
    // All three refusals happened before anything reached the board.
    EXPECT_TRUE(board().journal().isEmpty());
    test::runTask(exchange.close());
}

} // namespace
} // namespace kelvora
