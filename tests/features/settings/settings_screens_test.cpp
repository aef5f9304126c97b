/*
 * Runs the real application window against a local cloud double, a keychain-backed secure store
 * and a SQLite file, then drives the settings, remote-button and account screens through mouse
 * clicks. In SetUp each fixture test seeds the cloud, installs the English table and signs in.
 * openApp or openScreen then builds the router without animations and waits until the route stack
 * is idle and matches. The helpers poll with waitUntil or holdsFor instead of fixed sleeps. Tests
 * check route stacks, toast texts, secure-storage keys, database rows and the requests the cloud
 * double recorded, and some save screenshots. Two plain tests check translation tables and the
 * account screen's failure texts without opening a window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include "app/injection.h"
#include "app/main_app.h"
#include "app/routing/router_options.h"
#include "core/config/build_variant.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/network/api_client.h"
#include "core/platform/app_links.h"
#include "core/platform/dbus_notification_plugin.h"
#include "core/platform/preferences_store.h"
#include "core/platform/secure_store.h"
#include "core/presentation/screens/email_sent_screen.h"
#include "core/presentation/screens/remote_button_association_screen.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_menu.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_switch.h"
#include "core/presentation/widgets/remote_button_configuration_card.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/summary_card.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/async.h"
#include "features/settings/bloc/account_cubit.h"
#include "features/settings/bloc/settings_cubit.h"
#include "features/settings/presentation/screens/settings_account_screen.h"
#include "features/settings/presentation/screens/settings_remotes_configuration_screen.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/widgets/danger_zone.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/locale_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/english_texts.h"
#include "support/fake_connectivity_source.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::bundledTable;
using test::standIn;

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

// The account seeded in the cloud and used to sign in. Tests compare request bodies, the shown
// e-mail and the stored CURRENT_USER against it.
const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("correct horse battery");

// Looks the key up in the shared Translations instance and fills args into its placeholders. The
// texts test treats a result equal to the key itself as a missing translation.
QString en(const QString &key, const QHash<QString, QString> &args = {})
{
    return Translations::instance().translate(key, args);
}

// A connectivity report that arrives only when the test lets it.
class HeldConnectivitySource final : public ConnectivitySource {
public:
    // Counts the call on entry, so a test can see that the check has started. It then polls every
    // 10ms until the test sets released, marks answered and reports Wi-Fi. This lets a test leave
    // the screen while the check is still pending.
    QCoro::Task<QList<ConnectionKind>> checkConnectivity() override
    {
        ++checks;
        while (!released)
            co_await QCoro::sleepFor(10ms);
        answered = true;
        co_return QList<ConnectionKind>{ConnectionKind::wifi};
    }
    // Set by the test to let the pending check finish.
    bool released = false;
    // Set only after the wait loop ends, so the test knows the answer has reached the screen's
    // coroutine.
    bool answered = false;
    // Number of checks started; a test expects exactly one per press.
    int checks = 0;
};

// The running application, signed in, over the real keychain, a real
// database file and the cloud double; the synchronisation and home screens
// are stand-ins.
class SettingsScreensTest : public test::KelvoraTest {
protected:
    // A fatal failure in here stops the test body from running, so every fixture test starts with
    // a running keychain and cloud and a signed-in user.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        // Gives the cloud a user record, which the sign-in below and the account screen read back.
        cloud.state().seed(QJsonObject{{"users", QJsonArray{test::jsonObject(test::kUserJson)}}});
        // Registers the credentials that the login at the end of SetUp uses; without them the
        // authenticated check fails.
        cloud.state().auth.addAccount(kEmail, kPassword);
        // The cloud serves the same bundled English table that is installed locally, so any texts
        // fetched during the test equal what en() returns.
        cloud.state().translations.insert("en", bundledTable("en"));
        PreferencesStore::platform()->setString(PreferenceKeys::locale, QStringLiteral("en"));
        Translations::instance().setTable("en", bundledTable("en"));
        // Env is loaded before the services are registered, so the registered services can read
        // BASE_URL from the cloud double's address.
        Env::loadFromText(QStringLiteral("BASE_URL=") + cloud.baseUrl());

        // Registers the services over a database file in the test's temporary directory and an
        // ApiClient aimed at the cloud double.
        ASSERT_TRUE(registerAppServices(
            {.databasePath = tempPath(QStringLiteral("settings.sqlite")),
             .apiClient = std::make_shared<ApiClient>(ApiClientOptions{cloud.baseUrl(), 1500ms, 0ms, 1500ms})}));
        registerAppLinks(serviceLocator());
        // Drains links already queued, so none are handled inside the test; TearDown drains them
        // again.
        AppLinks::instance().takePendingLinks();

        auth = serviceLocator().getShared<AuthService>();
        // runTask waits for the login coroutine, so the status can be checked right after.
        runTask(auth->login(AuthApiRequest{kEmail, kPassword}));
        ASSERT_EQ(auth->status(), AuthenticationStatus::authenticated);
    }

    void TearDown() override
    {
        // The window is destroyed first, so its screens and pending work end before Env is cleared
        // and the base fixture tears down.
        app.reset();
        AppLinks::instance().takePendingLinks();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Starts the application at the (stand-in) synchronisation screen.
    void openApp(QSize size = {390, 696})
    {
        // Starts from the app's own routes and overrides only what the tests need.
        AppRouter::Options options = appRouterOptions();
        // Without animations, pushes and pops finish quickly, and the idle checks in stackIs pass
        // sooner.
        options.animated = false;
        // The synchronisation and home routes get screens from test support instead of the app's
        // own, so the app settles at the sync route.
        options.screens.insert(SyncRoute::name, [](const PageRouteInfo &) { return standIn(SyncRoute::name); });
        options.screens.insert(HomeRoute::name, [](const PageRouteInfo &) { return standIn(HomeRoute::name); });
        // The account route is replaced only when a test set connectivity beforehand, so the
        // screen is built with that source; otherwise the app's own factory builds it.
        if (connectivity) {
            options.screens.insert(SettingsAccountRoute::name, [this](const PageRouteInfo &) {
                return new SettingsAccountScreen(serviceLocator().getShared<UserService>(), auth,
                                                 serviceLocator().getShared<AppService>(), connectivity);
            });
        }
        app = std::make_unique<MainApp>(new AppRouter(options));
        app->resize(size);
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        // The app is ready only once the router is idle with the sync route alone on the stack.
        ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
    }

    // Pushes route above the sync route; route.routeName() must match the name the router records,
    // or the wait fails.
    void openScreen(const PageRouteInfo &route, QSize size = {390, 696})
    {
        ASSERT_NO_FATAL_FAILURE(openApp(size));
        router().push(route);
        ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, route.routeName()}); }));
    }

    AppRouter &router() const { return app->router(); }
    // Requiring isIdle keeps a transition that is still running from counting as the final stack.
    bool stackIs(const QStringList &names) const { return router().isIdle() && router().stackRouteNames() == names; }
    // Yields null when the current screen is of another type, so tests also use it as a type
    // check.
    template <class Screen> Screen *screen() const { return qobject_cast<Screen *>(router().currentScreen()); }

    // The shown row of that name (rows a redraw replaced may linger hidden a moment).
    ActionListTile *tile(const QString &name) const
    {
        // Looks rows up by object name, and visibility is judged against the current screen. A
        // hidden leftover from a redraw is skipped, and null comes back if no row of that name is
        // shown.
        for (ActionListTile *row : router().currentScreen()->findChildren<ActionListTile *>(name)) {
            if (row->isVisibleTo(router().currentScreen()))
                return row;
        }
        return nullptr;
    }
    // The assertion only returns from this helper. Callers keep running after a null button, so a
    // missing row shows up as a failure and not as a crash.
    static void press(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Null once the dialog has been destroyed, which answer() waits for.
    ConfirmDialog *dialog() const { return app->findChild<ConfirmDialog *>(); }
    // Answers the open confirmation.
    void answer(bool confirm)
    {
        // Waits for the dialog to be visible, since it may be created before it is shown.
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
        press(confirm ? static_cast<QAbstractButton *>(dialog()->confirmButton()) : dialog()->cancelButton());
        // Waiting until the dialog is gone keeps later dialog() checks from finding the one just
        // answered.
        ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
    }

    // Each entry has the form "title: message", the same form the tests build from en() texts.
    QStringList toastTexts() const
    {
        QStringList texts;
        for (CustomToast *toast : app->findChildren<CustomToast *>())
            texts << toast->title() + QStringLiteral(": ") + toast->message();
        return texts;
    }

    SecureStorageService &storage() const { return serviceLocator().get<SecureStorageService>(); }
    // Yields nullopt when the key is absent, which the logout and deletion tests expect for TOKEN
    // and CURRENT_USER.
    std::optional<QString> stored(const QString &key) const { return runTask(storage().readValue(key)); }
    void store(const QString &key, const QString &value) const { runTask(storage().writeValue(key, value)); }
    // Runs the statement through test::onWorker, against the database that the app's own services
    // use.
    void sql(const QString &statement) const
    {
        test::onWorker(serviceLocator().get<AppDatabase>(),
                       [statement](SqliteConnection &c) { SqlQuery(c, statement).execute(); });
    }
    // Returns the single value of a query such as SELECT COUNT(*).
    qint64 count(const QString &query) const
    {
        return test::onWorker(serviceLocator().get<AppDatabase>(),
                              [query](SqliteConnection &c) { return test::scalar(c, query); });
    }

    // Waits for the window to settle before grabbing it, then writes name.png into the screenshot
    // directory.
    void picture(const QString &name) const
    {
        ASSERT_TRUE(test::settleForPicture(app.get()));
        ASSERT_TRUE(test::savePicture(app->grab(), screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Every label of the current screen shows a text, never a key.
    void expectNoRawKeys() const
    {
        // Every label is checked for the three key prefixes used in this file. A key left
        // untranslated would show such a prefix, and its text is printed on failure.
        for (QLabel *label : router().currentScreen()->findChildren<QLabel *>()) {
            const QString text = label->text();
            EXPECT_FALSE(text.contains(QStringLiteral("features.")) || text.contains(QStringLiteral("models.")) ||
                         text.contains(QStringLiteral("core.presentation")))
                << text.toStdString();
        }
    }

    // Started in SetUp and recreated for each test, along with the requests it records.
    test::CloudDouble cloud;
    std::shared_ptr<AuthService> auth;
    // Null by default. Set it before openApp or openScreen to inject it into the account screen.
    std::shared_ptr<ConnectivitySource> connectivity;
    // Reset inside loops, so each iteration builds a fresh window, and in TearDown.
    std::unique_ptr<MainApp> app;
};

// A plain test with no fixture: it loads each bundled table and checks every listed key. A key
// that comes back equal to itself has no text in that table.
TEST(SettingsTexts, EveryKeyOfTheSettingsScreensHasATextInBothLanguages)
{
    const QString s = QStringLiteral("features.settings.presentation.screens.settings.");
    const QString a = QStringLiteral("features.settings.presentation.screens.account.");
    const QStringList keys{s + "title",
                           s + "subtitle",
                           s + "menu.debug_mode",
                           s + "menu.remotes_configuration",
                           s + "menu.change_locale",
                           s + "menu.account",
                           s + "menu.reset_password",
                           s + "menu.logout",
                           s + "dialogs.reset_password.content",
                           s + "reset_password_sent",
                           "features.settings.presentation.screens.remotes_configuration.title",
                           "features.settings.presentation.screens.remotes_configuration.subtitle",
                           "core.presentation.screens.remote_button_association.title",
                           "core.presentation.screens.remote_button_association.subtitle",
                           "models.remote.button",
                           "models.remote.channel",
                           a + "title",
                           a + "subtitle",
                           a + "labels.email",
                           a + "labels.role",
                           a + "values.role.administrator",
                           a + "values.role.technician",
                           a + "sections.danger_zone",
                           a + "danger.subtitle",
                           a + "danger.button",
                           a + "danger.helper",
                           a + "toasts.warning.internet_required",
                           a + "toasts.success.deleted",
                           a + "dialogs.delete.content",
                           "miscellaneous.texts.not_available",
                           "miscellaneous.buttons.delete"};
    // The language literals convert to QString on each iteration.
    for (const QString language : {"en", "it"}) {
        Translations::instance().setTable(language, bundledTable(language));
        for (const QString &key : keys)
            EXPECT_NE(en(key), key) << language.toStdString() << " " << key.toStdString();
        // Checks that the placeholder is filled: with number 3, the channel text must contain "3".
        EXPECT_TRUE(en("models.remote.channel", {{"number", "3"}}).contains('3'));
    }
    // Translations is a shared singleton, so the English table is loaded again before other tests
    // run.
    Translations::instance().setTable("en", bundledTable("en"));
}

// ---- Settings menu ------------------------------------------------------------

TEST_F(SettingsScreensTest, MainMenuOpensSettingsAboveItselfAndBackShowsTheMenuAgain)
{
    // Runs at two window sizes; app.reset() at the end of each pass lets openApp start over.
    for (const QSize size : {QSize(390, 696), QSize(780, 1392)}) {
        ASSERT_NO_FATAL_FAILURE(openApp(size));
        // runDetached starts the menu without waiting for it to close, so it stays open below the
        // settings screen.
        runDetached(CustomMenu::show(router().currentScreen()));
        ASSERT_TRUE(waitUntil([&] { return app->findChild<CustomMenu *>() && router().isIdle(); }));
        press(app->findChild<CustomMenu *>()->findChild<ActionListTile *>("menuSettings"));
        ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, SettingsRoute::name}); }));
        auto *settings = screen<SettingsScreen>();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->heading()->titleLabel()->text(),
                  en("features.settings.presentation.screens.settings.title"));
        // In this build the menu has 4 rows, one of them the account entry, while the
        // earlier-build test below expects 3.
        EXPECT_EQ(settings->menuList()->tiles().size(), 4);
        EXPECT_EQ(settings->accountList()->tiles().size(), 2);
        // The build's version and number.
        ASSERT_TRUE(waitUntil([&] { return settings->versionLabel()->isVisible(); }));
        EXPECT_EQ(settings->versionLabel()->text(), QStringLiteral("v1.0.0 (1)"));
        // Maps the label's bottom edge into window coordinates; it must not lie below the window,
        // even at the small size.
        EXPECT_LE(settings->versionLabel()->mapTo(app.get(), QPoint(0, settings->versionLabel()->height())).y(),
                  app->height());
        expectNoRawKeys();
        picture(QStringLiteral("settings_%1x%2").arg(size.width()).arg(size.height()));

        // Back pops only the settings screen, and the menu that pushed it is still open.
        press(settings->appBar()->backButton());
        ASSERT_TRUE(waitUntil([&] { return !screen<SettingsScreen>() && router().isIdle(); }));
        EXPECT_TRUE(app->findChild<CustomMenu *>());
        EXPECT_EQ(router().stackRouteNames(), QStringList{SyncRoute::name});
        app.reset();
    }
}

TEST_F(SettingsScreensTest, EarlierBuildListsNoAccountEntry)
{
    // Changed before any screen is built, so the settings screen sees the earlier variant when it
    // is created.
    serviceLocator().get<BuildConfig>().variant = BuildVariant::previous;
    const QString prefix = QStringLiteral("features.settings.presentation.screens.settings.menu.");
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRoute(), size));
        auto *settings = screen<SettingsScreen>();
        QStringList titles;
        // The shown titles are read from each row's tileTitle label, in the order they appear.
        for (ActionListTile *row : settings->menuList()->tiles())
            titles.append(row->findChild<QLabel *>(QStringLiteral("tileTitle"))->text());
        EXPECT_EQ(titles, (QStringList{en(prefix + "debug_mode"), en(prefix + "remotes_configuration"),
                                       en(prefix + "change_locale")}));
        // tile() is null because no visible row carries that name.
        EXPECT_FALSE(tile("settingsAccount"));
        // Nor does its heading promise one.
        EXPECT_FALSE(settings->heading()->subtitleLabel()->text().contains("account", Qt::CaseInsensitive))
            << settings->heading()->subtitleLabel()->text().toStdString();
        // The account list keeps its 2 rows in this build.
        EXPECT_EQ(settings->accountList()->tiles().size(), 2);
        ASSERT_TRUE(waitUntil([&] { return settings->versionLabel()->isVisible(); }));
        expectNoRawKeys();
        picture(QStringLiteral("settings_earlier_build_%1x%2").arg(size.width()).arg(size.height()));
        app.reset();
    }
}

TEST_F(SettingsScreensTest, SettingsRowsOpenTheirScreensAndTheSwitchSetsTheDebugFlag)
{
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRoute()));
    // Each entry pairs a row's object name with the route that pressing it should push above
    // settings.
    const struct {
        const char *row;
        QString route;
    } rows[] = {{"settingsRemotesConfiguration", SettingsRemotesConfigurationRoute::name},
                {"settingsChangeLocale", LocaleRoute::name},
                {"settingsAccount", SettingsAccountRoute::name}};
    for (const auto &row : rows) {
        press(tile(row.row));
        ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, SettingsRoute::name, row.route}); })) << row.row;
        // Pops straight through the router, so the next row is pressed from the settings screen
        // again.
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, SettingsRoute::name}); }));
    }

    AppService &appService = serviceLocator().get<AppService>();
    EXPECT_FALSE(appService.debugMode());
    // The flag changes as soon as the click is handled. Only the switch's checked look is waited
    // for.
    press(screen<SettingsScreen>()->debugSwitch());
    EXPECT_TRUE(appService.debugMode());
    ASSERT_TRUE(waitUntil([&] { return screen<SettingsScreen>()->debugSwitch()->isChecked(); }));
    // The row itself does nothing.
    press(tile("settingsDebugMode"));
    EXPECT_TRUE(appService.debugMode());
    press(screen<SettingsScreen>()->debugSwitch());
    EXPECT_FALSE(appService.debugMode());
}

TEST_F(SettingsScreensTest, ResetPasswordAsksFirstThenMailsTheSignedInAddressAndOpensEmailSent)
{
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRoute()));
    // The first press is cancelled; the check after it waits 50ms to show that no request was
    // sent.
    press(tile("settingsResetPassword"));
    picture("settings_reset_confirm_390x696");
    ASSERT_NO_FATAL_FAILURE(answer(false));
    // holdsFor passes only if the condition stays true for the whole window.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50),
                               [&] { return cloud.requestsTo("POST", "/auth/forgot-password").isEmpty(); }));

    press(tile("settingsResetPassword"));
    // After confirming, exactly one request goes out, carrying the signed-in e-mail, and the
    // email-sent screen is pushed above settings.
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, SettingsRoute::name, EmailSentRoute::name}); }));
    const auto requests = cloud.requestsTo("POST", "/auth/forgot-password");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].json().toObject().value("email").toString(), kEmail);
    auto *sent = screen<EmailSentScreen>();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->findChild<QLabel *>("emailSentSubtitle")->text() ==
                en("features.settings.presentation.screens.settings.reset_password_sent"));
    // A successful request shows no toast.
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(SettingsScreensTest, ResetPasswordWithoutASignedInAddressFailsAsUnknownWithoutARequest)
{
    // Removing CURRENT_USER before the screen opens leaves the reset with no address to send.
    runTask(storage().deleteValue("CURRENT_USER"));
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRoute()));
    // Runs once with debug mode off and once with it on. Debug mode shows the failure as
    // ClassName(message: ...), otherwise the generic translated text is shown.
    for (const bool debug : {false, true}) {
        serviceLocator().get<AppService>().setDebugMode(debug);
        // Toasts from the previous pass are deleted, so the count of 1 refers to this attempt.
        for (CustomToast *toast : app->findChildren<CustomToast *>())
            delete toast;
        press(tile("settingsResetPassword"));
        ASSERT_NO_FATAL_FAILURE(answer(true));
        const QString expected =
            debug ? QStringLiteral("UnknownFailure(message: No user email found)") : en("failures.unknown");
        ASSERT_TRUE(waitUntil([&] { return toastTexts().size() == 1; }));
        EXPECT_EQ(toastTexts(), QStringList{en("miscellaneous.toasts.error.title") + ": " + expected});
        EXPECT_EQ(screen<SettingsScreen>()->cubit()->state().status, SettingsResetPasswordStatus::failure);
    }
    // Neither attempt reaches the cloud, and settings stays on top.
    EXPECT_TRUE(cloud.requestsTo("POST", "/auth/forgot-password").isEmpty());
    EXPECT_TRUE(stackIs({SyncRoute::name, SettingsRoute::name}));
}

TEST_F(SettingsScreensTest, LogoutNeedsNoConfirmationAndLeavesForTheWelcomeScreen)
{
    // Stored before signing out, to show that logout keeps this key.
    store("REMOTES_CONFIGURATION", R"({"1":"3"})");
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRoute()));
    press(tile("settingsLogout"));
    // Checked right after the click: logout opens no confirmation dialog.
    EXPECT_FALSE(dialog());
    // The whole stack is replaced by the welcome route; on failure the stack and any toasts are
    // printed.
    ASSERT_TRUE(waitUntil([&] { return stackIs({WelcomeRoute::name}); }))
        << router().stackRouteNames().join(' ').toStdString() << " " << toastTexts().join(' ').toStdString();
    EXPECT_EQ(auth->status(), AuthenticationStatus::unauthenticated);
    EXPECT_EQ(stored("TOKEN"), std::nullopt);
    EXPECT_EQ(stored("CURRENT_USER"), std::nullopt);
    // The remote-button defaults are the machine's settings, not the login's.
    EXPECT_EQ(stored("REMOTES_CONFIGURATION"), QStringLiteral(R"({"1":"3"})"));
    // Nothing signed-in is left behind the welcome screen.
    EXPECT_FALSE(app->findChild<CustomMenu *>());
}

// ---- Remote-button defaults ---------------------------------------------------

TEST_F(SettingsScreensTest, ChoosingChannelThreeForButtonOneStoresTheWholeMap)
{
    // With nothing stored, the screen shows four cards, each button b on channel b.
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRemotesConfigurationRoute()));
    auto *remotes = screen<SettingsRemotesConfigurationScreen>();
    ASSERT_TRUE(waitUntil([&] { return remotes->cards().size() == 4; }));
    for (int b = 1; b <= 4; ++b) {
        EXPECT_EQ(remotes->cards()[b - 1]->buttonNumber(), b);
        EXPECT_EQ(remotes->cards()[b - 1]->channelNumber(), b);
    }
    expectNoRawKeys();
    picture("settings_remotes_configuration_390x696");

    // The first row of card 0 opens the association screen for button 1, with channel 1 selected.
    press(remotes->cards()[0]->list()->tiles()[0]);
    ASSERT_TRUE(waitUntil([&] { return screen<RemoteButtonAssociationScreen>() && router().isIdle(); }));
    auto *association = screen<RemoteButtonAssociationScreen>();
    EXPECT_EQ(association->selectedChannel(), 1);
    EXPECT_EQ(association->heading()->titleLabel()->text(),
              en("core.presentation.screens.remote_button_association.title", {{"number", "1"}}));
    expectNoRawKeys();
    picture("remote_button_association_390x696");
    // The selected radio only clears itself: the choice stays and the screen with it.
    press(association->radio(1));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50),
                               [&] { return screen<RemoteButtonAssociationScreen>() == association; }));

    // Choosing row 3 pops back and stores the map. The screen reads it again, and the wait ends
    // once reading is over and card 0 shows channel 3.
    press(association->row(3));
    ASSERT_TRUE(waitUntil([&] {
        return stackIs({SyncRoute::name, SettingsRemotesConfigurationRoute::name}) && !remotes->isReading() &&
               remotes->cards().size() == 4 && remotes->cards()[0]->channelNumber() == 3;
    }));
    const QJsonObject storedMap =
        QJsonDocument::fromJson(stored("REMOTES_CONFIGURATION").value_or("").toUtf8()).object();
    // All four buttons are stored, not just the changed one. Values are strings, and two buttons
    // may share channel 3.
    EXPECT_EQ(storedMap, (QJsonObject{{"1", "3"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}));

    // A radio chooses as its row does.
    press(remotes->cards()[3]->list()->tiles()[0]);
    ASSERT_TRUE(waitUntil([&] { return screen<RemoteButtonAssociationScreen>() && router().isIdle(); }));
    press(screen<RemoteButtonAssociationScreen>()->radio(1));
    ASSERT_TRUE(waitUntil([&] {
        return !remotes->isReading() && remotes->cards().size() == 4 && remotes->cards()[3]->channelNumber() == 1;
    }));
    EXPECT_EQ(remotes->cards()[0]->channelNumber(), 3);
}

TEST_F(SettingsScreensTest, BackFromTheAssociationScreenStoresNothing)
{
    // Runs at the larger size, and the association screen for button 2 starts with channel 2
    // selected.
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRemotesConfigurationRoute(), QSize(780, 1392)));
    auto *remotes = screen<SettingsRemotesConfigurationScreen>();
    ASSERT_TRUE(waitUntil([&] { return remotes->cards().size() == 4; }));
    press(remotes->cards()[1]->list()->tiles()[0]);
    ASSERT_TRUE(waitUntil([&] { return screen<RemoteButtonAssociationScreen>() && router().isIdle(); }));
    EXPECT_EQ(screen<RemoteButtonAssociationScreen>()->selectedChannel(), 2);
    picture("remote_button_association_780x1392");
    press(screen<RemoteButtonAssociationScreen>()->appBar()->backButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, SettingsRemotesConfigurationRoute::name}); }));
    // Going back stores nothing; a store would be on its way by now.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100), [&] { return remotes->cards().size() == 4; }));
    EXPECT_EQ(stored("REMOTES_CONFIGURATION"), std::nullopt);
    EXPECT_EQ(remotes->cards().size(), 4);
    picture("settings_remotes_configuration_780x1392");
}

TEST_F(SettingsScreensTest, TheStoredMapIsShownAsItIsAndAnUnreadableOneAsAnError)
{
    // Each case pairs the stored text with the (button, channel) cards expected. An empty list
    // means the map is refused and the error label is shown.
    const struct {
        const char *stored;
        QList<std::pair<int, int>> cards;
    } cases[] = {
        {R"({"1":"3"})", {{1, 3}}}, {R"({"1":"2","5":"4"})", {{1, 2}, {5, 4}}}, {R"({"1":3})", {}}, {"not json", {}}};
    for (const auto &c : cases) {
        // Stored before openScreen, because the screen reads the map when it opens.
        store("REMOTES_CONFIGURATION", c.stored);
        ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRemotesConfigurationRoute()));
        auto *remotes = screen<SettingsRemotesConfigurationScreen>();
        ASSERT_TRUE(waitUntil([&] { return !remotes->isReading(); })) << c.stored;
        QList<std::pair<int, int>> shown;
        for (RemoteButtonConfigurationCard *card : remotes->cards())
            shown.append({card->buttonNumber(), card->channelNumber()});
        EXPECT_EQ(shown, c.cards) << c.stored;
        // The error label is visible exactly when no cards are shown.
        EXPECT_EQ(remotes->errorLabel()->isVisible(), c.cards.isEmpty()) << c.stored;
        if (c.cards.isEmpty()) {
            EXPECT_TRUE(remotes->errorLabel()->text().startsWith("Error: ")) << c.stored;
        }
        app.reset();
    }
}

TEST_F(SettingsScreensTest, AnUnreadableMapIsExplainedInTheUsersWords)
{
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        // A value that is not a number makes the map unreadable. The label then shows "Error: "
        // followed by the translated invalid-configuration text.
        store("REMOTES_CONFIGURATION", R"({"1":"one"})");
        ASSERT_NO_FATAL_FAILURE(openScreen(SettingsRemotesConfigurationRoute(), size));
        auto *remotes = screen<SettingsRemotesConfigurationScreen>();
        ASSERT_TRUE(waitUntil([&] { return !remotes->isReading(); }));
        EXPECT_EQ(remotes->errorLabel()->text().toStdString(),
                  ("Error: " + en("failures.invalid_remotes_configuration")).toStdString());
        expectNoRawKeys();
        picture(QStringLiteral("settings_remotes_configuration_unreadable_%1x%2").arg(size.width()).arg(size.height()));
        app.reset();
    }
}

// ---- Account ------------------------------------------------------------------

TEST(SettingsAccountTexts, FailureTextsOfTheAccountScreen)
{
    // Not a fixture test, so the English table is loaded here first.
    Translations::instance().setTable("en", bundledTable("en"));
    const DbNotFoundFailure noRow(QStringLiteral("No user found in local database"));
    const StorageNotFoundFailure noEmail(QStringLiteral("No current user email found in local storage."));
    const UnknownFailure unknown(QStringLiteral("boom"));
    const BluetoothOperationFailure other(QStringLiteral("radio"));
    const struct {
        const CustomException *failure;
        bool debug;
        QString text;
    } cases[] = {
        {nullptr, false, en("failures.unknown")},
        {&noRow, false, en("failures.db_not_found")},
        {&noEmail, false, en("failures.db_not_found")},
        {&noEmail, true, en("failures.db_not_found")},
        {&unknown, false, en("failures.unknown")},
        {&other, false, en("failures.bluetooth_operation")},
        {&other, true, QStringLiteral("BluetoothOperationFailure(message: radio)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsAccountScreen::failureMessage(c.failure, c.debug), c.text)
            << (c.failure ? c.failure->className().toStdString() : "none");
}

TEST_F(SettingsScreensTest, AccountShowsTheSignedInUserAndABlankAddressAsNotAvailable)
{
    for (const QSize size : {QSize(390, 696), QSize(780, 1392)}) {
        ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute(), size));
        auto *account = screen<SettingsAccountScreen>();
        ASSERT_TRUE(waitUntil([&] { return account->informationCard() && account->informationCard()->isVisible(); }));
        // The information card holds 2 summary rows: the e-mail first, then the role.
        const QList<SummaryRowView *> rows = account->informationCard()->findChildren<SummaryRowView *>();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0]->valueView()->text(), kEmail);
        EXPECT_EQ(rows[1]->valueView()->text(),
                  en("features.settings.presentation.screens.account.values.role.administrator"));
        EXPECT_TRUE(account->dangerZone()->button()->isEnabled());
        // The button's rectangle is moved into window coordinates and must fit inside the window
        // at each size.
        const QRect button = account->dangerZone()->button()->rect().translated(
            account->dangerZone()->button()->mapTo(app.get(), QPoint(0, 0)));
        EXPECT_TRUE(app->rect().contains(button)) << size.width();
        expectNoRawKeys();
        picture(QStringLiteral("settings_account_%1x%2").arg(size.width()).arg(size.height()));
        app.reset();
    }

    // Makes the row's e-mail blank and its role technician. Storing the same blank string as
    // CURRENT_USER still matches the row, so the card opens and shows the not-available text for
    // the e-mail.
    sql(QStringLiteral("UPDATE \"user\" SET \"email\" = '   ', \"role\" = 'technician'"));
    store("CURRENT_USER", "   ");
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute()));
    auto *account = screen<SettingsAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return account->informationCard() && account->informationCard()->isVisible(); }));
    const QList<SummaryRowView *> rows = account->informationCard()->findChildren<SummaryRowView *>();
    EXPECT_EQ(rows[0]->valueView()->text(), en("miscellaneous.texts.not_available"));
    EXPECT_EQ(rows[1]->valueView()->text(),
              en("features.settings.presentation.screens.account.values.role.technician"));
}

TEST_F(SettingsScreensTest, AnUnreadableUserShowsItsFailureWithARetry)
{
    // Each case breaks one thing before the screen opens and mends it before Retry, with the
    // failure text expected in between.
    const struct {
        const char *name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        QString text;
    } cases[] = {
        {"no signed-in e-mail", [&] { runTask(storage().deleteValue("CURRENT_USER")); },
         [&] { store("CURRENT_USER", kEmail); }, en("failures.db_not_found")},
        {"no local row", [&] { store("CURRENT_USER", "eve@example.com"); }, [&] { store("CURRENT_USER", kEmail); },
         en("failures.db_not_found")},
        // Roles are a closed set: a row with another one can not be read.
        {"unknown role", [&] { sql("UPDATE \"user\" SET \"role\" = 'installer'"); },
         [&] { sql("UPDATE \"user\" SET \"role\" = 'administrator'"); }, en("failures.unknown")},
    };
    for (const auto &c : cases) {
        c.breakIt();
        ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute()));
        auto *account = screen<SettingsAccountScreen>();
        // The retry widget must become visible with the case's failure message.
        ASSERT_TRUE(waitUntil([&] { return account->retryError()->isVisible(); })) << c.name;
        EXPECT_EQ(account->retryError()->message(), c.text) << c.name;
        if (std::string(c.name) == "no signed-in e-mail")
            picture("settings_account_failure_390x696");
        c.mendIt();
        // Retry reloads after the mend; the card must appear and the retry widget must be hidden.
        press(account->retryError()->retryButton());
        ASSERT_TRUE(waitUntil([&] { return account->informationCard() && account->informationCard()->isVisible(); }))
            << c.name;
        EXPECT_FALSE(account->retryError()->isVisible());
        app.reset();
    }
}

TEST_F(SettingsScreensTest, DeletionOfflineIsRefusedBeforeAnyRequest)
{
    // Reports no connection, so the delete button must stop at the warning toast.
    auto offline = std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::none});
    connectivity = offline;
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute()));
    auto *account = screen<SettingsAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return account->dangerZone()->isVisible(); }));
    // Requests sent while the screen loaded are cleared, so only what follows the press is
    // counted.
    cloud.clearRequests();
    press(account->dangerZone()->button());
    ASSERT_TRUE(waitUntil([&] { return !toastTexts().isEmpty(); }));
    EXPECT_EQ(toastTexts(),
              QStringList{en("miscellaneous.toasts.warning.title") + ": " +
                          en("features.settings.presentation.screens.account.toasts.warning.internet_required")});
    // The press causes exactly one check, and neither a dialog nor any request follows it.
    EXPECT_EQ(offline->checks, 1);
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(SettingsScreensTest, ClosingTheScreenDuringTheConnectionCheckDoesNothingFurther)
{
    auto held = std::make_shared<HeldConnectivitySource>();
    connectivity = held;
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute()));
    auto *account = screen<SettingsAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return account->dangerZone()->isVisible(); }));
    cloud.clearRequests();
    press(account->dangerZone()->button());
    // Waits until the check has started but is still held, then leaves the screen.
    ASSERT_TRUE(waitUntil([&] { return held->checks == 1; }));
    press(account->appBar()->backButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
    // Releasing the check after the screen has gone makes the coroutine resume with an answer that
    // no screen is left to act on.
    held->released = true;
    ASSERT_TRUE(waitUntil([&] { return held->answered; }));
    // What a live screen would do next, a dialog or a request, would show within moments.
    EXPECT_TRUE(
        test::holdsFor(std::chrono::milliseconds(100), [&] { return !dialog() && cloud.requests().isEmpty(); }));
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(toastTexts().isEmpty());
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(SettingsScreensTest, CancellingTheConfirmationSendsNothing)
{
    connectivity = std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute()));
    auto *account = screen<SettingsAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return account->dangerZone()->isVisible(); }));
    press(account->dangerZone()->button());
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
    picture("settings_account_delete_confirm_390x696");
    ASSERT_NO_FATAL_FAILURE(answer(false));
    // Nothing is sent within 50ms of cancelling, and the delete status is still initial.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50),
                               [&] { return cloud.requestsTo("DELETE", "/users/me").isEmpty(); }));
    EXPECT_EQ(account->cubit()->state().deleteStatus, AccountDeleteStatus::initial);
}

TEST_F(SettingsScreensTest, ADeletedAccountIsSignedOutWithItsLocalDataRemoved)
{
    connectivity = std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
    // The signed-in user's local row exists before deletion.
    ASSERT_EQ(count("SELECT COUNT(*) FROM \"user\""), 1);
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute()));
    auto *account = screen<SettingsAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return account->dangerZone()->isVisible(); }));
    press(account->dangerZone()->button());
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_TRUE(waitUntil([&] { return stackIs({WelcomeRoute::name}); }));
    // A single DELETE removes the user from the cloud, deletes the local row, signs out and clears
    // both keys.
    EXPECT_EQ(cloud.requestsTo("DELETE", "/users/me").size(), 1);
    EXPECT_TRUE(cloud.state().users.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"user\""), 0);
    EXPECT_EQ(auth->status(), AuthenticationStatus::unauthenticated);
    EXPECT_EQ(stored("TOKEN"), std::nullopt);
    EXPECT_EQ(stored("CURRENT_USER"), std::nullopt);
    // Uses contains, not equality, because other toasts may be present alongside the success
    // toast.
    EXPECT_TRUE(toastTexts().contains(en("miscellaneous.toasts.success.title") + ": " +
                                      en("features.settings.presentation.screens.account.toasts.success.deleted")));
}

TEST_F(SettingsScreensTest, AFailedDeletionKeepsTheUserSignedInAndTheButtonUsable)
{
    connectivity = std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
    // The cloud answers the account DELETE request with status 503.
    cloud.setFault("DELETE", "/users/me", test::CloudFault{503, std::nullopt, 300ms});
    ASSERT_NO_FATAL_FAILURE(openScreen(SettingsAccountRoute()));
    auto *account = screen<SettingsAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return account->dangerZone()->isVisible(); }));
    press(account->dangerZone()->button());
    ASSERT_NO_FATAL_FAILURE(answer(true));
    // While the request runs the button shows it and back is refused.
    ASSERT_TRUE(waitUntil([&] { return account->dangerZone()->button()->isLoading(); }));
    EXPECT_FALSE(account->dangerZone()->button()->isEnabled());
    EXPECT_FALSE(account->requestBack());
    picture("settings_account_deleting_390x696");
    // After the failure the generic unknown toast is shown. The button works again, the screen
    // stays, and the user, the local row and the cloud record all remain.
    ASSERT_TRUE(waitUntil([&] { return account->cubit()->state().deleteStatus == AccountDeleteStatus::failure; }));
    EXPECT_EQ(toastTexts(), QStringList{en("miscellaneous.toasts.error.title") + ": " + en("failures.unknown")});
    EXPECT_TRUE(account->dangerZone()->button()->isEnabled());
    EXPECT_FALSE(account->dangerZone()->button()->isLoading());
    EXPECT_TRUE(stackIs({SyncRoute::name, SettingsAccountRoute::name}));
    EXPECT_EQ(auth->status(), AuthenticationStatus::authenticated);
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"user\""), 1);
    EXPECT_EQ(cloud.state().users.size(), 1);
}

} // namespace
} // namespace kelvora
