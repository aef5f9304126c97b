/*
 * Exercises DbusNotificationPlugin against a fake notification server on the session bus. Calls
 * before initialisation throw NotificationFailure, and a repeated initialisation queries the
 * server only once. Bodies are markup-escaped, and each later show replaces the earlier
 * notification. Cancel closes only what is still shown. A missing or vanished service is skipped
 * without throwing, and overlapping show and cancel tasks still settle in the order they were
 * started.
 */
#include <gtest/gtest.h>

#include "core/config/notification_config.h"
#include "core/platform/dbus_notification_plugin.h"
#include "support/fake_notification_server.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

class NotificationPluginTest : public test::KelvoraTest {};

TEST_F(NotificationPluginTest, ShowsEscapedBodyUnderTheAppNameAndWithdrawsIt)
{
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.isRegistered());
    auto plugin = std::make_shared<DbusNotificationPlugin>();

    // Before any initialisation attempt the plugin throws for both calls. Only a plugin that tried
    // and found no service skips quietly, as the next test shows.
    EXPECT_THROW(test::runTask(plugin->show("too early")), NotificationFailure);
    EXPECT_THROW(test::runTask(plugin->cancel()), NotificationFailure);

    test::runTask(initializeNotifications(plugin));
    test::runTask(initializeNotifications(plugin));
    EXPECT_TRUE(plugin->isReady());
    // Two initializeNotifications calls lead to one capabilities query, so the second call finds
    // the plugin ready and does not ask again.
    EXPECT_EQ(server.capabilityQueries, 1);

    test::runTask(plugin->show("Sync <running> & more"));
    test::runTask(plugin->show("Sync completed"));
    ASSERT_EQ(server.shown.size(), 2);
    EXPECT_EQ(server.shown[0].appName, "Kelvora");
    EXPECT_EQ(server.shown[0].summary, "Kelvora");
    // Escaping turns <, > and & into &lt;, &gt; and &amp; in the body, while the app name and the
    // summary are both the fixed "Kelvora".
    EXPECT_EQ(server.shown[0].body, "Sync &lt;running&gt; &amp; more");
    // One notification at a time: the second replaces the first.
    EXPECT_EQ(server.shown[1].replacesId, server.shown[0].id);

    test::runTask(plugin->cancel());
    EXPECT_EQ(server.closed, QList<uint>{server.shown[0].id});
    // After the first cancel no shown notification is left, so this second cancel sends nothing
    // and closed keeps its single entry.
    test::runTask(plugin->cancel()); // nothing shown any more
    EXPECT_EQ(server.closed.size(), 1);
}

TEST_F(NotificationPluginTest, MissingServiceSkipsNotificationsWithoutFailing)
{
    auto plugin = std::make_shared<DbusNotificationPlugin>();
    // With no server registered, initialize resolves to false instead of throwing, and the plugin
    // stays not ready.
    EXPECT_FALSE(test::runTask(plugin->initialize(notificationSettings())));
    EXPECT_FALSE(plugin->isReady());
    EXPECT_NO_THROW(test::runTask(plugin->show("Sync completed")));
    EXPECT_NO_THROW(test::runTask(plugin->cancel()));

    // A service that goes away after start-up is skipped too.
    auto ready = std::make_shared<DbusNotificationPlugin>();
    {
        // The server lives only inside this block, so it is unregistered before the show below,
        // which must still not throw.
        test::FakeNotificationServer server;
        ASSERT_TRUE(test::runTask(ready->initialize(notificationSettings())));
    }
    EXPECT_NO_THROW(test::runTask(ready->show("Sync completed")));
}

TEST_F(NotificationPluginTest, OverlappingCallsLeaveOneNotificationAndAWithdrawalWaitsForItsShow)
{
    test::FakeNotificationServer server;
    auto plugin = std::make_shared<DbusNotificationPlugin>();
    test::runTask(initializeNotifications(plugin));

    // Started together, none waiting for the others' answers.
    const auto together = [](std::shared_ptr<DbusNotificationPlugin> p) -> QCoro::Task<> {
        // Both tasks are created before either is awaited, so the second show may begin before the
        // first has its id. The replacesId check shows that it still replaced the first.
        QCoro::Task<> first = p->show("In progress");
        QCoro::Task<> second = p->show("Completed");
        co_await std::move(first);
        co_await std::move(second);
    };
    test::runTask(together(plugin));
    ASSERT_EQ(server.shown.size(), 2);
    EXPECT_EQ(server.shown[1].replacesId, server.shown[0].id) << "the second replaces the first";

    const auto showThenCancel = [](std::shared_ptr<DbusNotificationPlugin> p) -> QCoro::Task<> {
        QCoro::Task<> shown = p->show("Error");
        QCoro::Task<> withdrawn = p->cancel();
        co_await std::move(shown);
        co_await std::move(withdrawn);
    };
    test::runTask(showThenCancel(plugin));
    ASSERT_EQ(server.shown.size(), 3);
    // The cancel was started before its show had finished. It still closes the third
    // notification's id, so the withdrawal waited for that show.
    EXPECT_EQ(server.closed, QList<uint>{server.shown[2].id}) << "withdrawn although it was still being shown";
}

} // namespace
} // namespace kelvora
