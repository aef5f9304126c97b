/*
 * Checks the earlier build's 49-route table entry by entry: name, order, whether it is guarded
 * and, where given, its path. It also checks that a router configured for that build refuses the
 * two routes only the current build has, whether pushed directly or opened by link. Every
 * current-build screen is bound anyway, so a refusal comes from the earlier table, not from a
 * missing screen. The fixture drains pending links, and makeRouter leaves a settled stack of
 * HomeRoute.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "core/platform/app_links.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_failure.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

TEST(EarlierBuildRouteTableTest, HoldsItsFortyNineRoutesInOrderWithPathsAndGuards)
{
    // Every route the earlier build has, in its table's order; the open ones
    // are the only ones the authentication guard lets by.
    const struct {
        // Open means unguarded; a null path leaves that route's path unchecked.
        const char *name;
        bool open;
        const char *path;
    } expected[] = {
        {"HomeRoute", false, "/home-route"},
        {"WelcomeRoute", true, "/welcome-route"},
        {"LoginRoute", true, "/login-route"},
        {"RegisterRoute", true, "/register-route"},
        {"ForgotPasswordRoute", true, "/forgot-password-route"},
        {"EmailSentRoute", true, "/email-sent-route"},
        {"EmailConfirmedRoute", true, "/email-confirmed"},
        {"ResetPasswordRoute", true, "/reset-password"},
        {"ControlBoardsConfigurationOutputsListRoute", false, nullptr},
        {"ControlBoardsConfigurationParamsListRoute", false, nullptr},
        {"ControlBoardsConfigurationParamsEditRoute", false, nullptr},
        {"ControlBoardsConfigurationAdvancedModeRoute", false, nullptr},
        {"ControlBoardsConfigurationDiagnosticsRoute", false, nullptr},
        {"ControlBoardsConfigurationDipSwitchesRoute", false, nullptr},
        {"ControlBoardsConfigurationLoadRoute", false, nullptr},
        {"ControlBoardsConfigurationSaveRoute", false, nullptr},
        {"ControlBoardsConfigurationSetPasswordRoute", false, nullptr},
        {"ControlBoardsConfigurationSummaryRoute", false, nullptr},
        {"ControlBoardsConnectionRoute", false, nullptr},
        {"ControlBoardsDiscoveryBluetoothCompletedRoute", false, nullptr},
        {"ControlBoardsDiscoveryBluetoothRoute", false, nullptr},
        {"ControlBoardsDiscoveryInternetRoute", false, nullptr},
        {"ControlBoardsEntriesDetailRoute", false, nullptr},
        {"ControlBoardsEntriesListRoute", false, nullptr},
        {"ControlBoardsEntriesEditRoute", false, nullptr},
        {"MemoryConfigurationRemotesAddRoute", false, nullptr},
        {"MemoryConfigurationRemotesEditRoute", false, nullptr},
        {"MemoryConfigurationRemotesLinkVirtualRoute", false, nullptr},
        {"MemoryConfigurationRemotesSummaryRoute", false, nullptr},
        {"MemoryConfigurationInfoRoute", false, nullptr},
        {"MemoryConfigurationListRoute", false, nullptr},
        {"MemoryConfigurationOperationChoiceRoute", false, nullptr},
        {"MemoryConfigurationSetupRoute", false, nullptr},
        {"MemoryConfigurationSummaryRoute", false, nullptr},
        {"SettingsRemotesConfigurationRoute", false, "/settings-remotes-configuration-route"},
        {"SettingsRoute", false, "/settings-route"},
        {"LocaleRoute", false, "/locale-route"},
        {"SyncRoute", false, "/"},
        {"RemoteButtonAssociationRoute", false, nullptr},
        {"SplashRoute", true, "/splash-route"},
        {"MemoriesListRoute", false, nullptr},
        {"MemoriesDetailRoute", false, nullptr},
        {"MemoriesEditRoute", false, nullptr},
        {"FirmwareListRoute", false, nullptr},
        {"FirmwareSubListRoute", false, nullptr},
        {"FirmwareDownloadRoute", false, nullptr},
        {"FirmwareUpdateRoute", false, nullptr},
        {"FirmwareUploadRoute", false, nullptr},
        {"FirmwareDetailRoute", false, "/firmware-detail-route"},
    };
    const QList<RouteDefinition> table = appRouteTable(BuildVariant::previous);
    ASSERT_EQ(table.size(), 49);
    // Both sizes are asserted, so the loop can index expected for every table row.
    ASSERT_EQ(std::size(expected), 49u);
    for (int i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].name.toStdString(), expected[i].name);
        EXPECT_EQ(table[i].guarded, !expected[i].open);
        if (expected[i].path) {
            EXPECT_EQ(table[i].path.toStdString(), expected[i].path);
        }
    }
}

class EarlierBuildRouterTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        AppLinks::instance().takePendingLinks();
    }

    // Label screens for every route either build binds; no guard, as when signed in.
    static std::unique_ptr<AppRouter> makeRouter()
    {
        // routerOptions gets the earlier variant, while the screens bound come from the current
        // table.
        AppRouter::Options options = test::routerOptions(BuildVariant::previous);
        for (const RouteDefinition &def : appRouteTable(BuildVariant::current)) {
            options.screens.insert(def.name, [](const PageRouteInfo &route) {
                auto *screen = new QLabel(route.routeName());
                if (const auto *args = route.argsAs<ResetPasswordRouteArgs>())
                    screen->setProperty("code", args->code ? QVariant(*args->code) : QVariant());
                return screen;
            });
        }
        options.animated = false;
        options.links = &AppLinks::instance();
        auto router = std::make_unique<AppRouter>(options);
        router->view()->resize(390, 696);
        // start runs with no guard, as when signed in, and replaceAll then leaves Home as the only
        // screen.
        router->start();
        router->replaceAll({HomeRoute()});
        settle(*router);
        return router;
    }

    static void settle(AppRouter &router)
    {
        ASSERT_TRUE(test::waitUntil([&] { return router.isIdle(); }));
        QCoreApplication::processEvents();
    }
};

TEST_F(EarlierBuildRouterTest, ResetPasswordLinkOpensTheResetScreenWithItsCode)
{
    auto router = makeRouter();
    AppLinks::instance().deliver(QUrl("kelvora://reset-password?code=A1"));
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), (QStringList{"HomeRoute", "ResetPasswordRoute"}));
    // The code from the link's query reaches the screen through ResetPasswordRouteArgs.
    EXPECT_EQ(router->currentScreen()->property("code").toString(), "A1");
}

// The screens bound for the current build stay out of reach, by route and by link.
TEST_F(EarlierBuildRouterTest, OutputEditorAndAccountScreenCannotBeOpened)
{
    auto router = makeRouter();
    const ControlBoardOutput output;
    const QList<PageRouteInfo> missing{SettingsAccountRoute(),
                                       ControlBoardsConfigurationOutputsEditRoute(DeviceVisit{}, output, 0)};
    for (const PageRouteInfo &route : missing) {
        SCOPED_TRACE(route.routeName().toStdString());
        EXPECT_THROW(test::runTask(router->pushForResult(route)), NavigationFailure);
        settle(*router);
        // A refused route leaves no error page here, and the stack stays at Home alone.
        EXPECT_EQ(router->stackRouteNames(), QStringList{"HomeRoute"});
    }
    // A link to a route the earlier table lacks is dropped the same way.
    AppLinks::instance().deliver(QUrl("kelvora://settings-account-route"));
    settle(*router);
    EXPECT_EQ(router->stackRouteNames(), QStringList{"HomeRoute"});
}

} // namespace
} // namespace kelvora
