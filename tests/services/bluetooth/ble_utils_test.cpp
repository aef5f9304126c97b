/*
 * Checks BleUtils::writeNotifySemaphore against a simulated board. A test operation sends messages
 * through the Send function it is given, and each send resolves to the next notification on the
 * characteristic, which counts as that write's acknowledgement. SetUp connects and discovers on
 * the caller's behalf, so each journal the tests compare holds only the exchange's own steps:
 * notifications on, one write per message, then notifications off. The cases vary when the board
 * answers (early, late, duplicated, lost), run two exchanges at once, and inject write faults and
 * link drops. They check that time-outs and failures reach the caller with notifications turned
 * off.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/async_queue.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "services/bluetooth/ble_utils.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::AckMode;
using Type = BluetoothCharacteristicType;

// Sends each message in turn and collects the acknowledgements.
struct Messages {
    // Shared through a shared_ptr, so the test can read the acknowledgements the coroutine
    // collected after it has finished; acks[i] answers toSend[i].
    QList<QByteArray> toSend;
    QList<QByteArray> acks;
    // When set, sendAll throws right after the first acknowledgement is stored, so exactly one
    // write happens before the operation fails.
    bool failAfterFirst = false;
};

// Each send is awaited before the next is issued, so at most one write is outstanding and
// acknowledgements line up with messages by index. The throw comes after the append, so with
// failAfterFirst the acks list ends with one entry.
QCoro::Task<> sendAll(std::shared_ptr<Messages> messages, BleUtils::Send send)
{
    for (const QByteArray &message : messages->toSend) {
        messages->acks.append(co_await send(message));
        if (messages->failAfterFirst)
            throw std::runtime_error("Invalid ACK");
    }
}

class WriteNotifySemaphoreTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ble = std::make_unique<test::SimulatedBluetooth>();
        // Each slot is answered with its own index, so a misplaced answer shows.
        board().onWrite(Type::eeRead, [](const QByteArray &slot) { return QList<QByteArray>{"ack" + slot}; });
        // The link is opened here by the caller, not by the exchange, so the first test can check
        // that writeNotifySemaphore leaves it connected afterwards.
        test::runTask(ble->service->connect(ble->deviceId()));
        test::runTask(ble->service->discoverServices(ble->deviceId()));
        // Drops connect and discover from the journal so every expected journal below starts at
        // "notifyOn eeRead".
        board().clearJournal();
    }
    void TearDown() override
    {
        // The simulator is released before the base fixture's teardown runs.
        ble.reset();
        KelvoraTest::TearDown();
    }

    test::SimulatedBoard &board() { return *ble->board; }

    // Runs sendAll as the operation on eeRead with the given acknowledgement time-out, one second
    // by default. The lambda holds the shared_ptr, so the messages outlive the call.
    QCoro::Task<> exchange(std::shared_ptr<Messages> messages, std::chrono::milliseconds ackTimeout = 1s)
    {
        return BleUtils::writeNotifySemaphore(
            ble->service, [messages](BleUtils::Send send) { return sendAll(messages, std::move(send)); }, Type::eeRead,
            ble->deviceId(), ackTimeout);
    }

    // Builds the messages "0", "1", ... With the eeRead handler from SetUp, the expected
    // acknowledgements are "ack0", "ack1", ..., and each message is one byte while count stays
    // under 11.
    static std::shared_ptr<Messages> slotMessages(int count)
    {
        auto messages = std::make_shared<Messages>();
        for (int i = 0; i < count; ++i)
            messages->toSend.append(QByteArray::number(i));
        return messages;
    }

    std::unique_ptr<test::SimulatedBluetooth> ble;
};

TEST_F(WriteNotifySemaphoreTest, EachWriteTakesTheNextNotificationAsItsAcknowledgement)
{
    struct Case {
        const char *name;
        AckMode mode;
    };
    const Case cases[] = {{"normal", AckMode::normal},
                          {"early", AckMode::early},
                          {"late but in time", AckMode::late},
                          {"duplicated", AckMode::duplicate}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board().clearJournal();
        // A 2 ms round trip and a 20 ms acknowledgement delay both sit well inside the one-second
        // default time-out, so only the acknowledgement mode decides the outcome.
        board().setRoundTrip(2ms);
        board().setAckDelay(20ms);
        // The same mode is queued for all three writes of this case.
        board().queueAckModes(c.mode, 3);
        auto messages = slotMessages(3);
        test::runTask(exchange(messages));
        // The order holds in every mode: an early acknowledgement is still taken, and a duplicated
        // one does not become the answer to the next write.
        EXPECT_EQ(messages->acks, (QList<QByteArray>{"ack0", "ack1", "ack2"}));
        // Each slot number is one byte, hence the size 1 on every write.
        EXPECT_EQ(board().journalText(), (QStringList{"notifyOn eeRead", "write eeRead 1", "write eeRead 1",
                                                      "write eeRead 1", "notifyOff eeRead"}));
        // The caller's connection stays open for the rest of its exchange.
        EXPECT_TRUE(board().isConnected());
    }
}

// Two acknowledged exchanges on one characteristic at once: the second waits
// for the first, and each takes only its own acknowledgements.
TEST_F(WriteNotifySemaphoreTest, TwoExchangesOnOneDeviceTakeTurnsAndKeepTheirOwnAcknowledgements)
{
    board().setRoundTrip(2ms);
    auto first = slotMessages(3);
    auto second = std::make_shared<Messages>();
    second->toSend = {"a", "b", "c"};
    // Both exchanges are created before either is awaited, so they compete for the one
    // characteristic.
    auto runningFirst = exchange(first);
    auto runningSecond = exchange(second);
    test::runTask(std::move(runningFirst));
    test::runTask(std::move(runningSecond));
    EXPECT_EQ(first->acks, (QList<QByteArray>{"ack0", "ack1", "ack2"}));
    EXPECT_EQ(second->acks, (QList<QByteArray>{"acka", "ackb", "ackc"}));
    const QStringList oneExchange{"notifyOn eeRead", "write eeRead 1", "write eeRead 1", "write eeRead 1",
                                  "notifyOff eeRead"};
    // The second exchange's notifyOn comes only after the first's notifyOff, so the two never
    // interleave on the board.
    EXPECT_EQ(board().journalText(), oneExchange + oneExchange);
}

// The acknowledgement is the write's answer: a write the board never answers
// is not tried again, and the time-out ends the exchange when it falls due.
TEST_F(WriteNotifySemaphoreTest, AMissingAcknowledgementEndsTheExchangeOnTimeWithTheMessageWrittenOnce)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds roundTrip;
        int failingWrites;
    };
    // Faults the board did not use stay queued, so the failing writes come last.
    const Case cases[] = {{"the write is slow", 400ms, 0}, {"the write fails as a time-out", 5ms, 3}};
    BleTiming::setSleeper({}); // retry pauses as long as in the application
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board().clearJournal();
        board().setRoundTrip(c.roundTrip);
        // One lost acknowledgement is queued.
        board().queueAckModes(AckMode::lost, 1);
        if (c.failingWrites > 0)
            board().failNext(test::SimOp::write, test::SimFault::link("Write timeout"), c.failingWrites);
        auto messages = slotMessages(2);
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(test::runTask(exchange(messages, 100ms)), TimeoutError);
        // The bound is the 100 ms time-out plus 150 ms of slack. The exchange must end about when
        // the time-out falls due, not after the slow write or its retry pauses.
        EXPECT_LT(clock.elapsed(), 100 + 150);
        // Waits until the board is idle so any step still pending, such as the unsubscribe, is in
        // the journal before it is compared.
        ASSERT_TRUE(test::waitUntil([this] { return !board().isBusy(); }));
        // A single write: the failed or unanswered message is not sent again, and the second
        // message is never sent.
        EXPECT_EQ(board().journalText(), (QStringList{"notifyOn eeRead", "write eeRead 1", "notifyOff eeRead"}));
        EXPECT_FALSE(board().isNotifying(Type::eeRead));
    }
}

TEST_F(WriteNotifySemaphoreTest, AnAcknowledgementBeforeTheWriteCompletesIsTaken)
{
    // With a 300 ms round trip, notifyOn (300) plus a full write (300) would take 600 ms.
    board().setRoundTrip(300ms);
    board().queueAckModes(AckMode::early, 1);
    auto messages = slotMessages(1);
    QElapsedTimer clock;
    clock.start();
    auto running = exchange(messages);
    ASSERT_TRUE(test::waitUntil([&] { return !messages->acks.isEmpty(); }, 2s));
    // The notify set-up takes one round trip, the write's own answer another.
    EXPECT_LT(clock.elapsed(), 550);
    EXPECT_EQ(messages->acks.first(), "ack0");
    // Lets the exchange finish so notifications are turned off before teardown.
    test::runTask(std::move(running));
}

TEST_F(WriteNotifySemaphoreTest, AMissingAcknowledgementTimesOutAndStillUnsubscribes)
{
    struct Case {
        const char *name;
        AckMode mode;
    };
    const Case cases[] = {{"lost", AckMode::lost}, {"too late", AckMode::late}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board().clearJournal();
        // A 200 ms acknowledgement delay is far past the 50 ms time-out, so in the "late" mode the
        // answer also comes too late.
        board().setAckDelay(200ms);
        board().queueAckModes(c.mode, 1);
        auto messages = slotMessages(2);
        EXPECT_THROW(test::runTask(exchange(messages, 50ms)), TimeoutError);
        // No acknowledgement is stored, because the first send never resolves.
        EXPECT_TRUE(messages->acks.isEmpty());
        ASSERT_TRUE(test::waitUntil([this] { return !board().isBusy(); }));
        EXPECT_EQ(board().journalText(), (QStringList{"notifyOn eeRead", "write eeRead 1", "notifyOff eeRead"}));
        EXPECT_FALSE(board().isNotifying(Type::eeRead));
    }
}

TEST_F(WriteNotifySemaphoreTest, TheDefaultWaitIsTenSeconds)
{
    BleTiming::setTimeScale(0.005); // ten seconds become 50 ms
    board().queueAckModes(AckMode::lost, 1);
    auto messages = slotMessages(1);
    QElapsedTimer clock;
    clock.start();
    // Called without an ackTimeout so that the default wait is used.
    auto run = BleUtils::writeNotifySemaphore(
        ble->service, [messages](BleUtils::Send send) { return sendAll(messages, std::move(send)); }, Type::eeRead,
        ble->deviceId());
    EXPECT_THROW(test::runTask(std::move(run)), TimeoutError);
    // At least 45 ms allows for timer granularity. Staying below 5000 ms shows the ten-second
    // default was scaled rather than waited out in full.
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(WriteNotifySemaphoreTest, TheOperationsFailureReachesTheCallerAndNotificationsAreTurnedOff)
{
    auto messages = slotMessages(3);
    messages->failAfterFirst = true;
    try {
        test::runTask(exchange(messages));
        FAIL() << "expected the operation's failure";
    } catch (const std::runtime_error &e) {
        // The operation's own exception type and message pass through unchanged.
        EXPECT_STREQ(e.what(), "Invalid ACK");
    }
    ASSERT_TRUE(test::waitUntil([this] { return !board().isBusy(); }));
    EXPECT_FALSE(board().isNotifying(Type::eeRead));
    // Notifications are turned off even though the operation threw after its first write.
    EXPECT_EQ(board().journalText(), (QStringList{"notifyOn eeRead", "write eeRead 1", "notifyOff eeRead"}));
}

TEST_F(WriteNotifySemaphoreTest, ALinkLostMidwayEndsTheWaitAtOnce)
{
    // The link drops at the second write, after the first acknowledgement has arrived.
    board().dropLinkAtWrite(2);
    auto messages = slotMessages(3);
    QElapsedTimer clock;
    clock.start();
    try {
        test::runTask(exchange(messages, 10s));
        FAIL() << "expected a failure";
    } catch (const BluetoothOperationFailure &failure) {
        // The unsubscribe on the dead link fails too; the exchange's failure is kept.
        EXPECT_EQ(failure.message(), "Write-notify semaphore: notification stream closed unexpectedly.");
    }
    // The 10 s time-out never comes into play: closing the notification stream ends the wait long
    // before it.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(messages->acks, (QList<QByteArray>{"ack0"}));
    // The dropped link leaves the board disconnected.
    EXPECT_FALSE(board().isConnected());
    // A disconnect on the already dropped link completes without throwing.
    test::runTask(ble->service->disconnect(ble->deviceId()));
    EXPECT_FALSE(board().isConnected());
}

} // namespace
} // namespace kelvora
