/*
 * Table-driven tests of BluetoothUtils::executeWithRetry and executeWithoutRetry. Each case
 * scripts the exceptions an operation throws before it answers 42. The test then checks the
 * attempt count, the waits handed to BleTiming's sleeper, and the BluetoothOperationFailure text.
 * The fixture swaps the sleeper for one that records waits into the fixture, so no real time
 * passes, and resets it in TearDown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/platform/ble_client.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "core/utils/bluetooth/bluetooth_utils.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using Raise = std::function<void()>;

// These helpers return thunks rather than throwing, so a case can list its failures without
// anything being thrown while the table is built.
Raise link(const char *text)
{
    return [text] { throw BleException(QString::fromUtf8(text)); };
}
Raise client(const char *text)
{
    return [text] { throw BleClientException(QString::fromUtf8(text)); };
}
Raise other(const char *text)
{
    return [text] { throw std::runtime_error(text); };
}
Raise notAvailable()
{
    return [] { throw BluetoothNotAvailableFailure(QStringLiteral("Bluetooth is not available")); };
}

// Fails with the scripted failures in turn, then answers 42.
struct Script {
    std::vector<Raise> failures;
    int attempts = 0;
};

QCoro::Task<int> attempt(std::shared_ptr<Script> script)
{
    // The counter rises before any throw, so failed tries are counted too.
    const int index = script->attempts++;
    if (index < static_cast<int>(script->failures.size()))
        script->failures[index]();
    co_return 42;
}

struct RetryCase {
    const char *name;
    bool withRetry;
    std::vector<Raise> failures;
    int attempts;
    std::vector<std::chrono::milliseconds> waits;
    const char *failure; // nullptr: succeeds
    // Only cases that set BuildVariant::previous leave the default.
    BuildVariant variant = BuildVariant::current;
};

// Lets googletest print a case by its name.
void PrintTo(const RetryCase &c, std::ostream *out)
{
    *out << c.name;
}

class BluetoothRetryTest : public test::KelvoraTest, public ::testing::WithParamInterface<RetryCase> {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // The sleeper captures this; TearDown resets BleTiming before the fixture goes away.
        BleTiming::setSleeper([this](std::chrono::milliseconds wait) { return record(this, wait); });
    }
    void TearDown() override
    {
        BleTiming::reset();
        KelvoraTest::TearDown();
    }
    static QCoro::Task<> record(BluetoothRetryTest *self, std::chrono::milliseconds wait)
    {
        self->waits.push_back(wait);
        co_return;
    }
    std::vector<std::chrono::milliseconds> waits;
};

TEST_P(BluetoothRetryTest, RetriesOnlyTransientLinkFailures)
{
    const RetryCase &c = GetParam();
    auto script = std::make_shared<Script>();
    script->failures = c.failures;
    // The operation shares script, so its attempt count can still be read after the run.
    std::function<QCoro::Task<int>()> operation = [script] { return attempt(script); };
    auto run = [&] {
        return c.withRetry
                   ? BluetoothUtils::executeWithRetry<int>(operation, QStringLiteral("read_characteristic"), c.variant)
                   : BluetoothUtils::executeWithoutRetry<int>(operation, QStringLiteral("disconnect"));
    };

    // A failing case must end in BluetoothOperationFailure whose message is the expected text,
    // with the fixed key and the error flag set.
    if (c.failure) {
        try {
            test::runTask(run());
            FAIL() << "expected a failure";
        } catch (const BluetoothOperationFailure &failure) {
            EXPECT_EQ(failure.message(), QString::fromUtf8(c.failure));
            EXPECT_EQ(failure.toString(), "failures.bluetooth_operation");
            EXPECT_TRUE(failure.isError());
        }
    } else {
        EXPECT_EQ(test::runTask(run()), 42);
    }
    EXPECT_EQ(script->attempts, c.attempts);
    // Waits are compared exactly, in order.
    EXPECT_EQ(waits, c.waits);
}

// Per these cases, retried failures wait 500 ms, then 1000 ms, over at most three attempts, and no
// wait follows the last failure, whose text becomes the message. Texts about timeouts, connection,
// disconnection or a missing device are retried in any letter case, even from a plain
// std::runtime_error; "GATT error 133" is not. BleClientException fails at once in the current
// build but is judged by its text in the previous one. The library's own failure is never retried
// and is reported inside an "after 3 attempts" message. Without retry there is one attempt, and
// the own failure gives only its key.
INSTANTIATE_TEST_SUITE_P(
    Cases, BluetoothRetryTest,
    ::testing::Values(
        RetryCase{
            "TimeoutTwiceThenSuccess", true, {link("Read TimeOut"), link("TIMEOUT")}, 3, {500ms, 1000ms}, nullptr},
        RetryCase{"ConnectionOnceThenSuccess", true, {link("connection lost")}, 2, {500ms}, nullptr},
        RetryCase{"ThreeTransientFailuresEndWithTheLastText",
                  true,
                  {link("Device not found"), link("Device Disconnected"), link("connection timeout #3")},
                  3,
                  {500ms, 1000ms},
                  "connection timeout #3"},
        RetryCase{"PlainExceptionWithTransientTextIsRetried", true, {other("socket timeout")}, 2, {500ms}, nullptr},
        RetryCase{"OtherTextFailsAtOnce", true, {link("GATT error 133")}, 1, {}, "GATT error 133"},
        RetryCase{"ClientExceptionIsNeverRetried", true, {client("Connection timeout")}, 1, {}, "Connection timeout"},
        RetryCase{
            "OwnFailureIsNotRetried",
            true,
            {notAvailable()},
            1,
            {},
            "Operation \"read_characteristic\" failed after 3 attempts: Exception: failures.bluetooth_not_available"},
        // The earlier build has no branch for the client's own refusals.
        RetryCase{"EarlierBuildJudgesClientExceptionsByTheirText",
                  true,
                  {client("Connection timeout"), client("GATT refused")},
                  2,
                  {500ms},
                  "GATT refused",
                  BuildVariant::previous},
        RetryCase{
            "EarlierBuildKeepsOwnFailuresUnretried",
            true,
            {notAvailable()},
            1,
            {},
            "Operation \"read_characteristic\" failed after 3 attempts: Exception: failures.bluetooth_not_available",
            BuildVariant::previous},
        RetryCase{"WithoutRetryTriesOnce", false, {link("timeout")}, 1, {}, "timeout"},
        RetryCase{
            "WithoutRetryGivesAFailureItsKey", false, {notAvailable()}, 1, {}, "failures.bluetooth_not_available"},
        RetryCase{"WithoutRetrySucceeds", false, {}, 1, {}, nullptr}),
    [](const ::testing::TestParamInfo<RetryCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvora
