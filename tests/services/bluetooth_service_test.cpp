/*
 * Checks BluetoothService against a simulated board. A single operation connects, discovers, acts
 * and disconnects, retrying link faults with growing pauses and passing client faults straight
 * through. Operations flagged to use the caller's connection leave it open. Property checks refuse
 * an operation before any connection is made, and writes go out in pieces. Other cases cover an
 * adapter that is off, scanning, subscriptions that keep their connection until unsubscribed, and
 * callers on one device that are served one after another. The same exchange cases as in the
 * exchange tests are also run here.
 */
#include <gtest/gtest.h>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "repositories/bluetooth_repository/strategies/platform_bluetooth_strategy.h"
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

class BluetoothServiceTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ble = std::make_unique<test::SimulatedBluetooth>();
    }
    void TearDown() override
    {
        ble.reset();
        KelvoraTest::TearDown();
    }

    BluetoothService &service() { return *ble->service; }
    test::SimulatedBoard &board() { return *ble->board; }
    QString id() const { return ble->deviceId(); }

    // Runs the task and returns the message of the BluetoothOperationFailure it throws. It returns
    // a marker string if the task completes; any other exception type propagates out of the test.
    template <class T> QString failureOf(QCoro::Task<T> task)
    {
        try {
            test::runTask(std::move(task));
        } catch (const BluetoothOperationFailure &failure) {
            return failure.message();
        }
        return QStringLiteral("<no BluetoothOperationFailure>");
    }

    std::unique_ptr<test::SimulatedBluetooth> ble;
};

enum class Op { read, write, subscribe, unsubscribe };

// Pairs a characteristic with an operation it lacks and the exact refusal text expected.
struct PropertyCase {
    Type type;
    Op op;
    const char *message;
};

TEST_F(BluetoothServiceTest, RefusesAnOperationTheCharacteristicDoesNotSupportBeforeConnecting)
{
    // Each expected message names the operation, the characteristic's identifier and the
    // properties it does support.
    const PropertyCase cases[] = {
        {Type::fwStart, Op::read,
         "Cannot perform read operation: characteristic 33cfdad8-5db3-4ef5-aaf9-2a6ab0d4a1b9 does not support read "
         "property. Supported properties: write, notify"},
        {Type::cbParameters, Op::unsubscribe,
         "Cannot perform unsubscribe from notifications operation: characteristic "
         "beb5483e-36e1-4688-b7f5-ea07361b26a8 does not support notify property. Supported properties: read, write"},
        {Type::cbDiagnostics, Op::subscribe,
         "Cannot perform notify operation: characteristic 92b98272-aa69-4a1c-8f82-728f13e0ee0e does not support "
         "notify property. Supported properties: read, write"},
        {Type::rcTransmission, Op::write,
         "Cannot perform write operation: characteristic 6f7b55ac-7c0d-4c18-93a6-a355baddd01a does not support write "
         "property. Supported properties: read, notify"},
        {Type::eeRead, Op::read,
         "Cannot perform read operation: characteristic d8e706a7-9a72-4249-b4a3-ab8e888b67d6 does not support read "
         "property. Supported properties: write, notify"},
    };
    for (const PropertyCase &c : cases) {
        QString message;
        switch (c.op) {
        case Op::read:
            message = failureOf(service().readCharacteristic(id(), c.type));
            break;
        case Op::write:
            message = failureOf(service().writeCharacteristic(id(), c.type, QByteArray(1, 1)));
            break;
        case Op::subscribe:
            message = failureOf(service().subscribeToNotifications(id(), c.type));
            break;
        case Op::unsubscribe:
            message = failureOf(service().unsubscribeFromNotifications(id(), c.type));
            break;
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    // An empty journal shows that every refusal came before any connect.
    EXPECT_TRUE(board().journal().isEmpty());
}

TEST_F(BluetoothServiceTest, SingleOperationsConnectDiscoverOperateAndDisconnect)
{
    board().setValue(Type::cbParameters, QByteArray::fromHex("0a0b0c"));
    EXPECT_EQ(test::runTask(service().readCharacteristic(id(), Type::cbParameters)), QByteArray::fromHex("0a0b0c"));
    // The six-byte password is logged as "write cbPassword 6".
    test::runTask(service().writeCharacteristic(id(), Type::cbPassword, QByteArray("123456")));
    EXPECT_EQ(board().value(Type::cbPassword), QByteArray("123456"));

    // Each single operation has its own connect … disconnect, and the second does not reuse the
    // first's link.
    EXPECT_EQ(board().journalText(), (QStringList{"connect", "discover", "read cbParameters", "disconnect", "connect",
                                                  "discover", "write cbPassword 6", "disconnect"}));
    EXPECT_FALSE(board().isConnected());
}

TEST_F(BluetoothServiceTest, ASingleOperationDisconnectsAlsoWhenItFails)
{
    struct Case {
        const char *name;
        SimOp failing;
        SimFault fault;
        int times;
        QStringList journal;
        const char *message;
        std::vector<std::chrono::milliseconds> waits;
    };
    // A refused write is a client fault: one attempt, no pause, then a disconnect. Three link
    // time-outs on connect use up the attempts, with 500 and 1000 ms pauses between them. One lost
    // link is retried once after 500 ms with a fresh connect and discover.
    const Case cases[] = {
        {"refused write",
         SimOp::write,
         SimFault::client("Write not permitted"),
         1,
         {"connect", "discover", "write cbParameters 2", "disconnect"},
         "Write not permitted",
         {}},
        {"connection never comes",
         SimOp::connect,
         SimFault::link("Connection timeout after 5000 ms"),
         3,
         {"connect", "connect", "connect", "disconnect"},
         "Connection timeout after 5000 ms",
         {500ms, 1000ms}},
        {"link lost once, then fine",
         SimOp::write,
         SimFault::link("Device disconnected"),
         1,
         {"connect", "discover", "write cbParameters 2", "connect", "discover", "write cbParameters 2", "disconnect"},
         nullptr,
         {500ms}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board().clearJournal();
        // The simulator records each retry pause in waits, so it is cleared for every case.
        ble->waits.clear();
        board().failNext(c.failing, c.fault, c.times);
        auto write = service().writeCharacteristic(id(), Type::cbParameters, QByteArray::fromHex("0102"));
        // A null message marks a case that is expected to succeed after its retry.
        if (c.message) {
            EXPECT_EQ(failureOf(std::move(write)), QString::fromUtf8(c.message));
        } else {
            EXPECT_NO_THROW(test::runTask(std::move(write)));
        }
        EXPECT_EQ(board().journalText(), c.journal);
        EXPECT_EQ(ble->waits, c.waits);
        // The link is closed on every path, including the failing ones.
        EXPECT_FALSE(board().isConnected());
    }
}

TEST_F(BluetoothServiceTest, AConnectionThatDoesNotComeInTimeFailsAsATimeoutAndIsRetried)
{
    BleTiming::setTimeScale(0.01); // the five-second connect time-out becomes 50 ms
    // A 200 ms connect delay is longer than the scaled 50 ms connect time-out.
    board().setConnectDelay(200ms);
    // The message reports the scaled time-out, not the unscaled five seconds.
    EXPECT_EQ(failureOf(service().readCharacteristic(id(), Type::cbDiagnostics)), "Connection timeout after 50 ms");
    EXPECT_EQ(board().journalText(), (QStringList{"connect", "connect", "connect", "disconnect"}));
    // The recorded pauses stay at 500 and 1000 ms even under the 0.01 time scale.
    EXPECT_EQ(ble->waits, (std::vector<std::chrono::milliseconds>{500ms, 1000ms}));

    board().setConnectDelay(20ms);
    // A 20 ms connect delay fits inside 50 ms, so the same read now succeeds.
    EXPECT_NO_THROW(test::runTask(service().readCharacteristic(id(), Type::cbDiagnostics)));
}

TEST_F(BluetoothServiceTest, OperationsOnAnOpenConnectionLeaveItOpen)
{
    test::runTask(service().connect(id()));
    test::runTask(service().discoverServices(id()));
    // The trailing true asks the operation to use the open connection, so it neither connects nor
    // disconnects.
    test::runTask(service().readCharacteristic(id(), Type::eeType, true));
    test::runTask(service().writeCharacteristic(id(), Type::eeToggleLock, QByteArray(1, 1), true));
    EXPECT_TRUE(board().isConnected());
    test::runTask(service().disconnect(id()));

    EXPECT_EQ(board().journalText(),
              (QStringList{"connect", "discover", "read eeType", "write eeToggleLock 1", "disconnect"}));
    EXPECT_FALSE(board().isConnected());
}

// A caller that connected and then failed before its disconnect leaves the
// link open; that must not keep the board connected for good.
TEST_F(BluetoothServiceTest, AConnectionLeftOpenIsClosedByTheNextSingleOperationOrCompleteExchange)
{
    struct Case {
        const char *name;
        int connects;
        int disconnects;
    };
    // A link can be left open after a connect with no disconnect, or after two connects with only
    // one disconnect.
    const Case leaks[] = {{"connected without a disconnect", 1, 0}, {"two connects, one disconnect", 2, 1}};
    for (const Case &c : leaks) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.connects; ++i) {
            test::runTask(service().connect(id()));
            test::runTask(service().discoverServices(id()));
        }
        for (int i = 0; i < c.disconnects; ++i)
            test::runTask(service().disconnect(id()));

        board().clearJournal();
        // The single read closes the leftover link at its end, whatever connects came before it.
        test::runTask(service().readCharacteristic(id(), Type::cbDiagnostics));
        EXPECT_FALSE(board().isConnected()) << "after a single read";

        test::runTask(service().connect(id()));
        test::runTask(service().discoverServices(id()));
        test::runTask(service().readCharacteristic(id(), Type::eeType, true));
        test::runTask(service().disconnect(id()));
        EXPECT_FALSE(board().isConnected()) << "after a complete exchange";
        // The caller's own sequence still ends with an actual disconnect on the board.
        EXPECT_EQ(board().journalText().last(), "disconnect");
    }
}

TEST_F(BluetoothServiceTest, AFailedDisconnectReachesTheCallerInPlaceOfTheResult)
{
    board().failNext(SimOp::disconnect, SimFault::link("Disconnect timeout"));
    // The read itself succeeds, but a link fault on its closing disconnect replaces the result
    // with a BleException.
    EXPECT_THROW(test::runTask(service().readCharacteristic(id(), Type::cbDiagnostics)), BleException);

    board().failNext(SimOp::disconnect, SimFault::client("Busy"));
    // A client fault on an explicit disconnect comes out as a BluetoothOperationFailure carrying
    // the board's message.
    EXPECT_EQ(failureOf(service().disconnect(id())), "Busy");
}

TEST_F(BluetoothServiceTest, WritesGoOutInPiecesOfAtMost254Bytes)
{
    struct Case {
        int size;
        QStringList writes;
    };
    // 600 bytes give 254 + 254 + 92; 255 gives 254 + 1; 254 fits in one piece; an empty value is
    // never written.
    const Case cases[] = {
        {600, {"write fwName 254", "write fwName 254", "write fwName 92"}},
        {254, {"write fwName 254"}},
        {255, {"write fwName 254", "write fwName 1"}},
        {0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray bytes(c.size, '\0');
        for (int i = 0; i < c.size; ++i)
            bytes[i] = static_cast<char>(i % 251);
        QByteArray received;
        // The handler joins the pieces in arrival order and returns no notifications.
        board().onWrite(Type::fwName, [&received](const QByteArray &piece) {
            received += piece;
            return QList<QByteArray>{};
        });
        board().clearJournal();
        test::runTask(service().writeCharacteristic(id(), Type::fwName, bytes));
        // Keeps only the write entries, leaving out connect, discover and disconnect.
        QStringList writes = board().journalText().filter(QStringLiteral("write"));
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(received, bytes);
    }
}

TEST_F(BluetoothServiceTest, AnOffAdapterFailsEveryOperationAsABluetoothOperationFailure)
{
    board().setAdapterOn(false);
    EXPECT_FALSE(service().isBluetoothAvailable());
    const QString notAvailable = QStringLiteral("Exception: failures.bluetooth_not_available");
    EXPECT_EQ(failureOf(service().readCharacteristic(id(), Type::cbParameters)),
              "Operation \"read_characteristic\" failed after 3 attempts: " + notAvailable);
    EXPECT_EQ(failureOf(service().startScan()), "Operation \"start_scan\" failed after 3 attempts: " + notAvailable);
    EXPECT_EQ(failureOf(service().connect(id())), "Operation \"connect\" failed after 3 attempts: " + notAvailable);
    EXPECT_TRUE(ble->waits.empty());
    EXPECT_FALSE(board().journalText().contains("connect"));

    board().setAdapterOn(true);
    EXPECT_TRUE(service().isBluetoothAvailable());
    // Once the adapter is on, the same read goes through.
    EXPECT_NO_THROW(test::runTask(service().readCharacteristic(id(), Type::cbParameters)));
}

TEST_F(BluetoothServiceTest, AdapterStateIsUnknownAndFalseUntilFirstReported)
{
    // The strategy is built directly over the board, without the service in between.
    PlatformBluetoothStrategy strategy(ble->board);
    // Before initialize() reports the adapter's state, it counts as unavailable.
    EXPECT_FALSE(strategy.isAvailable());
    test::runTask(strategy.initialize());
    EXPECT_TRUE(strategy.isAvailable());
}

TEST_F(BluetoothServiceTest, ScanRunsForThirtySecondsAndStopsOnlyWhileRunning)
{
    test::runTask(service().stopScan());
    // stopScan does nothing when no scan is running, so the journal stays empty.
    EXPECT_TRUE(board().journal().isEmpty()); // nothing to stop
    test::runTask(service().startScan());
    EXPECT_TRUE(board().isScanning());
    test::runTask(service().stopScan());
    EXPECT_FALSE(board().isScanning());
    EXPECT_EQ(board().journalText(), (QStringList{"scanStart", "scanStop"}));
}

TEST_F(BluetoothServiceTest, SubscriptionsHoldTheirConnectionUntilUnsubscribed)
{
    // Without the flag, subscribing opens its own connection and keeps it while the stream is in
    // use.
    ByteStreamPtr frames = test::runTask(service().subscribeToNotifications(id(), Type::rcTransmission));
    QList<QByteArray> received;
    ByteStreamSubscription listening(frames, [&received](const QByteArray &frame) { received.append(frame); });
    // Waits for notifications to be on so the frame sent next is not lost.
    ASSERT_TRUE(test::waitUntil([&] { return board().isNotifying(Type::rcTransmission); }));
    board().notify(Type::rcTransmission, QByteArray::fromHex("112233"));
    ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first(), QByteArray::fromHex("112233"));
    EXPECT_TRUE(board().isConnected());

    // Unsubscribing fails here, and still closes the connection the subscription opened.
    board().failNext(SimOp::notifyOff, SimFault::client("Descriptor write refused"));
    EXPECT_EQ(failureOf(service().unsubscribeFromNotifications(id(), Type::rcTransmission)),
              "Descriptor write refused");
    // The failed notifyOff is still followed by a disconnect.
    EXPECT_EQ(board().journalText(), (QStringList{"connect", "discover", "notifyOn rcTransmission",
                                                  "notifyOff rcTransmission", "disconnect"}));
    EXPECT_FALSE(board().isConnected());
    // The frame stream is closed along with the connection.
    EXPECT_TRUE(frames->isClosed());
}

TEST_F(BluetoothServiceTest, ASubscriptionThatFailsAfterConnectingLeavesTheDeviceConnected)
{
    // No discovery: the characteristic cannot be found on the connection.
    board().failNext(SimOp::discover, SimFault::client("Discovery refused"));
    EXPECT_EQ(failureOf(service().subscribeToNotifications(id(), Type::eeType)), "Discovery refused");
    // The failure comes after connecting, and that connection is not closed here.
    EXPECT_TRUE(board().isConnected());
    EXPECT_EQ(board().journalText(), (QStringList{"connect", "discover"}));
}

TEST_F(BluetoothServiceTest, SubscriptionsCancelledOnDisconnectStopAtTheDisconnect)
{
    test::runTask(service().connect(id()));
    test::runTask(service().discoverServices(id()));
    // Subscribes on the caller's open connection.
    ByteStreamPtr frames = test::runTask(service().subscribeToNotifications(id(), Type::rcTransmission, true));
    auto listening = std::make_shared<ByteStreamSubscription>(frames, [](const QByteArray &) {});
    // Links the subscription to this device's disconnect.
    test::runTask(service().cancelSubscriptionWhenDisconnected(id(), listening));
    board().dropLink();
    // The dropped link cancels the subscription.
    EXPECT_TRUE(listening->isCancelled());
}

// Two callers on one device must never cut each other's connection.
TEST_F(BluetoothServiceTest, ConcurrentOperationsOnOneDeviceKeepEachOthersConnection)
{
    board().setRoundTrip(3ms);
    board().setValue(Type::cbParameters, QByteArray("first"));
    board().setValue(Type::cbParametersM2, QByteArray("second"));

    // Two single operations at once: both complete, one after the other.
    auto first = service().readCharacteristic(id(), Type::cbParameters);
    auto second = service().readCharacteristic(id(), Type::cbParametersM2);
    EXPECT_EQ(test::runTask(std::move(first)), QByteArray("first"));
    EXPECT_EQ(test::runTask(std::move(second)), QByteArray("second"));
    // The second read's connect comes only after the first read's disconnect, so neither cuts the
    // other's link.
    EXPECT_EQ(board().journalText(), (QStringList{"connect", "discover", "read cbParameters", "disconnect", "connect",
                                                  "discover", "read cbParametersM2", "disconnect"}));

    // A single operation asked for in the middle of an exchange waits for it
    // to close, then connects on its own.
    board().clearJournal();
    BluetoothExchange exchange = test::runTask(service().openExchange(id()));
    // Started while the exchange is open, so it must wait until the exchange closes.
    auto single = service().readCharacteristic(id(), Type::cbParameters);
    test::runTask(exchange.writeCharacteristic(Type::eeToggleLock, QByteArray(1, 1)));
    EXPECT_TRUE(board().isConnected());
    // eeType has no value set on the board, so the read returns an empty array.
    EXPECT_EQ(test::runTask(exchange.readCharacteristic(Type::eeType)), QByteArray());
    EXPECT_FALSE(single.isReady());
    test::runTask(exchange.close());
    // The waiting read only finishes after close, on a connection of its own.
    EXPECT_EQ(test::runTask(std::move(single)), QByteArray("first"));
    EXPECT_EQ(board().journalText(),
              (QStringList{"connect", "discover", "write eeToggleLock 1", "read eeType", "disconnect", "connect",
                           "discover", "read cbParameters", "disconnect"}));
    EXPECT_FALSE(board().isConnected());
}

TEST_F(BluetoothServiceTest, AnUnsubscribeStartedWithoutWaitingDoesNotCutTheNextExchange)
{
    board().setRoundTrip(2ms);
    test::runTask(service().connect(id()));
    test::runTask(service().discoverServices(id()));
    // Subscribes on the open connection that the caller owns.
    test::runTask(service().subscribeToNotifications(id(), Type::rcSubstitution, true));
    // The linking flow ends by unsubscribing without waiting...
    auto closing = service().unsubscribeFromNotifications(id(), Type::rcSubstitution);
    // ...while the user already starts the next exchange.
    test::runTask(service().connect(id()));
    test::runTask(service().discoverServices(id()));
    // The unsubscribe finishes only after the caller has connected again.
    test::runTask(std::move(closing));
    // Finishing the unsubscribe does not disconnect the link the caller just opened.
    EXPECT_TRUE(board().isConnected());
    // A write that uses the caller's connection still works on that link.
    EXPECT_NO_THROW(test::runTask(service().writeCharacteristic(id(), Type::eeToggleLock, QByteArray(1, 0), true)));
    test::runTask(service().disconnect(id()));
    EXPECT_FALSE(board().isConnected());
}

// The ways an owner's exchange can end.
enum class Ending {
    closed,          // the owner closes it
    ownerFails,      // a failure is thrown through the owner
    openingFails,    // service discovery is refused
    acknowledgement, // an acknowledgement never comes, and its time-out goes through the owner
};

// One one-byte write, which shows up as "write eeWrite 1" in the journal.
QCoro::Task<> sendOne(BleUtils::Send send)
{
    co_await send(QByteArray(1, '\x07'));
}

// Opens an exchange, reads eeType, then ends the way the test chose.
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
    case Ending::openingFails: // opening threw already
        break;
    case Ending::acknowledgement: {
        const BleUtils::Operation operation = sendOne;
        // The acknowledgement is lost, so the 50 ms wait throws through the owner.
        co_await exchange.writeNotifySemaphore(operation, Type::eeWrite, 50ms);
        break;
    }
    }
}

TEST_F(BluetoothServiceTest, AnExchangeGivesItsConnectionBackOnEveryPath)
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
         Ending::acknowledgement,
         {"connect", "discover", "read eeType", "notifyOn eeWrite", "write eeWrite 1", "notifyOff eeWrite",
          "disconnect"}},
    };
    board().setRoundTrip(2ms);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board().clearJournal();
        if (c.ending == Ending::openingFails)
            board().failNext(SimOp::discover, SimFault::client("Discovery refused"));
        if (c.ending == Ending::acknowledgement)
            board().queueAckModes(AckMode::lost);
        auto run = ownExchange(ble->service, id(), c.ending);
        if (c.ending == Ending::closed) {
            EXPECT_NO_THROW(test::runTask(std::move(run)));
        } else {
            EXPECT_ANY_THROW(test::runTask(std::move(run)));
        }
        // Waits until pending unsubscribe and disconnect steps have reached the journal.
        ASSERT_TRUE(test::waitUntil([this] { return !board().isBusy(); }));
        EXPECT_EQ(board().journalText(), c.journal);
        EXPECT_FALSE(board().isConnected());
        EXPECT_FALSE(board().isNotifying(Type::eeWrite));
    }
}

TEST_F(BluetoothServiceTest, TheNextExchangeOrSingleOperationWaitsForTheOpenOne)
{
    board().setRoundTrip(2ms);
    board().setValue(Type::cbParameters, QByteArray("params"));
    BluetoothExchange first = test::runTask(service().openExchange(id()));
    // The second exchange and the single read are both queued behind the open first exchange.
    auto second = service().openExchange(id());
    auto single = service().readCharacteristic(id(), Type::cbParameters);
    test::runTask(first.writeCharacteristic(Type::eeToggleLock, QByteArray(1, 1)));
    EXPECT_FALSE(second.isReady());
    EXPECT_FALSE(single.isReady());
    EXPECT_TRUE(board().isConnected());

    // Dropped without close(): the next one still starts on a closed link.
    {
        // Destroyed without close(); the journal's first "disconnect" comes from here.
        const BluetoothExchange dropped = std::move(first);
    }
    BluetoothExchange next = test::runTask(std::move(second));
    EXPECT_EQ(test::runTask(next.readCharacteristic(Type::cbParameters)), QByteArray("params"));
    EXPECT_FALSE(single.isReady());
    test::runTask(next.close());
    EXPECT_FALSE(next.isOpen());
    // The single read runs last, on a connection of its own.
    EXPECT_EQ(test::runTask(std::move(single)), QByteArray("params"));

    const QStringList open{"connect", "discover"};
    const QStringList journal = open + QStringList{"write eeToggleLock 1", "disconnect"} + open +
                                QStringList{"read cbParameters", "disconnect"} + open +
                                QStringList{"read cbParameters", "disconnect"};
    EXPECT_EQ(board().journalText(), journal);
    EXPECT_FALSE(board().isConnected());
}

TEST_F(BluetoothServiceTest, AnExchangeOnTheCallersConnectionLeavesItOpen)
{
    test::runTask(service().connect(id()));
    test::runTask(service().discoverServices(id()));
    board().clearJournal();
    // Uses the caller's connection, so closing the exchange leaves the link up.
    BluetoothExchange exchange = test::runTask(service().openExchange(id(), true));
    test::runTask(exchange.writeCharacteristic(Type::eeToggleLock, QByteArray(1, 0)));
    test::runTask(exchange.close());
    EXPECT_TRUE(board().isConnected());
    EXPECT_EQ(board().journalText(), QStringList{"write eeToggleLock 1"});

    // A closed exchange refuses further requests, and closing again does nothing.
    EXPECT_THROW(test::runTask(exchange.readCharacteristic(Type::eeType)), BluetoothOperationFailure);
    EXPECT_NO_THROW(test::runTask(exchange.close()));
    // The caller closes its own link.
    test::runTask(service().disconnect(id()));
    EXPECT_FALSE(board().isConnected());
}

TEST_F(BluetoothServiceTest, ExchangeOperationsCheckTheCharacteristicsProperties)
{
    BluetoothExchange exchange = test::runTask(service().openExchange(id()));
    board().clearJournal();
    EXPECT_THROW(test::runTask(exchange.readCharacteristic(Type::fwStart)), BluetoothOperationFailure);
    EXPECT_THROW(test::runTask(exchange.writeCharacteristic(Type::rcTransmission, QByteArray(1, 1))),
                 BluetoothOperationFailure);
    EXPECT_THROW(test::runTask(exchange.subscribeToNotifications(Type::cbParameters)), BluetoothOperationFailure);
    // No request reached the board, because the property checks refused all three first.
    EXPECT_TRUE(board().journal().isEmpty());
    test::runTask(exchange.close());
}

} // namespace
} // namespace kelvora
