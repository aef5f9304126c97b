/*
 * Starts the full MainApp for a signed-out user, with the keychain started, a local BASE_URL, the
 * app services registered and app links bound, and checks that the welcome title follows language
 * switches while the welcome screen stays on the stack.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "app/injection.h"
#include "app/main_app.h"
#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/localization/localization_layer.h"
#include "core/localization/translation_cache_service.h"
#include "core/network/api_client.h"
#include "core/platform/app_links.h"
#include "core/platform/dbus_notification_plugin.h"
#include "core/platform/secure_store.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "services/app_service.h"
#include "services/locale_service.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

class MainAppTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Must succeed before the services are registered; a failed ASSERT ends SetUp there.
        ASSERT_TRUE(startKeychain());
        Env::loadFromText(QStringLiteral("BASE_URL=http://127.0.0.1:9"));
        ASSERT_TRUE(registerAppServices());
        registerAppLinks(serviceLocator());
    }
    void TearDown() override
    {
        Env::clear();
        KelvoraTest::TearDown();
    }
};

// The first start of a signed-out user: the translated welcome screen, and a
// language switch that keeps the screen.
TEST_F(MainAppTest, FirstStartShowsTheTranslatedWelcomeAndSwitchesLanguageInPlace)
{
    MainApp app;
    app.resize(390, 696);
    app.show();
    QLabel *title = nullptr;
    // The lambda also fills title, which is only set once the current screen has a label named
    // welcomeTitle.
    ASSERT_TRUE(test::waitUntil([&] {
        QWidget *screen = app.router().currentScreen();
        title = screen ? screen->findChild<QLabel *>("welcomeTitle") : nullptr;
        return title != nullptr;
    }));
    app.localization().setLanguage("it");
    ASSERT_TRUE(test::waitUntil([&] { return title->text() == "Benvenuto in Kelvora"; }));
    // The stack still holds only WelcomeRoute, so the switch to Italian pushed and replaced
    // nothing.
    EXPECT_EQ(app.router().stackRouteNames(), QStringList{"WelcomeRoute"});
    ASSERT_TRUE(test::settleForPicture(&app));
    // Named for what it shows: the page of a route without a screen, not a first start.
    ASSERT_TRUE(test::savePicture(app.grab(), screenshotDir() + "/main_app_route_without_screen.png"));

    // QPointer turns null if the label is deleted, so the wait fails instead of reading a deleted
    // widget if a switch rebuilds the screen.
    QPointer<QLabel> same = title;
    app.localization().setLanguage("en");
    ASSERT_TRUE(test::waitUntil([&] { return same && same->text() == "Welcome to Kelvora"; }));
}

} // namespace
} // namespace kelvora
