/*
 * Runs the application's account flow against a CloudDouble, a keychain and a database file:
 * welcome, sign-in, registration with e-mail confirmation, and forgotten and reset passwords.
 * SetUp seeds the cloud and loads BASE_URL; registerServices builds the container; startAuth
 * creates the AuthService; openApp builds a MainApp whose router binds test::standIn pages for the
 * synchronisation, home and settings routes. restart and resetBetweenCases rebuild the container
 * while the stores keep their contents, so one test can play several runs in a row. Tests click
 * and type with QTest, then wait on the router's stack and check the cloud's recorded requests,
 * the toasts and the stored values.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include "app/app_entry.h"
#include "app/injection.h"
#include "app/main_app.h"
#include "app/routing/router_options.h"
#include "core/config/build_variant.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/network/api_client.h"
#include "core/platform/app_links.h"
#include "core/platform/dbus_notification_plugin.h"
#include "core/platform/preferences_store.h"
#include "core/platform/secure_store.h"
#include "core/presentation/screens/email_sent_screen.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/email_sent_animation.h"
#include "core/presentation/widgets/password_eye_button.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "features/auth/bloc/forgot_password_cubit.h"
#include "features/auth/bloc/register_bloc.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/welcome_screen.h"
#include "features/auth/presentation/widgets/auth_link_button.h"
#include "features/auth/presentation/widgets/forgot_password_form.h"
#include "features/auth/presentation/widgets/login_form.h"
#include "features/auth/presentation/widgets/register_form.h"
#include "features/auth/presentation/widgets/reset_password_form.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/locale_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/english_texts.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"
#include "support/uncaught_errors.h"

namespace kelvora {
namespace {

using test::bundledTable;
using test::standIn;

using namespace std::chrono_literals;
using test::CloudFault;
using test::runTask;
using test::waitUntil;

// The account SetUp seeds in the cloud; tests sign in with this pair unless a case changes the
// password.
const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("correct horse battery");

// Translates through whichever table Translations holds at the moment, so in the language loop
// below it yields Italian too; args fill the key's placeholders.
QString en(const QString &key, const QHash<QString, QString> &args = {})
{
    return Translations::instance().translate(key, args);
}

// The running application (root view, router with its guard and the bound
// screens) over the real keychain, a real database file and the cloud double.
// The synchronisation and home screens are stand-ins here.
class AuthFlowTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // startKeychain gives the secure store a running service; every stored value in these
        // tests depends on it.
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        // One user record in the cloud's users collection, taken from the kUserJson fixture.
        cloud.state().seed(QJsonObject{{"users", QJsonArray{test::jsonObject(test::kUserJson)}}});
        cloud.state().auth.addAccount(kEmail, kPassword);
        // The cloud serves both bundled tables, so a fetch under /translations/ succeeds for
        // either language.
        cloud.state().translations.insert("en", bundledTable("en"));
        cloud.state().translations.insert("it", bundledTable("it"));
        // The locale preference and the loaded table agree on English before any service starts.
        PreferencesStore::platform()->setString(PreferenceKeys::locale, QStringLiteral("en"));
        Translations::instance().setTable("en", bundledTable("en"));

        // BASE_URL must be in Env before registerServices, which reads it from there when Env is
        // loaded.
        Env::loadFromText(QStringLiteral("BASE_URL=") + cloud.baseUrl());
        registerServices();
        // Drops any link an earlier test left pending, so none opens a route here.
        AppLinks::instance().takePendingLinks();
    }

    void TearDown() override
    {
        // The root view goes first, before Env is cleared and the base fixture tears down.
        app.reset();
        AppLinks::instance().takePendingLinks();
        Env::clear();
        KelvoraTest::TearDown();
    }

    AuthService &startAuth()
    {
        // Runs initialize to completion over the services registerServices put in the locator, so
        // it must follow that call; the result is registered as the AuthStatusSource and under its
        // own type.
        ServiceLocator &locator = serviceLocator();
        auth =
            runTask(AuthService::initialize({locator.getShared<ApiClient>(), locator.getShared<SecureStorageService>(),
                                             locator.getShared<AppService>(), locator.getShared<UserService>()}));
        serviceLocator().registerSingleton<AuthStatusSource>(auth);
        serviceLocator().registerSingleton(auth);
        return *auth;
    }

    // The container of a process; the stores (keychain, database file) stay.
    void registerServices()
    {
        auto &locator = serviceLocator();
        // Short time-outs, so that a silent cloud shows within the test.
        const QString baseUrl = Env::isLoaded() ? Env::value("BASE_URL") : cloud.baseUrl();
        // 1500 ms is below the 2500 ms delay of the time-out case, so that case fails well within
        // the 6 s the test waits.
        auto client = std::make_shared<ApiClient>(ApiClientOptions{baseUrl, 1500ms, 0ms, 1500ms});
        // The file keeps its path across restart, so what one start writes is there on the next.
        auto database = std::make_shared<AppDatabase>(tempPath(QStringLiteral("auth.sqlite")));
        // Built over whatever SecureStore::platform() returns now, which is how UnavailableStore
        // gets in after setPlatform and restart.
        auto storage = std::make_shared<SecureStorageService>(SecureStore::platform());
        auto appService = std::make_shared<AppService>(storage);
        auto cache = std::make_shared<TranslationCacheService>(tempPath("translations"));
        // The sign-in starts later, in startAuth: a test decides what it finds stored.
        locator.registerSingleton(client);
        locator.registerSingleton(database);
        locator.registerSingleton(storage);
        locator.registerSingleton(appService);
        // UserService shares the database, client and AppService instances registered here.
        locator.registerSingleton(std::make_shared<UserService>(database, client, appService));
        locator.registerSingleton<NotificationPlugin>(std::make_shared<DbusNotificationPlugin>());
        locator.registerSingleton(cache);
        locator.registerSingleton(std::make_shared<LocaleService>(cache, client));
        // Link handling is registered last, with the other services already in the locator.
        registerAppLinks(locator);
    }

    // Ends the running application; the next openApp is a new start.
    void restart()
    {
        // The view goes before the service it was built over, and both before the locator is
        // emptied and refilled; keychain and database file keep their contents.
        app.reset();
        auth.reset();
        serviceLocator().reset();
        registerServices();
    }

    // A stored login, as a sign-in on an earlier run leaves it.
    void signInEarlier()
    {
        // The login goes through the service, not the form; restart then drops that AuthService,
        // so the next openApp starts from the stored login.
        startAuth();
        runTask(auth->login(AuthApiRequest{kEmail, kPassword}));
        restart();
    }

    // The next case starts from an empty secure store and the account as seeded.
    void resetBetweenCases()
    {
        // deleteAll also removes FIRST_LAUNCH, so each case sets it again; addAccount restores the
        // seeded password after a case that reset it.
        runTask(storage().deleteAll());
        cloud.state().auth.addAccount(kEmail, kPassword);
        restart();
    }

    // Starts the root view; the first route opens behind the guard.
    void openApp(QSize size = {390, 696})
    {
        // Reuses an AuthService already started in this run; otherwise starts one, which reads
        // what the store holds now.
        if (!auth)
            startAuth();
        AppRouter::Options options = appRouterOptions();
        // Route changes run without animation, so the router turns idle sooner.
        options.animated = false;
        options.screens.insert(SyncRoute::name, [](const PageRouteInfo &) { return standIn(SyncRoute::name); });
        options.screens.insert(HomeRoute::name, [](const PageRouteInfo &) { return standIn(HomeRoute::name); });
        options.screens.insert(SettingsRoute::name, [](const PageRouteInfo &) { return standIn(SettingsRoute::name); });
        app = std::make_unique<MainApp>(new AppRouter(options));
        app->resize(size);
        app->show();
        // An ASSERT here only leaves openApp, so every caller wraps it in ASSERT_NO_FATAL_FAILURE
        // to stop the test too.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        app->activateWindow();
        (void)QTest::qWaitForWindowActive(app.get()); // focus checks below tell if it failed
        // Ready once the route the guard chose has a screen and no transition runs.
        ASSERT_TRUE(waitUntil([&] { return router().isIdle() && router().currentScreen(); }));
    }

    AppRouter &router() const { return app->router(); }
    bool showing(const QString &routeName) const
    {
        // Only an idle router counts, so a route still coming in is not yet showing.
        return router().isIdle() && router().currentRouteName() == routeName;
    }
    bool stackIs(const QStringList &names) const { return router().isIdle() && router().stackRouteNames() == names; }
    // Null when the top screen is of another type, which tests use to ask which screen is on top.
    template <class Screen> Screen *screen() const { return qobject_cast<Screen *>(router().currentScreen()); }

    QList<CustomToast *> toasts() const { return app->findChildren<CustomToast *>(); }
    // The toasts that came since `before` was taken (earlier ones may have gone by then).
    // Held weakly: a new toast may take the address of one that has gone.
    using ToastSet = QList<QPointer<CustomToast>>;
    ToastSet toastSet() const
    {
        ToastSet set;
        for (CustomToast *toast : toasts())
            set.append(toast);
        return set;
    }
    QList<CustomToast *> toastsSince(const ToastSet &before) const
    {
        QList<CustomToast *> added;
        for (CustomToast *toast : toasts()) {
            // A QPointer to a destroyed toast reads null, so it never equals a new toast at the
            // same address.
            const bool known = std::any_of(before.begin(), before.end(),
                                           [toast](const QPointer<CustomToast> &old) { return old == toast; });
            if (!known)
                added.append(toast);
        }
        return added;
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (CustomToast *toast : toasts())
            texts << toast->title() + QStringLiteral(": ") + toast->message();
        return texts;
    }

    SecureStorageService &storage() const { return serviceLocator().get<SecureStorageService>(); }
    // Both block on the current container's secure storage until the read or write finishes.
    std::optional<QString> stored(const QString &key) const { return runTask(storage().readValue(key)); }
    void store(const QString &key, const QString &value) const { runTask(storage().writeValue(key, value)); }

    static void type(CustomTextField *field, const QString &text)
    {
        // Focusing with a tab reason takes focus off the previous field, which is what makes a
        // form check the field just left.
        field->lineEdit()->setFocus(Qt::TabFocusReason);
        // Clearing first lets a test retype a field between cases.
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // A left click at the button's centre, the same path as a user's press.
    static void press(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    void picture(const QString &name) const
    {
        // Waits for the window to settle before grabbing it; whether the file is written now or
        // waits follows the pictures rules.
        ASSERT_TRUE(test::settleForPicture(app.get()));
        ASSERT_TRUE(test::savePicture(app->grab(), screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Started in SetUp and shared by every start within one test.
    test::CloudDouble cloud;
    // Empty until startAuth; restart empties it again.
    std::shared_ptr<AuthService> auth;
    // Empty until openApp; reset between starts.
    std::unique_ptr<MainApp> app;
};

TEST(AuthTexts, EveryKeyOfTheAccountScreensHasATextInBothLanguages)
{
    const QStringList keys{
        "failures.secure_store_unavailable",
        "failures.login_invalid_credentials",
        "failures.user_already_exists",
        "miscellaneous.validations.required",
        "miscellaneous.validations.email",
        "core.presentation.screens.email_sent.title",
        "core.presentation.screens.email_confirmed.login_failed",
        "features.auth.presentation.screens.welcome.title",
        "features.auth.presentation.screens.welcome.subtitle",
        "features.auth.presentation.screens.welcome.button.start",
        "features.auth.presentation.screens.login.title",
        "features.auth.presentation.screens.login.subtitle",
        "features.auth.presentation.widgets.login_form.form.email",
        "features.auth.presentation.widgets.login_form.form.password",
        "features.auth.presentation.widgets.login_form.button.forgot_password",
        "features.auth.presentation.widgets.login_form.button.login",
        "features.auth.presentation.widgets.login_form.text.no_account",
        "features.auth.presentation.widgets.login_form.button.register",
        "features.auth.presentation.screens.register.title",
        "features.auth.presentation.screens.register.subtitle",
        "features.auth.presentation.screens.register.confirm_email.subtitle",
        "features.auth.presentation.widgets.register_form.form.email",
        "features.auth.presentation.widgets.register_form.form.company_name",
        "features.auth.presentation.widgets.register_form.form.country",
        "features.auth.presentation.widgets.register_form.form.password",
        "features.auth.presentation.widgets.register_form.form.confirm_password",
        "features.auth.presentation.widgets.register_form.form.data_consent",
        "features.auth.presentation.widgets.register_form.validation.passwords_not_matching",
        "features.auth.presentation.widgets.register_form.validation.data_consent_required",
        "features.auth.presentation.widgets.register_form.button.register",
        "features.auth.presentation.screens.forgot_password.title",
        "features.auth.presentation.screens.forgot_password.subtitle",
        "features.auth.presentation.screens.forgot_password.email_sent_subtitle",
        "features.auth.presentation.widgets.forgot_password_form.form.email",
        "features.auth.presentation.widgets.forgot_password_form.button.submit",
        "features.auth.presentation.screens.reset_password.title",
        "features.auth.presentation.screens.reset_password.subtitle",
        "features.auth.presentation.screens.reset_password.invalid_link",
        "features.auth.presentation.screens.reset_password.toast_success",
        "features.auth.presentation.widgets.reset_password_form.form.password",
        "features.auth.presentation.widgets.reset_password_form.form.confirm_password",
        "features.auth.presentation.widgets.reset_password_form.validation.passwords_not_matching",
        "features.auth.presentation.widgets.reset_password_form.button.submit",
    };
    // Each language's table is set before its keys are checked, so en() translates into it.
    for (const QString language : {"en", "it"}) {
        Translations::instance().setTable(language, bundledTable(language));
        for (const QString &key : keys)
            EXPECT_NE(en(key), key) << language.toStdString() << " " << key.toStdString();
    }
    // The field placeholder must be filled exactly once.
    EXPECT_EQ(en("miscellaneous.validations.required", {{"field", "X"}}).count("X"), 1);
}

// ---- First start, welcome, guard ---------------------------------------------

TEST_F(AuthFlowTest, FirstStartShowsWelcomeWhoseStartLeadsToSignInForGood)
{
    // On an empty store the start writes FIRST_LAUNCH as true and the guard opens welcome.
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return showing(WelcomeRoute::name); }));
    EXPECT_EQ(stored("FIRST_LAUNCH"), "true");
    auto *welcome = screen<WelcomeScreen>();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->titleLabel()->text(), en("features.auth.presentation.screens.welcome.title"));
    // Nothing is stored, so no sign-in is attempted.
    EXPECT_TRUE(cloud.requestsTo("POST", "/auth/local").isEmpty());
    picture("auth_welcome_390x696");

    // The start button stores FIRST_LAUNCH as false and replaces welcome with sign-in.
    press(welcome->startButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    EXPECT_EQ(stored("FIRST_LAUNCH"), "false");
    // Alone on the stack: no back button.
    EXPECT_FALSE(screen<LoginScreen>()->appBar()->isBackShown());

    // The next start goes straight to sign-in.
    app.reset();
    // Resetting only the view keeps the services and the stored false, so this second root view
    // opens sign-in directly, here at a wider size.
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(780, 1000)));
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    picture("auth_login_780x1000");
}

TEST_F(AuthFlowTest, WelcomeFitsTheSmallestAndAWideWindow)
{
    // Each size gets its own root view, reset at the end of the loop body so the next openApp
    // starts anew.
    for (const QSize size : {QSize(390, 696), QSize(780, 1392)}) {
        ASSERT_NO_FATAL_FAILURE(openApp(size));
        ASSERT_TRUE(waitUntil([&] { return showing(WelcomeRoute::name); }));
        auto *welcome = screen<WelcomeScreen>();
        const QRect button = welcome->startButton()->geometry();
        // The start button must lie below the title and inside the screen, and the picture found
        // by its object name must not reach above the top.
        EXPECT_GE(button.top(), welcome->titleLabel()->geometry().bottom()) << size.width();
        EXPECT_LE(button.bottom(), welcome->height()) << size.width();
        EXPECT_GE(welcome->findChild<QWidget *>("welcomePicture")->geometry().top(), 0);
        picture(QStringLiteral("auth_welcome_%1x%2").arg(size.width()).arg(size.height()));
        app.reset();
    }
}

TEST_F(AuthFlowTest, StoredLoginOpensTheSynchronisationRouteWithoutAskingTheServer)
{
    signInEarlier();
    // After signInEarlier the container is new but the stored login remains; clearing the requests
    // leaves only those of this start.
    cloud.clearRequests();
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
    EXPECT_EQ(auth->status(), AuthenticationStatus::authenticated);
    // Only the language's table is fetched.
    for (const test::CloudRequest &request : cloud.requests())
        EXPECT_TRUE(request.path.startsWith("/translations/")) << request.path.toStdString();
}

TEST_F(AuthFlowTest, ExpiryAnywhereReturnsToSignInAndDropsTheHeldNavigation)
{
    signInEarlier();
    // From here the cloud checks tokens, so expired ones make requests fail.
    cloud.state().auth.requireToken = true;
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
    router().push(HomeRoute());
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, HomeRoute::name}); }));

    // Both tokens refused: the refresh fails and the login ends.
    cloud.state().auth.expireAccessTokens();
    cloud.state().auth.expireRefreshTokens();
    // Any call can end the session: this one fails with ApiError, and the router is expected back
    // on sign-in with status sessionExpired.
    EXPECT_THROW(runTask(serviceLocator().get<ApiClient>().get("/gateways")), ApiError);
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    EXPECT_EQ(auth->status(), AuthenticationStatus::sessionExpired);

    // Signing in again leads to the synchronisation screen once, through the
    // sign-in screen's own navigation.
    auto *login = screen<LoginScreen>();
    type(login->form()->email(), kEmail);
    type(login->form()->password(), kPassword);
    press(login->form()->submitButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
    // A second navigation would follow the first within moments.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100),
                               [&] { return router().stackRouteNames() == QStringList{SyncRoute::name}; }));
}

// ---- Sign-in -------------------------------------------------------------------

TEST_F(AuthFlowTest, SignInLetsTheHeldSynchronisationRouteThrough)
{
    // FIRST_LAUNCH false skips welcome, so sign-in is the first route.
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    auto *login = screen<LoginScreen>();
    EXPECT_EQ(login->heading()->titleLabel()->text(), en("features.auth.presentation.screens.login.title"));
    picture("auth_login_390x696");

    type(login->form()->email(), kEmail);
    type(login->form()->password(), kPassword);
    press(login->form()->submitButton());
    // The second press finds the button disabled while the sign-in runs.
    EXPECT_FALSE(login->form()->submitButton()->isEnabled());
    EXPECT_TRUE(login->form()->submitButton()->isLoading());
    // Ignored while the button is disabled, so a single sign-in request is counted below.
    press(login->form()->submitButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
    EXPECT_EQ(cloud.requestsTo("POST", "/auth/local").size(), 1);
    EXPECT_EQ(auth->status(), AuthenticationStatus::authenticated);
    // CURRENT_USER holds the e-mail signed in with.
    EXPECT_EQ(stored("CURRENT_USER"), kEmail);
    // A successful sign-in shows no toast.
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(AuthFlowTest, AGuardedLinkDuringSignInStillGetsTheStartUpSynchronisation)
{
    const struct {
        const char *name;
        bool expired; // else a start without a login
    } cases[] = {{"at start", false}, {"after the session expired", true}};
    // Each case ends with resetBetweenCases, so the next begins from an empty store and a new
    // container.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store("FIRST_LAUNCH", "false");
        if (c.expired) {
            // The expired case starts from a stored login, then makes the cloud check tokens.
            signInEarlier();
            cloud.state().auth.requireToken = true;
        }
        ASSERT_NO_FATAL_FAILURE(openApp());
        if (c.expired) {
            ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
            cloud.state().auth.expireAccessTokens();
            cloud.state().auth.expireRefreshTokens();
            // Expiring both tokens and making one call ends the session, as in the expiry test.
            EXPECT_THROW(runTask(serviceLocator().get<ApiClient>().get("/gateways")), ApiError);
        }
        ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
        // settings-route is guarded: without a login the router must not show it yet.
        AppLinks::instance().deliver(QUrl(QStringLiteral("kelvora://settings-route")));
        // The guard's page for it: sign-in, or welcome once the first-launch value went with the session.
        ASSERT_TRUE(waitUntil([&] {
            return stackIs({LoginRoute::name}) || stackIs({LoginRoute::name, WelcomeRoute::name});
        }));
        // When welcome comes up, its start button leads back to sign-in as on a first start.
        if (auto *welcome = screen<WelcomeScreen>())
            press(welcome->startButton());
        ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
        // The held settings route must not slip through during these 100 ms.
        EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100),
                                   [&] { return router().stackRouteNames() == QStringList{LoginRoute::name}; }));

        auto *login = screen<LoginScreen>();
        type(login->form()->email(), kEmail);
        type(login->form()->password(), kPassword);
        press(login->form()->submitButton());
        // After the login the held link opens above the synchronisation route, which the start-up
        // navigation still brings first.
        ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name, SettingsRoute::name}); }));
        EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100), [&] {
            return router().stackRouteNames() == QStringList{SyncRoute::name, SettingsRoute::name};
        }));
        // Token checks go off before the store and container are reset for the next case.
        cloud.state().auth.requireToken = false;
        resetBetweenCases();
    }
}

TEST_F(AuthFlowTest, FormsFocusTheirFirstEmptyFieldAndTakeItBackAfterAFailedSignIn)
{
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    // Null when focus is on anything but a line edit.
    const auto focusedField = [] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); };
    const struct {
        const char *name;
        // The whole stack to show, so forms opened from sign-in sit above it as in use.
        QList<PageRouteInfo> routes;
        QString field;
    } forms[] = {
        {"login", {LoginRoute()}, "email"},
        {"register", {LoginRoute(), RegisterRoute()}, "email"},
        {"forgot password", {LoginRoute(), ForgotPasswordRoute()}, "email"},
        {"reset password", {ResetPasswordRoute(QStringLiteral("A1"))}, "password"},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        // Replacing the whole stack reuses one root view for all four forms.
        router().replaceAll(f.routes);
        ASSERT_TRUE(
            waitUntil([&] { return router().isIdle() && router().stackRouteNames().size() == f.routes.size(); }));
        // Found by object name: email on three forms, password on the reset form, which has no
        // e-mail field.
        auto *field = router().currentScreen()->findChild<CustomTextField *>(f.field);
        ASSERT_TRUE(field);
        EXPECT_TRUE(waitUntil([&] { return focusedField() == field->lineEdit(); }));
    }
    // Back to a screen: the field the user left keeps the focus.
    router().replaceAll({LoginRoute()});
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    auto *login = screen<LoginScreen>();
    ASSERT_TRUE(waitUntil([&] { return focusedField() == login->form()->email()->lineEdit(); }));
    // Typed straight after the wait for focus, with no extra delay.
    QTest::keyClicks(login->form()->email()->lineEdit(), kEmail);
    // Typed at once after the screen shows: nothing is lost.
    EXPECT_EQ(login->form()->email()->text(), kEmail);

    // A wrong password sent with Enter, twice: each Enter signs in again, none opens registration.
    type(login->form()->password(), QStringLiteral("wrong"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Enter goes to whatever holds focus, which is the password field each time.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The request count must equal the attempt number, so each Enter sent exactly one sign-in.
        ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/auth/local").size() == attempt; }));
        ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }));
        // After the failure, focus is back on the password, so the next Enter submits again.
        EXPECT_TRUE(waitUntil([&] { return focusedField() == login->form()->password()->lineEdit(); }));
        EXPECT_EQ(router().stackRouteNames(), QStringList{LoginRoute::name});
    }
    picture("auth_login_failed_focused_390x696");

    // As the user finds it, in either language, at the smallest and a wide window.
    for (const QString language : {"en", "it"}) {
        // The preference is set before each new root view opens, so each opens in that language.
        PreferencesStore::platform()->setString(PreferenceKeys::locale, language);
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(language).arg(size.width()).toStdString());
            // Reset inside the loop, so each language and size gets a new root view over the same
            // services.
            app.reset();
            ASSERT_NO_FATAL_FAILURE(openApp(size));
            ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
            EXPECT_TRUE(
                waitUntil([&] { return focusedField() == screen<LoginScreen>()->form()->email()->lineEdit(); }));
            picture(QStringLiteral("auth_login_focused_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()));
        }
    }
}

TEST_F(AuthFlowTest, SignInFailuresShowOneToastEachAndKeepTheForm)
{
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    auto *login = screen<LoginScreen>();
    // A 400, whatever its body, shows as invalid credentials; other failures show as unknown.
    const QString invalid = en("failures.login_invalid_credentials");
    const QString unknown = en("failures.unknown");
    const struct {
        const char *name;
        QString password;
        std::optional<CloudFault> fault;
        QString message;
    } cases[] = {
        {"wrong password", "wrong", std::nullopt, invalid},
        {"400 without a body", kPassword, CloudFault{.status = 400, .body = ""}, invalid},
        {"400 with another body", kPassword, CloudFault{.status = 400, .body = R"({"message": "no"})"}, invalid},
        {"server error", kPassword, CloudFault{.status = 500}, unknown},
        {"time-out", kPassword, CloudFault{.delay = 2500ms}, unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults from the previous case go first; the wrong-password case runs against the cloud
        // as seeded.
        cloud.clearFaults();
        if (c.fault)
            cloud.setFault("POST", "/auth/local", *c.fault);
        type(login->form()->email(), kEmail);
        type(login->form()->password(), c.password);
        // Twice in a row: one toast per failure.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Taken before each press, so only this attempt's toast is counted.
            const ToastSet before = toastSet();
            press(login->form()->submitButton());
            // 6 s leaves room for the 1500 ms client time-out in the time-out case.
            ASSERT_TRUE(waitUntil([&] { return !toastsSince(before).isEmpty(); }, 6s));
            const CustomToast *toast = toastsSince(before).constFirst();
            EXPECT_EQ(toast->type(), ToastType::error);
            EXPECT_EQ(toast->message(), c.message);
            EXPECT_EQ(toast->title(), en("miscellaneous.toasts.error.title"));
            // The form must be usable again before the second attempt.
            ASSERT_TRUE(waitUntil([&] { return login->form()->submitButton()->isEnabled(); }));
            // No second toast for the same failure within 50 ms.
            EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return toastsSince(before).size() == 1; }))
                << "one toast";
        }
        EXPECT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
        // The e-mail stays in the form after the failure.
        EXPECT_EQ(login->form()->email()->text(), kEmail);
        EXPECT_EQ(auth->status(), AuthenticationStatus::unauthenticated);
        if (QString(c.name) == "server error")
            picture("auth_login_failure_390x696");
    }
}

TEST_F(AuthFlowTest, SignInThatCannotReachTheCloudNamesTheHostAndTheSettingToCheck)
{
    // Listening and closing at once yields a local port where nothing listens, so connections to
    // it are refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    // The settings file the message must name.
    const QString settings = tempPath("settings/.env");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    const struct {
        const char *name;
        QString baseUrl;
        QString host;
    } cases[] = {
        {"refused", QStringLiteral("http://127.0.0.1:%1").arg(closedPort),
         QStringLiteral("127.0.0.1:%1").arg(closedPort)},
        {"no scheme", "cloud.example.com", "cloud.example.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(settings);
        // Truncated so each case's file holds only its own BASE_URL.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("BASE_URL=" + c.baseUrl.toUtf8() + "\n");
        file.close();
        Env::load(settings);
        // restart rebuilds the client from the newly loaded Env, so it uses this case's address.
        restart();
        // Stored after restart, through the new container's storage over the same keychain.
        store("FIRST_LAUNCH", "false");
        ASSERT_NO_FATAL_FAILURE(openApp());
        ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
        auto *login = screen<LoginScreen>();
        type(login->form()->email(), kEmail);
        type(login->form()->password(), kPassword);
        const ToastSet before = toastSet();
        press(login->form()->submitButton());
        ASSERT_TRUE(waitUntil([&] { return !toastsSince(before).isEmpty(); }, 6s));
        const QString message = toastsSince(before).constFirst()->message();
        // Host and file are filled in; the host appears without scheme, or as given when it has
        // none.
        EXPECT_EQ(message, en("failures.cloud_unreachable", {{"host", c.host}, {"file", settings}}));
        // Also checked by content, so host, BASE_URL and the file path must appear in the shown
        // text.
        EXPECT_TRUE(message.contains(c.host) && message.contains("BASE_URL") && message.contains(settings))
            << message.toStdString();
        EXPECT_EQ(auth->status(), AuthenticationStatus::unauthenticated);
        if (QString(c.name) == "refused")
            picture("auth_login_cloud_unreachable_390x696");
    }
}

TEST_F(AuthFlowTest, InvalidSignInInputNeverReachesTheServer)
{
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    LoginForm *form = screen<LoginScreen>()->form();
    const QString emailLabel = en("features.auth.presentation.widgets.login_form.form.email");
    const QString passwordLabel = en("features.auth.presentation.widgets.login_form.form.password");

    // Checked when the field loses focus.
    type(form->email(), "not-an-address");
    // No error while typing.
    EXPECT_FALSE(form->email()->errorText());
    // Moving focus to the password is what triggers the check.
    form->password()->lineEdit()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return form->email()->errorText().has_value(); }));
    EXPECT_EQ(*form->email()->errorText(), en("miscellaneous.validations.email"));

    // The errors expected after one press of submit; nullopt means the field is accepted.
    const struct {
        QString email, password;
        std::optional<QString> emailError, passwordError;
    } cases[] = {
        {"", "", en("miscellaneous.validations.required", {{"field", emailLabel}}),
         en("miscellaneous.validations.required", {{"field", passwordLabel}})},
        {"ada@", kPassword, en("miscellaneous.validations.email"), std::nullopt},
        {kEmail, "", std::nullopt, en("miscellaneous.validations.required", {{"field", passwordLabel}})},
    };
    for (const auto &c : cases) {
        type(form->email(), c.email);
        type(form->password(), c.password);
        // Submit checks every field at once, not only those left.
        press(form->submitButton());
        EXPECT_EQ(form->email()->errorText(), c.emailError) << c.email.toStdString();
        EXPECT_EQ(form->password()->errorText(), c.passwordError) << c.email.toStdString();
    }
    picture("auth_login_invalid_390x696");
    // None of these presses sent a sign-in.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100),
                               [&] { return cloud.requestsTo("POST", "/auth/local").isEmpty(); }));

    // The eye shows and hides the password.
    EXPECT_EQ(form->password()->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form->passwordEye()->showsOpenEye());
    // The eye switches both the echo mode and its own icon, and a second press switches both back.
    press(form->passwordEye());
    EXPECT_EQ(form->password()->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(form->passwordEye()->showsOpenEye());
    press(form->passwordEye());
    EXPECT_EQ(form->password()->lineEdit()->echoMode(), QLineEdit::Password);
}

// Leaving the sign-in for one of its links and coming back finds the form as
// it was left: a field nobody has filled in yet is not refused on the way out.
TEST_F(AuthFlowTest, ComingBackToSignInFindsNoRefusalOfAnUntouchedField)
{
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    LoginForm *form = screen<LoginScreen>()->form();
    // The form starts with focus in the e-mail field, so following a link leaves a field nobody
    // filled.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == form->email()->lineEdit(); }));
    const struct {
        const char *link;
        AuthLinkButton *button;
        QString opens;
    } cases[] = {{"register", form->registerLink(), RegisterRoute::name},
                 {"forgot password", form->forgotPasswordLink(), ForgotPasswordRoute::name}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        press(c.button);
        ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, c.opens}); }));
        // Escape on the focused widget pops the link's screen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
        // Streams the text of an unexpected error into the failure message.
        EXPECT_FALSE(form->email()->errorText()) << form->email()->errorText().value_or(QString()).toStdString();
        EXPECT_FALSE(form->password()->errorText());
    }
    picture("auth_login_back_from_a_link_390x696");
    // A field the user did leave empty is still refused when the user leaves it.
    form->email()->lineEdit()->setFocus(Qt::TabFocusReason);
    // Tabbing out of the empty field the user entered does bring its error.
    QTest::keyClick(form->email()->lineEdit(), Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([&] { return form->email()->errorText().has_value(); }));
}

// ---- Registration and confirmation ------------------------------------------------

TEST_F(AuthFlowTest, RegistrationConfirmationSignsInAndOpensTheSynchronisationRoute)
{
    const QString email = QStringLiteral("new@example.com");
    const QString password = QStringLiteral("a new secret");
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    // The register link pushes its screen above sign-in, which gives it a back button.
    press(screen<LoginScreen>()->form()->registerLink());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, RegisterRoute::name}); }));
    auto *registration = screen<RegisterScreen>();
    EXPECT_TRUE(registration->appBar()->isBackShown());
    picture("auth_register_390x696");

    RegisterForm *form = registration->form();
    type(form->email(), email);
    type(form->companyName(), "Gates & Co");
    type(form->password(), password);
    type(form->confirmPassword(), password);
    // Ticks the data consent; without it the form refuses to submit.
    press(form->dataConsent()->box());
    press(form->submitButton());
    // On success an e-mail-sent screen replaces registration above sign-in.
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, EmailSentRoute::name}); }));
    auto *sent = screen<EmailSentScreen>();
    EXPECT_EQ(sent->subtitleLabel()->text(), en("features.auth.presentation.screens.register.confirm_email.subtitle"));
    picture("auth_email_sent_390x696");

    // The request as the cloud received it: the e-mail twice, an untouched country empty.
    const QList<test::CloudRequest> sentRequests = cloud.requestsTo("POST", "/auth/local/register");
    ASSERT_EQ(sentRequests.size(), 1);
    // username repeats the e-mail, and the untouched country goes as an empty string.
    EXPECT_EQ(sentRequests[0].json().toObject(), (QJsonObject{{"username", email},
                                                              {"email", email},
                                                              {"password", password},
                                                              {"company_name", "Gates & Co"},
                                                              {"country", ""}}));
    // The credentials wait in the secure store for the confirmation link; no token exists before
    // it.
    EXPECT_EQ(stored("PENDING_EMAIL"), email);
    EXPECT_EQ(stored("PENDING_PASSWORD"), password);
    EXPECT_FALSE(stored("TOKEN"));

    // The mailbox's link confirms the account; the service sends the browser on
    // to the application's link, which a second start hands over.
    const QString token = cloud.state().auth.codeFor(cloud.state().auth.confirmationTokens, email);
    ASSERT_FALSE(token.isEmpty());
    // A bare client, like a browser following the mailed link, gets the redirect the cloud answers
    // with.
    const ApiResponse redirect = runTask(
        ApiClient(ApiClientOptions{cloud.baseUrl()}).get("/auth/email-confirmation", {{"confirmation", token}}));
    // Delivered as a second start's link, it signs in with the stored credentials.
    AppLinks::instance().deliver(QUrl(redirect.data.toObject().value("redirect").toString()));

    ASSERT_TRUE(waitUntil([&] { return stackIs({SyncRoute::name}); }));
    EXPECT_EQ(auth->status(), AuthenticationStatus::authenticated);
    EXPECT_EQ(stored("CURRENT_USER"), email);
    // The pending credentials are removed once used.
    EXPECT_FALSE(stored("PENDING_EMAIL"));
    EXPECT_FALSE(stored("PENDING_PASSWORD"));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(AuthFlowTest, RegistrationRefusals)
{
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    // Opened directly over sign-in, the same stack the register link gives.
    router().replaceAll({LoginRoute(), RegisterRoute()});
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, RegisterRoute::name}); }));
    RegisterForm *form = screen<RegisterScreen>()->form();
    const QString prefix = QStringLiteral("features.auth.presentation.widgets.register_form.");

    // Caught by the form: nothing is sent.
    type(form->email(), QStringLiteral("other@example.com"));
    type(form->companyName(), "Gates");
    type(form->password(), "secret1");
    type(form->confirmPassword(), "secret2");
    press(form->submitButton());
    // Both refusals appear after one press.
    EXPECT_EQ(form->confirmPassword()->errorText(), en(prefix + "validation.passwords_not_matching"));
    EXPECT_EQ(form->dataConsent()->errorText(), en(prefix + "validation.data_consent_required"));
    picture("auth_register_invalid_390x696");
    type(form->confirmPassword(), "secret1");
    press(form->submitButton());
    // A matching confirmation clears its error, but the consent refusal stays.
    EXPECT_FALSE(form->confirmPassword()->errorText());
    EXPECT_TRUE(form->dataConsent()->errorText());
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100),
                               [&] { return cloud.requestsTo("POST", "/auth/local/register").isEmpty(); }));

    // Refused by the cloud: the existing account by its error name, anything else as unknown.
    press(form->dataConsent()->box());
    const struct {
        const char *name;
        QString email;
        std::optional<CloudFault> fault;
        QString message;
    } cases[] = {
        {"existing e-mail", kEmail, std::nullopt, en("failures.user_already_exists")},
        {"another error name", "x@example.com",
         CloudFault{.status = 400, .body = R"({"error": {"name": "ValidationError"}})"}, en("failures.unknown")},
        {"no error object", "x@example.com", CloudFault{.status = 400, .body = R"({"name": "user_already_exists"})"},
         en("failures.unknown")},
        {"server error", "x@example.com", CloudFault{.status = 502, .body = ""}, en("failures.unknown")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so only that case's fault applies.
        cloud.clearFaults();
        if (c.fault)
            cloud.setFault("POST", "/auth/local/register", *c.fault);
        // Only the e-mail changes between cases; the other fields keep their valid values.
        type(form->email(), c.email);
        const ToastSet before = toastSet();
        press(form->submitButton());
        ASSERT_TRUE(waitUntil([&] { return !toastsSince(before).isEmpty(); }));
        EXPECT_EQ(toastsSince(before).constFirst()->message(), c.message);
        EXPECT_EQ(toastsSince(before).constFirst()->type(), ToastType::error);
        ASSERT_TRUE(waitUntil([&] { return form->submitButton()->isEnabled(); }));
        EXPECT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, RegisterRoute::name}); }));
        // No credentials are kept after a refusal.
        EXPECT_FALSE(stored("PENDING_EMAIL"));
        EXPECT_FALSE(stored("PENDING_PASSWORD"));
    }
}

// A secure store whose service is gone.
class UnavailableStore final : public SecureStore {
public:
    // Each operation throws inside the coroutine before co_return, so the error reaches whoever
    // awaits the task.
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        fail();
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        fail();
        co_return;
    }
    QCoro::Task<> remove(QString) override
    {
        fail();
        co_return;
    }
    QCoro::Task<> removeAll() override
    {
        fail();
        co_return;
    }

private:
    static void fail()
    {
        // Kind::unavailable is the failure the registration shows as the secure_store_unavailable
        // text.
        throw SecureStoreError(SecureStoreError::Kind::unavailable,
                               QStringLiteral("The secure store is unavailable: no Secret Service"));
    }
};

TEST_F(AuthFlowTest, RegistrationWithoutSecureStoreSaysSoAndSendsNothing)
{
    // Set before restart, so the container's SecureStorageService is built over the broken store.
    SecureStore::setPlatform(std::make_shared<UnavailableStore>());
    restart();
    ServiceLocator &locator = serviceLocator();
    // Constructed directly, without initialize, so nothing reads the store before registration.
    auth = std::make_shared<AuthService>( // over the broken store
        AuthService::Services{locator.getShared<ApiClient>(), locator.getShared<SecureStorageService>(),
                              locator.getShared<AppService>(), locator.getShared<UserService>()});
    // A bare router with only the register screen bound to this service and no MainApp, so toasts
    // are looked for in every top-level window.
    AppRouter::Options options = test::routerOptions();
    options.animated = false;
    const std::shared_ptr<AuthService> service = auth;
    options.screens.insert(RegisterRoute::name,
                           [service](const PageRouteInfo &) { return new RegisterScreen(service); });
    AppRouter router(options);
    router.view()->resize(390, 696);
    router.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(router.view()));
    router.replaceAll({RegisterRoute()});
    ASSERT_TRUE(waitUntil([&] { return router.isIdle() && router.currentScreen(); }));
    RegisterForm *form = qobject_cast<RegisterScreen *>(router.currentScreen())->form();
    type(form->email(), "new@example.com");
    type(form->companyName(), "Gates");
    type(form->password(), "secret");
    type(form->confirmPassword(), "secret");
    press(form->dataConsent()->box());
    press(form->submitButton());
    // The bloc reaches failure before the toast is checked.
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<RegisterScreen *>(router.currentScreen())->bloc()->state().status ==
               RegisterStatus::failure;
    }));
    const auto anyToast = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *toast = window->findChild<CustomToast *>())
                return toast;
        }
        return static_cast<CustomToast *>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return anyToast() != nullptr; }));
    const CustomToast *toast = anyToast();
    EXPECT_EQ(toast->message(), en("failures.secure_store_unavailable"));
    // The typed password never appears in the error shown.
    EXPECT_FALSE(toast->message().contains("secret"));
    // The store fails before anything goes to the cloud.
    EXPECT_TRUE(cloud.requestsTo("POST", "/auth/local/register").isEmpty());
}

TEST_F(AuthFlowTest, EmailConfirmedLinkBranches)
{
    const struct {
        const char *name;
        bool signedIn;
        std::optional<QString> pendingPassword; // none: nothing saved
        QStringList stack;
        int signIns;
        bool toast;
    } cases[] = {
        {"already signed in", true, QString(kPassword), {SyncRoute::name}, 0, false},
        // The link's screen gives way to sign-in above the guard's own sign-in page.
        {"no saved credentials", false, std::nullopt, {LoginRoute::name, LoginRoute::name}, 0, false},
        {"saved credentials refused",
         false,
         QStringLiteral("changed since"),
         {LoginRoute::name, LoginRoute::name},
         1,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The signed-in case starts from a stored login; its saved credentials are never used, so
        // no sign-in request is made.
        if (c.signedIn)
            signInEarlier();
        store("FIRST_LAUNCH", "false");
        // Pending credentials as registration leaves them, with the password either accepted or
        // changed since.
        if (c.pendingPassword) {
            store("PENDING_EMAIL", kEmail);
            store("PENDING_PASSWORD", *c.pendingPassword);
        }
        // Only this start's requests are counted.
        cloud.clearRequests();
        // The link of a first start, from the command line.
        AppLinks::instance().deliver(QUrl("kelvora://email-confirmed"));
        ASSERT_NO_FATAL_FAILURE(openApp());
        ASSERT_TRUE(waitUntil([&] { return stackIs(c.stack); }));
        // A second navigation would follow the first within moments.
        EXPECT_TRUE(
            test::holdsFor(std::chrono::milliseconds(100), [&] { return router().stackRouteNames() == c.stack; }));
        EXPECT_EQ(cloud.requestsTo("POST", "/auth/local").size(), c.signIns);
        // The refused case shows one error toast, the others none.
        EXPECT_EQ(toastTexts(), c.toast ? QStringList{en("miscellaneous.toasts.error.title") + ": " +
                                                      en("core.presentation.screens.email_confirmed.login_failed")}
                                        : QStringList{});
        if (!c.signedIn) {
            // Without an earlier login, the pending credentials are gone afterwards either way.
            EXPECT_FALSE(stored("PENDING_EMAIL"));
            EXPECT_FALSE(stored("PENDING_PASSWORD"));
        }
        if (c.toast)
            picture("auth_email_confirmed_failed_390x696");
        resetBetweenCases();
    }
}

TEST_F(AuthFlowTest, AConfirmationLinkCoveredByAnotherLinkStillLeadsOn)
{
    const struct {
        const char *name;
        QString pendingPassword;
        QStringList stack;
        bool toast;
    } cases[] = {
        // The start-up navigation the guard held opens once the login is made.
        {"saved credentials accepted", kPassword, {SyncRoute::name}, false},
        // The confirmation screen gives way to sign-in where it stands, and says why.
        {"saved credentials refused",
         QStringLiteral("changed since"),
         {LoginRoute::name, LoginRoute::name, ResetPasswordRoute::name},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store("FIRST_LAUNCH", "false");
        store("PENDING_EMAIL", kEmail);
        store("PENDING_PASSWORD", c.pendingPassword);
        // The 400 ms delay keeps the sign-in running while the second link arrives.
        cloud.setFault("POST", "/auth/local", {.delay = 400ms});
        AppLinks::instance().deliver(QUrl("kelvora://email-confirmed"));
        ASSERT_NO_FATAL_FAILURE(openApp());
        // The confirmation screen stands above the guard's sign-in while its sign-in runs.
        ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, EmailConfirmedRoute::name}); }));
        // Another link comes while the sign-in runs.
        AppLinks::instance().deliver(QUrl("kelvora://reset-password?code=Z"));
        // Exactly one sign-in: the reset link does not start another.
        ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/auth/local").size() == 1; }));
        ASSERT_TRUE(waitUntil([&] { return stackIs(c.stack); }));
        EXPECT_TRUE(
            test::holdsFor(std::chrono::milliseconds(100), [&] { return router().stackRouteNames() == c.stack; }));
        EXPECT_EQ(toastTexts(), c.toast ? QStringList{en("miscellaneous.toasts.error.title") + ": " +
                                                      en("core.presentation.screens.email_confirmed.login_failed")}
                                        : QStringList{});
        // The delay is removed before the reset, so the next case starts without it.
        cloud.clearFaults();
        resetBetweenCases();
    }
}

// ---- Password reset -----------------------------------------------------------------

TEST_F(AuthFlowTest, ForgotPasswordSendsTheLinkOrKeepsTheFormAfterAFailure)
{
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
    press(screen<LoginScreen>()->form()->forgotPasswordLink());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, ForgotPasswordRoute::name}); }));
    ForgotPasswordForm *form = screen<ForgotPasswordScreen>()->form();
    // The form takes focus before anything is typed.
    ASSERT_TRUE(waitUntil([&] { return form->email()->lineEdit()->hasFocus(); }));
    picture("auth_forgot_password_390x696");

    type(form->email(), "ada@");
    press(form->submitButton());
    // An invalid address is refused in the form.
    EXPECT_EQ(form->email()->errorText(), en("miscellaneous.validations.email"));

    // times = 1: only the first request fails with 503, and the retry passes.
    cloud.setFault("POST", "/auth/forgot-password", CloudFault{.status = 503, .times = 1});
    type(form->email(), kEmail);
    press(form->submitButton());
    // The only toast so far is that failure's.
    ASSERT_TRUE(waitUntil([&] { return toasts().size() == 1; }));
    EXPECT_EQ(toasts().last()->message(), en("failures.unknown"));
    ASSERT_TRUE(waitUntil([&] { return form->submitButton()->isEnabled(); }));
    EXPECT_EQ(form->email()->text(), kEmail);

    // The second press uses the kept e-mail and succeeds.
    press(form->submitButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, EmailSentRoute::name}); }));
    EXPECT_EQ(screen<EmailSentScreen>()->subtitleLabel()->text(),
              en("features.auth.presentation.screens.forgot_password.email_sent_subtitle"));
    // Two requests in all, the failed one and the retry; the invalid address sent none.
    EXPECT_EQ(cloud.requestsTo("POST", "/auth/forgot-password").size(), 2);
    // The cloud now holds a reset code for the account.
    EXPECT_FALSE(cloud.state().auth.codeFor(cloud.state().auth.resetCodes, kEmail).isEmpty());
    // Back to the sign-in screen.
    press(screen<EmailSentScreen>()->appBar()->backButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}); }));
}

// ---- The earlier build -----------------------------------------------------

TEST_F(AuthFlowTest, EarlierBuildRegistersNoAccountWithoutACountry)
{
    // Registered after SetUp's services and before the first openApp, so every root view here uses
    // the previous variant; a restart would empty the locator and drop it.
    serviceLocator().registerSingleton(std::make_shared<BuildConfig>(BuildConfig{BuildVariant::previous}));
    store("FIRST_LAUNCH", "false");
    const QString prefix = QStringLiteral("features.auth.presentation.widgets.register_form.");
    const QString email = QStringLiteral("new@example.com");
    // At each size the empty country is refused as required.
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        ASSERT_NO_FATAL_FAILURE(openApp(size));
        router().replaceAll({LoginRoute(), RegisterRoute()});
        ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, RegisterRoute::name}); }));
        RegisterForm *form = screen<RegisterScreen>()->form();
        type(form->email(), email);
        type(form->companyName(), "Gates & Co");
        type(form->password(), kPassword);
        type(form->confirmPassword(), kPassword);
        press(form->dataConsent()->box());
        press(form->submitButton());
        EXPECT_EQ(form->country()->errorText(),
                  en("miscellaneous.validations.required", {{"field", en(prefix + "form.country")}}));
        picture(QStringLiteral("auth_register_earlier_build_no_country_%1x%2").arg(size.width()).arg(size.height()));
        // A short wait lets any request arrive before checking there was none.
        QTest::qWait(100);
        EXPECT_TRUE(cloud.requestsTo("POST", "/auth/local/register").isEmpty());
        app.reset();
    }

    // A new root view registers with a country and sends it.
    ASSERT_NO_FATAL_FAILURE(openApp());
    router().replaceAll({LoginRoute(), RegisterRoute()});
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, RegisterRoute::name}); }));
    RegisterForm *form = screen<RegisterScreen>()->form();
    type(form->email(), email);
    type(form->companyName(), "Gates & Co");
    type(form->country(), "Italia");
    type(form->password(), kPassword);
    type(form->confirmPassword(), kPassword);
    press(form->dataConsent()->box());
    press(form->submitButton());
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, EmailSentRoute::name}); }));
    const QList<test::CloudRequest> sent = cloud.requestsTo("POST", "/auth/local/register");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json().toObject().value("country"), "Italia");
}

// Leaving the screen while its request runs: the earlier build's holder
// refuses the late result, and the refusal reaches the uncaught-error hook.
TEST_F(AuthFlowTest, EarlierBuildSendsALateForgotPasswordResultToTheUncaughtErrorHook)
{
    serviceLocator().registerSingleton(std::make_shared<BuildConfig>(BuildConfig{BuildVariant::previous}));
    // Collects what reaches the uncaught-error hook while it lives.
    const test::UncaughtErrors uncaught;
    store("FIRST_LAUNCH", "false");
    ASSERT_NO_FATAL_FAILURE(openApp());
    router().replaceAll({LoginRoute(), ForgotPasswordRoute()});
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name, ForgotPasswordRoute::name}); }));
    // QPointer turns null once the screen is destroyed, which the wait below uses.
    QPointer<ForgotPasswordScreen> forgot = screen<ForgotPasswordScreen>();
    ForgotPasswordCubit *cubit = forgot->cubit();
    QList<ForgotPasswordStatus> seen;
    // forgot is the context, so this connection ends with the screen.
    QObject::connect(cubit, &StateHolderBase::stateChanged, forgot,
                     [&seen, cubit] { seen.append(cubit->state().status); });

    // A 600 ms delay on one request keeps it running while the screen is popped.
    cloud.setFault("POST", "/auth/forgot-password", CloudFault{.delay = 600ms, .times = 1});
    type(forgot->form()->email(), kEmail);
    press(forgot->form()->submitButton());
    ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/auth/forgot-password").size() == 1; }));
    // Popped while the request is outstanding.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return stackIs({LoginRoute::name}) && !forgot; }));

    // Up to 5 s for the late result to come back and be refused.
    ASSERT_TRUE(waitUntil([&] { return !uncaught.texts().isEmpty(); }, 5s));
    EXPECT_TRUE(uncaught.texts().first().contains("Cannot emit new states after calling close"))
        << uncaught.texts().first().toStdString();
    // Only loading was seen; the late result changed no state while the screen existed.
    EXPECT_EQ(seen, QList<ForgotPasswordStatus>{ForgotPasswordStatus::loading}) << "nothing after the screen went";
    EXPECT_TRUE(stackIs({LoginRoute::name}));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(AuthFlowTest, ResetLinksWithAndWithoutCodeEndWhereTheLoginStatusSays)
{
    const QString newPassword = QStringLiteral("brand new");
    const QString prefix = QStringLiteral("features.auth.presentation.screens.reset_password.");
    const struct {
        const char *name;
        bool signedIn;
        bool viaSecondStart;
        QString link; // {code} is the mailed code
        // nullopt for a link without code, an empty string for code=.
        std::optional<QString> code;
        int requests;
        ToastType toast;
        QString message;
        QString endRoute;
    } cases[] = {
        {"no code", false, true, "kelvora://reset-password", std::nullopt, 0, ToastType::error,
         en(prefix + "invalid_link"), LoginRoute::name},
        {"empty code", false, false, "kelvora://reset-password?code=", QString(), 1, ToastType::error,
         en("failures.unknown"), LoginRoute::name},
        {"good code, signed out", false, false, "kelvora://reset-password?code={code}", QString("{code}"), 1,
         ToastType::success, en(prefix + "toast_success"), LoginRoute::name},
        {"good code, path form, signed in", true, true, "kelvora:///reset-password?code={code}", QString("{code}"), 1,
         ToastType::success, en(prefix + "toast_success"), SyncRoute::name},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn)
            signInEarlier();
        store("FIRST_LAUNCH", "false");
        // A single reset code for the seeded account, replacing any from earlier cases.
        cloud.state().auth.resetCodes.clear();
        cloud.state().auth.resetCodes.insert(QStringLiteral("reset-77"), kEmail);
        const QString link = QString(c.link).replace("{code}", "reset-77");
        cloud.clearRequests();
        // The host hands the application its command line, and later that of a second start.
        const QByteArray argument = link.toUtf8();
        const char *arguments[] = {argument.constData()};
        // Receiving after openApp plays a second start; receiving before plays the first start's
        // command line.
        if (c.viaSecondStart) {
            ASSERT_NO_FATAL_FAILURE(openApp());
            receiveArguments(1, arguments);
        } else {
            receiveArguments(1, arguments);
            ASSERT_NO_FATAL_FAILURE(openApp());
        }
        ASSERT_TRUE(waitUntil([&] { return showing(ResetPasswordRoute::name); }));
        auto *reset = screen<ResetPasswordScreen>();
        // No code gives nullopt, code= an empty code, otherwise the mailed code.
        EXPECT_EQ(reset->code(), c.code ? std::optional(QString(*c.code).replace("{code}", "reset-77")) : std::nullopt);
        ResetPasswordForm *form = reset->form();
        ASSERT_TRUE(waitUntil([&] { return form->password()->lineEdit()->hasFocus(); }));
        if (QString(c.name) == "no code")
            picture("auth_reset_password_390x696");

        // A mismatch never leaves the form.
        type(form->password(), newPassword);
        type(form->confirmPassword(), newPassword + "!");
        // A mismatch is refused in the form and sends nothing.
        press(form->submitButton());
        EXPECT_EQ(form->confirmPassword()->errorText(),
                  en("features.auth.presentation.widgets.reset_password_form.validation.passwords_not_matching"));

        type(form->confirmPassword(), newPassword);
        press(form->submitButton());
        // Sign-in when signed out, synchronisation when signed in.
        ASSERT_TRUE(waitUntil([&] { return stackIs({c.endRoute}); }));
        ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
        EXPECT_EQ(toasts().last()->type(), c.toast);
        EXPECT_EQ(toasts().last()->message(), c.message);
        const QList<test::CloudRequest> sent = cloud.requestsTo("POST", "/auth/reset-password");
        // No request for a link without code; otherwise one, refused or accepted.
        ASSERT_EQ(sent.size(), c.requests);
        if (!sent.isEmpty()) {
            // The code sent is the link's, empty for code=.
            EXPECT_EQ(sent[0].json().toObject().value("code").toString(),
                      QString(c.code.value_or("")).replace("{code}", "reset-77"));
        }
        if (c.toast == ToastType::success) {
            // Success changes the account's password in the cloud.
            EXPECT_EQ(cloud.state().auth.accounts.value(kEmail).password, newPassword);
        }
        // resetBetweenCases restores the seeded password for the next case.
        resetBetweenCases();
    }
}

TEST_F(AuthFlowTest, ScreensFitTheSmallestWindowAndAWideOne)
{
    store("FIRST_LAUNCH", "false");
    const struct {
        const char *name;
        // A function, so each call builds a fresh list; it is called twice per screen below.
        std::function<QList<PageRouteInfo>()> routes;
    } screens[] = {
        {"login", [] { return QList<PageRouteInfo>{LoginRoute()}; }},
        {"register",
         [] {
             return QList<PageRouteInfo>{LoginRoute(), RegisterRoute()};
         }},
        {"forgot_password",
         [] {
             return QList<PageRouteInfo>{LoginRoute(), ForgotPasswordRoute()};
         }},
        {"reset_password", [] { return QList<PageRouteInfo>{ResetPasswordRoute(QStringLiteral("A1"))}; }},
        {"email_sent",
         [] {
             return QList<PageRouteInfo>{
                 LoginRoute(),
                 EmailSentRoute(en("features.auth.presentation.screens.register.confirm_email.subtitle"))};
         }},
    };
    for (const QSize size : {QSize(390, 696), QSize(780, 1392)}) {
        ASSERT_NO_FATAL_FAILURE(openApp(size));
        for (const auto &s : screens) {
            SCOPED_TRACE(s.name);
            router().replaceAll(s.routes());
            ASSERT_TRUE(
                waitUntil([&] { return router().isIdle() && router().stackRouteNames().size() == s.routes().size(); }));
            // The sent-mail animation is caught a quarter in, as a user sees it.
            QTest::qWait(EmailSentAnimation::durationMs / 4);
            QWidget *page = router().currentScreen();
            // Every text is translated and inside the page (a form's fields may scroll).
            for (QLabel *label : page->findChildren<QLabel *>()) {
                // Hidden labels are not checked.
                if (!label->isVisible())
                    continue;
                // No visible label shows a raw translation key.
                EXPECT_FALSE(label->text().contains(QStringLiteral("features.")));
                // Labels inside the form fields may scroll out of view, so their bounds and the
                // second key check are skipped.
                if (page->findChild<QWidget *>("authFormFields") &&
                    page->findChild<QWidget *>("authFormFields")->isAncestorOf(label))
                    continue;
                EXPECT_FALSE(label->text().contains(QStringLiteral("presentation."))) << label->text().toStdString();
                // The label's rectangle in page coordinates, which must fit within the page.
                const QRect box(label->mapTo(page, QPoint(0, 0)), label->size());
                EXPECT_TRUE(page->rect().contains(box)) << label->text().toStdString();
            }
            for (auto *button : page->findChildren<CustomPrimaryButton *>()) {
                // Primary buttons must fit the page too.
                const QRect box(button->mapTo(page, QPoint(0, 0)), button->size());
                EXPECT_TRUE(page->rect().contains(box));
            }
            picture(QStringLiteral("auth_%1_%2x%3").arg(s.name).arg(size.width()).arg(size.height()));
        }
        // One root view per size, reset before the next.
        app.reset();
    }
}

} // namespace
} // namespace kelvora
