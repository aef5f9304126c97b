/*
 * Checks where the router's auth guards send users, with a fake authentication status and a secure
 * store that each test picks. The fixture registers FakeAuthStatus as the AuthStatusSource and an
 * AppService built on first use. Each test calls useStore before startRouter, so the lazily built
 * AppService picks up the store that test chose. startRouter builds an AppRouter with plain label
 * screens for four routes, links AuthNotifier::changed to reevaluateGuards and waits until the
 * router is idle.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/routing/auth_guard.h"
#include "app/routing/auth_notifier.h"
#include "app/routing/router_options.h"
#include "core/di/service_locator.h"
#include "core/platform/secure_store.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "services/app_service.h"
#include "services/auth_status_source.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

class FakeAuthStatus final : public AuthStatusSource {
public:
    AuthenticationStatus status() const override { return m_status; }
    // Emits on every call, even with an unchanged status, which the sign-in test uses to send a
    // repeated unauthenticated.
    void set(AuthenticationStatus status)
    {
        m_status = status;
        emit statusChanged(status);
    }

private:
    // Starts signed out.
    AuthenticationStatus m_status = AuthenticationStatus::unauthenticated;
};

// Every operation throws SecureStoreError of kind locked, to drive the guard into its error page.
class BrokenSecureStore final : public SecureStore {
public:
    // With no co_ keyword these are plain functions, so the call itself throws before any task
    // exists.
    QCoro::Task<std::optional<QString>> read(QString) override { throw locked(); }
    QCoro::Task<> write(QString, QString) override { throw locked(); }
    QCoro::Task<> remove(QString) override { throw locked(); }
    QCoro::Task<> removeAll() override { throw locked(); }

private:
    static SecureStoreError locked() { return SecureStoreError(SecureStoreError::Kind::locked, "keyring locked"); }
};

class AuthGuardTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        // The same shared pointer that the tests change through auth->set.
        serviceLocator().registerSingleton<AuthStatusSource>(auth);
        // Made at the guard's first look, over the store the test picks.
        serviceLocator().registerLazySingleton<AppService>(
            [] { return std::make_shared<AppService>(serviceLocator().getShared<SecureStorageService>()); });
        notifier = std::make_unique<AuthNotifier>();
    }

    void useStore(std::shared_ptr<SecureStore> store)
    {
        serviceLocator().registerSingleton(std::make_shared<SecureStorageService>(std::move(store)));
    }

    std::unique_ptr<AppRouter> startRouter()
    {
        AppRouter::Options options = appRouterOptions();
        options.animated = false;
        for (const QString name : {"SyncRoute", "WelcomeRoute", "LoginRoute", "HomeRoute"}) {
            // Each screen is a label named after its route, so both stackRouteNames and objectName
            // checks see route names.
            options.screens.insert(name, [](const PageRouteInfo &route) {
                auto *screen = new QLabel(route.routeName());
                screen->setObjectName(route.routeName());
                return screen;
            });
        }
        auto router = std::make_unique<AppRouter>(options);
        // Connected before start so that status changes from then on re-run the guards.
        QObject::connect(notifier.get(), &AuthNotifier::changed, router.get(), &AppRouter::reevaluateGuards);
        router->start();
        settle(*router);
        return router;
    }

    static void settle(AppRouter &router)
    {
        // A failed ASSERT in a void helper ends only the helper; the caller goes on.
        ASSERT_TRUE(test::waitUntil([&] { return router.isIdle(); }));
    }

    std::optional<QString> firstLaunch()
    {
        // Reads the first-launch flag synchronously through runTask; nullopt when it is absent.
        return test::runTask(
            serviceLocator().get<SecureStorageService>().readValue(SecureStorageService::firstLaunchKey));
    }

    std::shared_ptr<FakeAuthStatus> auth = std::make_shared<FakeAuthStatus>();
    std::unique_ptr<AuthNotifier> notifier;
};

TEST_F(AuthGuardTest, SignedOutUsersMeetWelcomeOnFirstLaunchThenLogin)
{
    useStore(SecureStore::platform());
    struct Case {
        std::optional<QString> stored;
        QString expected;
        AuthenticationStatus status = AuthenticationStatus::unauthenticated;
    };
    // Absent or "true" leads to WelcomeRoute; "false" leads to LoginRoute, also after an expired
    // session.
    for (const Case &c : QList<Case>{{std::nullopt, "WelcomeRoute"},
                                     {"true", "WelcomeRoute"},
                                     {"false", "LoginRoute"},
                                     {"false", "LoginRoute", AuthenticationStatus::sessionExpired}}) {
        SCOPED_TRACE(c.stored.value_or("absent").toStdString() +
                     (c.status == AuthenticationStatus::sessionExpired ? " after the session expired" : ""));
        // Set before the store is prepared and before the router starts, so the first guard run
        // sees it.
        auth->set(c.status);
        auto &store = serviceLocator().get<SecureStorageService>();
        if (c.stored)
            test::runTask(store.writeValue(SecureStorageService::firstLaunchKey, *c.stored));
        else
            test::runTask(store.deleteValue(SecureStorageService::firstLaunchKey));
        auto router = startRouter();
        EXPECT_EQ(router->stackRouteNames(), QStringList{c.expected});
        // An absent flag is stored as "true" when the router starts; stored values stay as they
        // were.
        EXPECT_EQ(firstLaunch(), c.stored.value_or("true"));
    }
}

TEST_F(AuthGuardTest, SignInLetsTheHeldNavigationThroughAndSignOutLeavesTheScreen)
{
    useStore(SecureStore::platform());
    test::runTask(
        serviceLocator().get<SecureStorageService>().writeValue(SecureStorageService::firstLaunchKey, "false"));
    auto router = startRouter();
    ASSERT_EQ(router->stackRouteNames(), QStringList{"LoginRoute"});

    auth->set(AuthenticationStatus::unauthenticated); // still out: no second login page
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), QStringList{"LoginRoute"});

    auth->set(AuthenticationStatus::authenticated);
    settle(*router);
    // Sign-in replaces the login page: the stack holds only SyncRoute.
    EXPECT_EQ(router->stackRouteNames(), QStringList{"SyncRoute"});

    auth->set(AuthenticationStatus::sessionExpired);
    settle(*router);
    // An expired session does not move the router away from SyncRoute.
    EXPECT_EQ(router->stackRouteNames(), QStringList{"SyncRoute"});
}

TEST_F(AuthGuardTest, RestoredLoginOpensTheSyncScreenDirectly)
{
    useStore(SecureStore::platform());
    auth->set(AuthenticationStatus::authenticated);
    auto router = startRouter();
    EXPECT_EQ(router->stackRouteNames(), QStringList{"SyncRoute"});
    // Unlike a signed-out start, an authenticated start leaves the first-launch flag absent.
    EXPECT_FALSE(firstLaunch());
}

TEST_F(AuthGuardTest, FailingSecureStoreEndsInAnErrorScreen)
{
    useStore(std::make_shared<BrokenSecureStore>());
    auto router = startRouter();
    ASSERT_TRUE(router->currentScreen());
    EXPECT_EQ(router->currentScreen()->objectName(), "routeErrorView");
    // The error page carries a retry control.
    EXPECT_TRUE(router->currentScreen()->findChild<QWidget *>("routeErrorRetry"));
}

} // namespace
} // namespace kelvora
