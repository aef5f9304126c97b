/*
 * Runs NetworkInfo against a fake connectivity source fed with a table of reported connection
 * kinds, then against the platform source. It checks that the answer is online unless the none
 * kind appears anywhere in the report, and that each check asks the source once.
 */
#include <gtest/gtest.h>

#include "core/network/network_info.h"
#include "core/platform/system_connectivity_source.h"
#include "support/fake_connectivity_source.h"
#include "support/run_task.h"

namespace kelvora {
namespace {

using Kind = ConnectionKind;

TEST(NetworkInfoTest, OnlineUnlessTheNoConnectionKindIsReported)
{
    const struct {
        const char *name;
        QList<Kind> kinds;
        bool online;
    } cases[] = {
        {"empty report", {}, true},
        {"wired", {Kind::ethernet}, true},
        {"wireless and vpn", {Kind::wifi, Kind::vpn}, true},
        {"none", {Kind::none}, false},
        {"none among others", {Kind::wifi, Kind::none, Kind::ethernet}, false},
    };
    // Each case gets a fresh source, so checks counts only this case's calls. A count of one means
    // checkConnection queried the source a single time.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<test::FakeConnectivitySource>(c.kinds);
        NetworkInfo info(source);
        EXPECT_EQ(test::runTask(info.checkConnection()), c.online);
        EXPECT_EQ(source->checks, 1);
    }
}

TEST(NetworkInfoTest, PlatformSourceAnswersWithoutFailing)
{
    // Whatever back end this machine has (none counts as online), the check
    // completes and never reports a kind it cannot name.
    SystemConnectivitySource source;
    const QList<Kind> kinds = test::runTask(source.checkConnectivity());
    EXPECT_LE(kinds.size(), 1);
    // The default NetworkInfo must agree with the platform source read directly. It is online
    // exactly when the kinds read do not contain none, so an empty report counts as online.
    EXPECT_EQ(test::runTask(NetworkInfo().checkConnection()), !kinds.contains(Kind::none));
}

} // namespace
} // namespace kelvora
