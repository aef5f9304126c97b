/*
 * Checks that each route name in the application's route tables opens the screen class named after
 * it. SetUp configures the services for the current build and copies the router's screen bindings,
 * and open() turns a route record into an owned widget through those bindings. The first test
 * opens the three flow-starting screens first and takes their flows' visits, so the routes that
 * follow can carry a live visit. The second test opens each route that needs a record with a bare
 * record and expects no screen.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QWidget>

#include "app/routing/route_screens.h"
#include "app/routing/route_table.h"
#include "core/config/env.h"
#include "core/routing/app_router.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_connection/presentation/control_boards_connection_routes.h"
#include "features/control_boards_discovery/presentation/control_boards_discovery_routes.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/firmware/presentation/screens/firmware_list_screen.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// The one board identifier that every sampled route carries, so that all screens in a run refer to
// the same board.
const QString kBoard = QStringLiteral("D4:3C:5E:00:00:42");

// The application's own bindings over its own services (a cloud that
// answers nothing, no Bluetooth adapter): every route of either build's
// table builds the screen named after it.
class RouteScreensTest : public test::KelvoraTest {
protected:
    // If configureServices fails, ASSERT_TRUE returns from SetUp before the bindings are copied,
    // so screens stays empty and every open() yields nullptr.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        Env::loadFromText(QStringLiteral("BASE_URL=http://127.0.0.1:1"));
        ASSERT_TRUE(configureServices(BuildVariant::current));
        screens = boundScreens();
    }

    void TearDown() override
    {
        // Clears the text loaded in SetUp so that the next test starts with no environment values.
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Returns nullptr both when no builder is bound to the route's name and when the bound builder
    // is empty; otherwise the caller owns the built widget. A builder can also return null itself,
    // which the second test relies on.
    std::unique_ptr<QWidget> open(const PageRouteInfo &route) const
    {
        const auto builder = screens.constFind(route.routeName());
        if (builder == screens.constEnd() || !*builder)
            return nullptr;
        return std::unique_ptr<QWidget>((*builder)(route));
    }

    // Maps a route name to its builder; copied once in SetUp after the services are configured.
    AppRouter::ScreenBindings screens;
};

// The output carries one function with one value, so that the outputs edit route below, opened at
// index 0, has an entry there.
ControlBoardOutput sampleOutput()
{
    ControlBoardOutput output;
    output.accessIndex = 2;
    ControlBoardOutputFunction function;
    function.values.append({{}, 0});
    output.functions.append(function);
    return output;
}

// One parameter record shared by the parameters list and edit routes.
ControlBoardParameter sampleParameter()
{
    ControlBoardParameter parameter;
    parameter.accessIndex = 6;
    parameter.data = {DataType::byte, QStringLiteral("s"), 0, 120};
    return parameter;
}

TEST_F(RouteScreensTest, EveryRouteOfEitherBuildOpensTheScreenNamedAfterIt)
{
    // The flows' first screens first: the screens above them join their flow.
    const std::unique_ptr<QWidget> summary = open(ControlBoardsConfigurationSummaryRoute(
        std::nullopt, std::nullopt, kBoard, ConnectionType::bluetooth, Eeprom{}));
    const std::unique_ptr<QWidget> firmware = open(FirmwareListRoute(ConnectionType::bluetooth, kBoard));
    const std::unique_ptr<QWidget> choice =
        open(MemoryConfigurationOperationChoiceRoute(kBoard, ConnectionType::bluetooth, true));
    // qobject_cast yields null on a type mismatch, so this assertion must pass before the flow()
    // calls below dereference the casts.
    ASSERT_TRUE(qobject_cast<ControlBoardsConfigurationSummaryScreen *>(summary.get()) &&
                qobject_cast<FirmwareListScreen *>(firmware.get()) &&
                qobject_cast<MemoryConfigurationOperationChoiceScreen *>(choice.get()));
    const DeviceVisit board = qobject_cast<ControlBoardsConfigurationSummaryScreen *>(summary.get())->flow()->visit();
    const DeviceVisit memory = qobject_cast<MemoryConfigurationOperationChoiceScreen *>(choice.get())->flow()->visit();

    QList<PageRouteInfo> withArgs{
        EmailSentRoute(QStringLiteral("Check your inbox")),
        ResetPasswordRoute(QStringLiteral("A1")),
        RemoteButtonAssociationRoute(1, 2),
        ControlBoardsDiscoveryBluetoothCompletedRoute(QList<CustomBluetoothDevice>{}),
        ControlBoardsConnectionRoute(ConnectionType::bluetooth, kBoard, QStringLiteral("Board"), true, {}),
        ControlBoardsEntriesDetailRoute(1),
        ControlBoardsEntriesEditRoute(1),
        MemoriesDetailRoute(1),
        MemoriesEditRoute(1),
        ControlBoardsConfigurationSummaryRoute(std::nullopt, std::nullopt, kBoard, ConnectionType::bluetooth, Eeprom{}),
        ControlBoardsConfigurationDiagnosticsRoute(board),
        ControlBoardsConfigurationSaveRoute(board),
        ControlBoardsConfigurationSetPasswordRoute(board),
        ControlBoardsConfigurationAdvancedModeRoute(board),
        ControlBoardsConfigurationLoadRoute(board, QStringLiteral("17")),
        ControlBoardsConfigurationParamsListRoute({sampleParameter()}, board),
        ControlBoardsConfigurationParamsEditRoute(board, sampleParameter()),
        ControlBoardsConfigurationDipSwitchesRoute(ControlBoardDipSwitch{}, board),
        ControlBoardsConfigurationOutputsListRoute(sampleOutput(), board),
        ControlBoardsConfigurationOutputsEditRoute(board, sampleOutput(), 0),
        FirmwareListRoute(ConnectionType::bluetooth, kBoard),
        FirmwareSubListRoute({ConnectionType::bluetooth, kBoard}, QStringLiteral("/boards")),
        FirmwareDownloadRoute({ConnectionType::bluetooth, kBoard}, FileSystemEntry{}),
        FirmwareUploadRoute({ConnectionType::bluetooth, kBoard}, FileSystemEntry{}),
        FirmwareDetailRoute({ConnectionType::bluetooth, kBoard}, QStringLiteral("1.0")),
        FirmwareUpdateRoute({ConnectionType::bluetooth, kBoard}),
        MemoryConfigurationOperationChoiceRoute(kBoard, ConnectionType::bluetooth, true),
        MemoryConfigurationInfoRoute(memory),
        MemoryConfigurationListRoute(memory),
        MemoryConfigurationRemotesAddRoute(memory, true),
        MemoryConfigurationRemotesEditRoute(memory, Remote{}, 0),
        MemoryConfigurationRemotesSummaryRoute(memory),
        MemoryConfigurationSetupRoute(memory),
        MemoryConfigurationRemotesLinkVirtualRoute(memory),
        MemoryConfigurationSummaryRoute(memory),
    };
    // Keyed by route name; QHash::insert replaces an earlier record with the same name, so the
    // last sample for a name wins.
    QHash<QString, PageRouteInfo> samples;
    for (const PageRouteInfo &route : withArgs)
        samples.insert(route.routeName(), route);

    // Names that appear in both build tables are opened once, on their first sighting.
    QSet<QString> walked;
    for (BuildVariant variant : {BuildVariant::current, BuildVariant::previous}) {
        for (const RouteDefinition &def : appRouteTable(variant)) {
            SCOPED_TRACE(def.name.toStdString());
            if (walked.contains(def.name))
                continue;
            walked.insert(def.name);
            // A route that needs arguments must have a sample; any other route gets a bare
            // PageRouteInfo carrying only its name.
            ASSERT_TRUE(!def.needsArgs || samples.contains(def.name)) << "no sample record";
            const std::unique_ptr<QWidget> screen = open(samples.value(def.name, PageRouteInfo(def.name)));
            ASSERT_NE(screen, nullptr);
            QString expected = def.name;
            // Strips the five characters of "Route": "FirmwareListRoute" becomes "FirmwareList",
            // which is expected as class "kelvora::FirmwareListScreen".
            expected.chop(int(qstrlen("Route")));
            EXPECT_EQ(QString::fromLatin1(screen->metaObject()->className()),
                      QStringLiteral("kelvora::") + expected + QStringLiteral("Screen"));
        }
    }
    // The distinct names from both tables must number as many as the current table's rows. For
    // example, a current table of 35 rows plus one name found only in the previous table makes 36,
    // and the check fails.
    EXPECT_EQ(walked.size(), appRouteTable(BuildVariant::current).size());
}

// A route that needs its record opens nothing without one: the router shows
// its error page instead of a screen without its data.
TEST_F(RouteScreensTest, ARouteOpenedWithoutItsRecordBuildsNoScreen)
{
    // Only the current build's table is walked here.
    for (const RouteDefinition &def : appRouteTable(BuildVariant::current)) {
        if (def.needsArgs) {
            SCOPED_TRACE(def.name.toStdString());
            // Either a missing builder or a builder that refuses the bare record makes open()
            // return nullptr.
            EXPECT_EQ(open(PageRouteInfo(def.name)), nullptr);
        }
    }
}

} // namespace
} // namespace kelvora
