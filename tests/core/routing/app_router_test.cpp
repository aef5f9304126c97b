/*
 * Exercises AppRouter end to end over the real route table, with every route bound to a QLabel
 * named after it and a FakeGuard deciding each guarded navigation. The fixture's World is shared
 * with every FakeGuard the router creates, so a test flips signedIn or failing between navigations
 * and reads evaluations afterwards. Links travel through the AppLinks singleton, which SetUp
 * drains first. A typical test calls makeRouter, then start or replaceAll, then settle, and only
 * then inspects the stack, the visible screen or a modal's awaited result.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>

#include "core/di/service_locator.h"
#include "core/platform/app_links.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_failure.h"
#include "core/routing/route_guard.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

// gtest finds this overload when it prints a QString in a failure message, so values show as
// quoted text instead of raw bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kelvora {
namespace {

// Lets everything through while signed in, else sends to the welcome page.
class FakeGuard final : public RouteGuard {
public:
    // Shared by the fixture and every guard the router's factory creates. The guard counts each
    // onNavigation call in evaluations, and a test changes the two flags between navigations.
    struct World {
        bool signedIn = false;
        bool failing = false;
        int evaluations = 0;
    };
    explicit FakeGuard(std::shared_ptr<World> world) : m_world(std::move(world)) {}

    // Counts the call, suspends for 1 ms so the decision always arrives asynchronously, then
    // throws, lets the navigation through or redirects it to WelcomeRoute.
    QCoro::Task<> onNavigation(std::shared_ptr<NavigationResolver> resolver, QPointer<AppRouter>) override
    {
        // A local copy of the shared pointer is kept in the coroutine frame, so World is reached
        // after the suspension without going through this.
        auto world = m_world;
        ++world->evaluations;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1)); // the real guard awaits the secure store
        // Failing is checked before signedIn, so a failing guard throws even while signed in.
        if (world->failing)
            throw NavigationFailure(QStringLiteral("store locked"));
        if (world->signedIn)
            resolver->next();
        else
            resolver->redirect(WelcomeRoute());
    }

private:
    std::shared_ptr<World> m_world;
};

class AppRouterTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Links left pending by an earlier test would otherwise open in this test's router as soon
        // as it starts.
        AppLinks::instance().takePendingLinks();
    }

    // Binds each route of the current table, except the names in unbound, to a QLabel whose text
    // and object name are the route name. A reset-password screen also carries its code as a
    // property, and the property is an invalid QVariant when the code is absent, so a missing code
    // stays distinct from an empty one.
    std::unique_ptr<AppRouter> makeRouter(QStringList unbound = {})
    {
        AppRouter::Options options = test::routerOptions();
        for (const RouteDefinition &def : appRouteTable(BuildVariant::current)) {
            if (unbound.contains(def.name))
                continue;
            options.screens.insert(def.name, [](const PageRouteInfo &route) {
                auto *screen = new QLabel(route.routeName());
                screen->setObjectName(route.routeName());
                if (const auto *args = route.argsAs<ResetPasswordRouteArgs>())
                    screen->setProperty("code", args->code ? QVariant(*args->code) : QVariant());
                return screen;
            });
        }
        // Each created guard shares this fixture's World, so flag changes made after makeRouter
        // still reach the router's guards.
        options.guard = [world = world] { return std::make_shared<FakeGuard>(world); };
        options.animated = false;
        options.links = &AppLinks::instance();
        auto router = std::make_unique<AppRouter>(options);
        // A fixed size gives geometry checks, such as a full-height sheet filling view()->rect(),
        // a concrete rectangle to compare against.
        router->view()->resize(390, 696);
        return router;
    }

    // Waits until the router has no navigation in flight, then runs pending events once.
    // ASSERT_TRUE inside a void helper ends only this helper, so the calling test carries on after
    // a timeout.
    static void settle(AppRouter &router)
    {
        ASSERT_TRUE(test::waitUntil([&] { return router.isIdle(); }));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeGuard::World> world = std::make_shared<FakeGuard::World>();
};

// The current table has 51 routes and the earlier one has 49; the two absent from the earlier
// table are checked by name.
TEST_F(AppRouterTest, TableHoldsEveryRouteInOrderWithItsPathAndGuard)
{
    const QList<RouteDefinition> table = appRouteTable(BuildVariant::current);
    ASSERT_EQ(table.size(), 51);
    EXPECT_EQ(table.first().name, "HomeRoute");
    EXPECT_EQ(table.last().name, "FirmwareDetailRoute");

    // Paths come in two forms: the kebab-cased name, as in /home-route, or an explicit short path
    // such as /email-confirmed or / for SyncRoute.
    const QHash<QString, QString> paths{
        {"HomeRoute", "/home-route"},
        {"ControlBoardsConfigurationOutputsListRoute", "/control-boards-configuration-outputs-list-route"},
        {"EmailConfirmedRoute", "/email-confirmed"},
        {"ResetPasswordRoute", "/reset-password"},
        {"SyncRoute", "/"},
    };
    QStringList open;
    for (const RouteDefinition &def : table) {
        if (paths.contains(def.name)) {
            EXPECT_EQ(def.path, paths[def.name]) << def.name.toStdString();
        }
        // Collected in table order, so the comparison below checks the order of the open routes as
        // well as which routes are open.
        if (!def.guarded)
            open.append(def.name);
    }
    EXPECT_EQ(open, (QStringList{"WelcomeRoute", "LoginRoute", "RegisterRoute", "ForgotPasswordRoute", "EmailSentRoute",
                                 "EmailConfirmedRoute", "ResetPasswordRoute", "SplashRoute"}));

    QStringList previous;
    for (const RouteDefinition &def : appRouteTable(BuildVariant::previous))
        previous.append(def.name);
    EXPECT_EQ(previous.size(), 49);
    EXPECT_FALSE(previous.contains("ControlBoardsConfigurationOutputsEditRoute"));
    EXPECT_FALSE(previous.contains("SettingsAccountRoute"));
}

TEST_F(AppRouterTest, ArgumentRecordsCompareHashAndPrintByValue)
{
    struct Case {
        PageRouteInfo a;
        PageRouteInfo b;
        bool equal;
        QString text;
    };
    // ResetPasswordRoute() against an empty code is unequal, so absent differs from empty.
    // MemoriesDetail and MemoriesEdit with the same id are unequal because their argument types
    // differ. The text is always that of a.
    const QList<Case> cases{
        {ResetPasswordRoute(QStringLiteral("A1")), ResetPasswordRoute(QStringLiteral("A1")), true,
         "ResetPasswordRouteArgs{key: null, code: A1}"},
        {ResetPasswordRoute(), ResetPasswordRoute(QStringLiteral("")), false,
         "ResetPasswordRouteArgs{key: null, code: null}"},
        {EmailSentRoute("Check your inbox", QStringLiteral("k")), EmailSentRoute("Check your inbox"), false,
         "EmailSentRouteArgs{key: k, subtitle: Check your inbox}"},
        {MemoriesDetailRoute(7), MemoriesDetailRoute(7), true, "MemoriesDetailRouteArgs{key: null, id: 7}"},
        {MemoriesDetailRoute(7), MemoriesEditRoute(7), false, "MemoriesDetailRouteArgs{key: null, id: 7}"},
        {RemoteButtonAssociationRoute(2, 3), RemoteButtonAssociationRoute(2, 4), false,
         "RemoteButtonAssociationRouteArgs{key: null, buttonNumber: 2, channelNumber: 3}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(*c.a.args() == *c.b.args(), c.equal);
        // Hashes are compared only for equal pairs; unequal values may still share a hash.
        if (c.equal) {
            EXPECT_EQ(c.a.args()->hash(), c.b.args()->hash());
        }
        EXPECT_EQ(c.a.args()->toString(), c.text);
    }
}

TEST_F(AppRouterTest, StackOperationsAndResults)
{
    world->signedIn = true;
    auto router = makeRouter();
    QStringList pops;
    // Records each pop as "popped>revealed".
    QObject::connect(router.get(), &AppRouter::didPop, router.get(),
                     [&pops](const QString &popped, const QString &revealed) { pops << popped + ">" + revealed; });

    router->start();
    settle(*router);
    // Signed in, the start-up navigation lands on SyncRoute, the route with path /.
    EXPECT_EQ(router->stackRouteNames(), QStringList{"SyncRoute"});
    EXPECT_FALSE(router->canPop());
    // With a single screen there is nothing to pop; pop returns false and the stack is unchanged.
    EXPECT_FALSE(router->pop());

    // The three navigations are queued, and one settle runs them all in order.
    router->replaceAll({HomeRoute()});
    router->push(SettingsRoute());
    router->push(LocaleRoute());
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"HomeRoute", "SettingsRoute", "LocaleRoute"}));
    EXPECT_EQ(router->currentScreen()->objectName(), "LocaleRoute");
    EXPECT_EQ(router->view()->currentPage(), router->currentScreen());

    router->replace(SettingsAccountRoute());
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"HomeRoute", "SettingsRoute", "SettingsAccountRoute"}));

    // Takes effect at once, since the stack is read without a settle. didPop fires once per
    // removed screen, top first: SettingsAccountRoute revealing SettingsRoute, then SettingsRoute
    // revealing HomeRoute.
    router->popUntilRouteWithName("HomeRoute");
    EXPECT_EQ(router->stackRouteNames(), QStringList{"HomeRoute"});
    EXPECT_EQ(pops, (QStringList{"SettingsAccountRoute>SettingsRoute", "SettingsRoute>HomeRoute"}));

    // A pushed screen closes with a value that its opener receives.
    std::optional<QVariant> chosen;
    // Router and output are passed as parameters, not captures, because parameters are copied into
    // the coroutine frame while captures live in the lambda object.
    auto awaitChoice = [](AppRouter *r, std::optional<QVariant> *out) -> QCoro::Task<> {
        *out = co_await r->pushForResult(RemoteButtonAssociationRoute(1, 2));
    };
    auto task = awaitChoice(router.get(), &chosen);
    settle(*router);
    EXPECT_EQ(router->currentRouteName(), "RemoteButtonAssociationRoute");
    // Popping with a value completes the pushForResult await with 4; runTask then drives the
    // coroutine to its end.
    EXPECT_TRUE(router->pop(4));
    test::runTask(std::move(task));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->toInt(), 4);
}

TEST_F(AppRouterTest, UnboundScreenIsAClearErrorAndChangesNothingElse)
{
    world->signedIn = true;
    auto router = makeRouter({"SettingsRoute"});
    router->replaceAll({HomeRoute()});
    settle(*router);

    // The awaiting caller gets NavigationFailure, yet the router still pushes an error page whose
    // route name is empty.
    EXPECT_THROW(test::runTask(router->pushForResult(SettingsRoute())), NavigationFailure);
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"HomeRoute", ""}));
    auto *message = router->currentScreen()->findChild<QLabel *>("routeErrorMessage");
    ASSERT_TRUE(message);
    // Accepts either a message naming the route or the untranslated message key.
    EXPECT_TRUE(message->text().contains("SettingsRoute") ||
                message->text() == "miscellaneous.errors.screen_unavailable.message");
    // The error page pops like any screen and reveals the screen beneath it.
    EXPECT_TRUE(router->pop());
    EXPECT_EQ(router->currentRouteName(), "HomeRoute");
}

TEST_F(AppRouterTest, GuardHoldsTheNavigationUntilItLetsItThrough)
{
    auto router = makeRouter();
    router->start();
    settle(*router);
    // Signed out, the start-up navigation is redirected to WelcomeRoute.
    EXPECT_EQ(router->stackRouteNames(), QStringList{"WelcomeRoute"});

    // The user moves on to the login page; events while still signed out add no second redirect.
    router->push(LoginRoute());
    settle(*router);
    // LoginRoute is open, so re-evaluating while signed out adds no second redirect.
    router->reevaluateGuards();
    // Guarded too, and asked for many times: held once, after the start-up navigation.
    for (int i = 0; i < 300; ++i)
        router->push(HomeRoute());
    settle(*router);
    router->reevaluateGuards();
    settle(*router);
    // The 300 HomeRoute pushes are held as a single pending navigation, and the stack stays as it
    // was.
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"WelcomeRoute", "LoginRoute"}));

    world->signedIn = true;
    router->reevaluateGuards();
    settle(*router);
    // After sign-in, the held start-up navigation and the one held HomeRoute push both proceed,
    // replacing the Welcome and Login pages.
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"SyncRoute", "HomeRoute"}));

    // A route let through is not evaluated again.
    const int evaluations = world->evaluations;
    world->signedIn = false;
    router->reevaluateGuards();
    settle(*router);
    // The count is unchanged: routes already let through are not re-evaluated, even after
    // sign-out.
    EXPECT_EQ(world->evaluations, evaluations);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"SyncRoute", "HomeRoute"}));
}

TEST_F(AppRouterTest, FailingGuardShowsAnErrorPageWithRetry)
{
    world->failing = true;
    auto router = makeRouter();
    router->start();
    settle(*router);
    ASSERT_TRUE(router->currentScreen());
    // The failing guard leaves an error view, not a route screen, on top.
    EXPECT_EQ(router->currentScreen()->objectName(), "routeErrorView");
    auto *retry = router->currentScreen()->findChild<QPushButton *>("routeErrorRetry");
    ASSERT_TRUE(retry);

    world->failing = false;
    world->signedIn = true;
    // Retry reruns the held start-up navigation, which now passes the guard.
    retry->click();
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), QStringList{"SyncRoute"});
}

TEST_F(AppRouterTest, DeepLinksOpenTheirRoutesAndDropTheRest)
{
    struct Case {
        QString link;
        bool signedIn;
        QStringList stack;
        std::optional<QString> code;
    };
    const QList<Case> cases{
        {"kelvora://email-confirmed", true, {"HomeRoute", "EmailConfirmedRoute"}, {}},
        {"kelvora://reset-password?code=A1", true, {"HomeRoute", "ResetPasswordRoute"}, QString("A1")},
        {"kelvora:///reset-password?code=A1", true, {"HomeRoute", "ResetPasswordRoute"}, QString("A1")},
        {"kelvora://reset-password", true, {"HomeRoute", "ResetPasswordRoute"}, std::nullopt},
        {"https://example.com/email-confirmed", true, {"HomeRoute", "EmailConfirmedRoute"}, {}},
        {"kelvora://no-such-route?code=A1", true, {"HomeRoute"}, {}},
        {"kelvora://memories-detail-route?code=A1", true, {"HomeRoute"}, {}}, // needs an id
        {"kelvora://settings-route", true, {"HomeRoute", "SettingsRoute"}, {}},
        {"kelvora://home-route", false, {"HomeRoute", "WelcomeRoute"}, {}},
    };

    // The capture spans all cases: exactly two links fail (no-such-route and
    // memories-detail-route), and the code A1 must never appear in a log message.
    test::LogCapture log(QStringLiteral("kelvora.router"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // Signed in first so replaceAll reaches HomeRoute; the case's sign-in state applies only
        // to the link.
        world->signedIn = true;
        auto router = makeRouter();
        router->start();
        router->replaceAll({HomeRoute()});
        settle(*router);
        world->signedIn = c.signedIn;
        AppLinks::instance().deliver(QUrl(c.link));
        settle(*router);
        EXPECT_EQ(router->stackRouteNames(), c.stack);
        if (router->currentRouteName() == "ResetPasswordRoute") {
            const QVariant code = router->currentScreen()->property("code");
            // An invalid property means the link carried no code, so it is compared as nullopt.
            EXPECT_EQ(code.isValid() ? std::optional(code.toString()) : std::nullopt, c.code);
        }
    }

    const QStringList logged = log.messages();
    EXPECT_EQ(logged.filter("Failed to handle deep link").size(), 2);
    EXPECT_TRUE(logged.filter("A1").isEmpty()) << logged.join('\n').toStdString();
}

// A link to the screen on top adds nothing; one to the same screen with other
// arguments takes its place, so one Back leaves a flood of reset links.
TEST_F(AppRouterTest, ALinkToTheScreenOnTopAddsNothingAndTheStackStaysBounded)
{
    // 300 copies of one link; resetFlood holds 300 distinct codes, C0 to C299.
    const QStringList email(300, QStringLiteral("kelvora://email-confirmed"));
    QStringList resetFlood;
    for (int i = 0; i < 300; ++i)
        resetFlood.append(QStringLiteral("kelvora://reset-password?code=C%1").arg(i));
    struct Case {
        const char *name;
        QStringList links;
        QStringList stack;
        std::optional<QString> code = std::nullopt; // the reset screen's, when it is on top
    };
    // Repeats of the top screen's link add nothing; the same route with new arguments replaces the
    // top, so 300 reset links leave one screen showing C299. Only the top is compared, so
    // settings, email, settings stack up.
    const QList<Case> cases{
        {"the same link 300 times", email, {"HomeRoute", "EmailConfirmedRoute"}},
        {"the same code twice",
         {"kelvora://reset-password?code=A1", "kelvora:///reset-password?code=A1"},
         {"HomeRoute", "ResetPasswordRoute"},
         QStringLiteral("A1")},
        {"another code",
         {"kelvora://reset-password?code=A1", "kelvora://reset-password?code=B2"},
         {"HomeRoute", "ResetPasswordRoute"},
         QStringLiteral("B2")},
        {"300 reset links", resetFlood, {"HomeRoute", "ResetPasswordRoute"}, QStringLiteral("C299")},
        {"only the top counts",
         {"kelvora://settings-route", "kelvora://email-confirmed", "kelvora://settings-route"},
         {"HomeRoute", "SettingsRoute", "EmailConfirmedRoute", "SettingsRoute"}},
    };
    world->signedIn = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto router = makeRouter();
        router->start();
        router->replaceAll({HomeRoute()});
        settle(*router);
        for (const QString &link : c.links)
            AppLinks::instance().deliver(QUrl(link));
        settle(*router);
        EXPECT_EQ(router->stackRouteNames(), c.stack);
        if (c.code)
            EXPECT_EQ(router->currentScreen()->property("code").toString(), *c.code);
        // Nothing built and left behind: one live widget per screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(router->view()->findChildren<QLabel *>().size(), c.stack.size());
    }

    // Links that alternate stack up to a bound, not without end; back still leads home.
    test::LogCapture log(QStringLiteral("kelvora.router"));
    auto router = makeRouter();
    router->start();
    router->replaceAll({HomeRoute()});
    settle(*router);
    // Links alternating between two routes never match the top, so each would push a new screen.
    for (int i = 0; i < 300; ++i)
        AppLinks::instance().deliver(QUrl(i % 2 ? "kelvora://email-confirmed" : "kelvora://settings-route"));
    settle(*router);
    const qsizetype depth = router->stackRouteNames().size();
    // Depth must land strictly between 10 and 64, and the links refused beyond the bound are
    // logged as failures.
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 64);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(router->view()->findChildren<QLabel *>().size(), depth);
    EXPECT_FALSE(log.messages().filter("Failed to handle deep link").isEmpty());
    // popUntilRouteWithName still unwinds the whole bounded stack back to Home.
    router->popUntilRouteWithName("HomeRoute");
    EXPECT_EQ(router->stackRouteNames(), QStringList{"HomeRoute"});
}

TEST_F(AppRouterTest, LinksBeforeStartOpenAfterTheInitialRoute)
{
    world->signedIn = true;
    // Delivered before any router exists, the link waits in AppLinks and opens only after the
    // initial SyncRoute.
    AppLinks::instance().deliver(QUrl("kelvora://email-confirmed"));
    auto router = makeRouter();
    router->start();
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"SyncRoute", "EmailConfirmedRoute"}));
    // Only the link argument is kept; the flag and the file path are dropped.
    EXPECT_EQ(AppLinks::linksFromArguments({"--verbose", "kelvora://reset-password?code=Z", "/tmp/file"}),
              QList<QUrl>{QUrl("kelvora://reset-password?code=Z")});
}

TEST_F(AppRouterTest, ModalLayerReturnsItsResultAndClosesBeforeScreens)
{
    world->signedIn = true;
    auto router = makeRouter();
    router->view()->show();
    router->replaceAll({HomeRoute(), SettingsRoute()});
    settle(*router);

    auto *sheet = new QLabel("sheet");
    // showModal returns an awaitable that completes with the value given to closeModal.
    auto closed = router->showModal(sheet);
    EXPECT_TRUE(sheet->isVisible());
    router->closeModal(sheet, QStringLiteral("ok"));
    EXPECT_EQ(test::runTask(std::move(closed)).toString(), "ok");

    // A tap outside a dismissible dialog closes it with no value; pop closes a modal before a screen.
    auto *dialog = new QLabel("dialog");
    auto dismissed = router->showModal(dialog, ModalStyle::dialog);
    QWidget *scrim = router->view()->findChild<QWidget *>("modalScrim");
    // A click at (2, 2) lands on the scrim, outside the dialog, and completes the await with an
    // invalid QVariant.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(test::runTask(std::move(dismissed)).isValid());

    auto *second = new QLabel("second");
    // Even with a third argument of false, pop(7) closes this modal first with 7 and leaves the
    // screen stack untouched.
    auto popped = router->showModal(second, ModalStyle::sheet, false);
    EXPECT_TRUE(router->pop(7));
    EXPECT_EQ(test::runTask(std::move(popped)).toInt(), 7);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"HomeRoute", "SettingsRoute"}));
}

TEST_F(AppRouterTest, AScreenOpensAboveASheetAndGoesFirst)
{
    world->signedIn = true;
    auto router = makeRouter();
    router->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(router->view()));
    router->replaceAll({HomeRoute()});
    settle(*router);
    QWidget *home = router->currentScreen();

    auto *sheet = new QLabel("sheet");
    auto closed = router->showModal(sheet, ModalStyle::fullHeightSheet);
    // A full-height sheet covers the whole view.
    EXPECT_EQ(sheet->geometry(), router->view()->rect());
    EXPECT_TRUE(router->canPop());
    // The sheet has Home below it, so canPop is true; nothing is below Home.
    EXPECT_TRUE(router->hasEntryBelow(sheet));
    EXPECT_FALSE(router->hasEntryBelow(home));
    EXPECT_EQ(router->currentRouteName(), "HomeRoute");

    // A screen pushed while a sheet is open goes above the sheet and hides both the sheet and
    // Home.
    router->push(SettingsRoute());
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"HomeRoute", "SettingsRoute"}));
    EXPECT_EQ(router->currentRouteName(), "SettingsRoute");
    EXPECT_EQ(router->view()->topModal(), sheet);
    EXPECT_TRUE(router->currentScreen()->isVisible());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(home->isVisible());

    // A replace takes the top screen only; the sheet stays under it.
    router->replace(LocaleRoute());
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"HomeRoute", "LocaleRoute"}));
    // The sheet's await is still pending, since replace left it in place.
    EXPECT_FALSE(closed.isReady());

    // Back: first the screen, which shows the sheet over the screen under it, then the sheet.
    EXPECT_TRUE(router->pop());
    EXPECT_EQ(router->stackRouteNames(), QStringList{"HomeRoute"});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(closed.isReady());
    // The second pop closes the sheet with 5, after which nothing is left to pop.
    EXPECT_TRUE(router->pop(5));
    EXPECT_EQ(test::runTask(std::move(closed)).toInt(), 5);
    EXPECT_FALSE(router->canPop());

    // Replacing the stack closes a sheet under a screen with no value.
    auto *second = new QLabel("second");
    auto dropped = router->showModal(second, ModalStyle::sheet);
    router->push(SettingsRoute());
    settle(*router);
    // replaceAll closes the sheet still under SettingsRoute, completing its await with an invalid
    // QVariant and leaving no modal.
    router->replaceAll({MemoriesListRoute()});
    settle(*router);
    EXPECT_FALSE(test::runTask(std::move(dropped)).isValid());
    EXPECT_EQ(router->view()->topModal(), nullptr);
    EXPECT_EQ(router->stackRouteNames(), QStringList{"MemoriesListRoute"});
}

} // namespace
} // namespace kelvora
