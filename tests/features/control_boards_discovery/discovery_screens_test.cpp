/*
 * Drives the discovery and connection screens through AppRouter with the application's own service
 * registration. The screens run over the simulated Bluetooth board and a cloud double seeded with
 * gateways GW-0005 and GW-0006, each with a relayed board. Tests open a route, wait with on()
 * until the router is idle on a route name, act with QTest clicks and keys, and save pictures
 * named after the window size. The summary route is replaced by a label that copies its arguments
 * into summaryArgs, so each test can check what a successful connection handed on. A signed-in
 * technician makes every attached board ask for its PIN.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/routing/route_screens.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/search_field.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_connection/presentation/screens/control_boards_connection_screen.h"
#include "features/control_boards_discovery/bloc/bluetooth_discovery_bloc.h"
#include "features/control_boards_discovery/presentation/control_boards_discovery_routes.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_completed_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_internet_screen.h"
#include "features/control_boards_discovery/presentation/widgets/device_card.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_devices_list.h"
#include "features/control_boards_discovery/presentation/widgets/discovery_gif.h"
#include "features/control_boards_discovery/presentation/widgets/gateway_card.h"
#include "models/api/dto/user_api_dto.h"
#include "services/app_service.h"
#include "services/gateway_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/board_lookup_support.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/english_texts.h"
#include "support/manual_clock.h"
#include "support/pictures.h"
#include "support/screen_support.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

// Overrides the fixture gateway's id, documentId and gatewayId, e.g. 5 gives documentId "g5".
QJsonObject gatewayJson(int id, const QString &gatewayId)
{
    return test::changed(test::jsonObject(test::kGatewayJson),
                         {{"id", id}, {"documentId", QStringLiteral("g%1").arg(id)}, {"gatewayId", gatewayId}});
}

// The discovery and connection screens as the application binds them, over
// the simulated board, the cloud double (gateways and relay) and a real
// database, in English. The scan's idle end runs on a clock the test moves.
class DiscoveryScreensTest : public test::KelvoraTest {
protected:
    // Env must hold BASE_URL before registerAppServices binds the services to the cloud double.
    // The board model is stored afterwards, through the registered service. The two boards get
    // different PINs, 135790 over Bluetooth and 246802 behind GW-0005, so typing one cannot open
    // the other. GW-0006 gets a board with no values set.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        Env::loadFromText(QStringLiteral("BASE_URL=") + cloud.baseUrl());
        ble = std::make_unique<test::SimulatedBluetooth>(BoardModelLookup{}, false);
        ASSERT_TRUE(registerAppServices({.databasePath = tempPath(QStringLiteral("screens.sqlite")),
                                         .cloudBaseUrl = cloud.baseUrl(),
                                         .bluetooth = ble->service}));
        test::storeProbedBoardModel(serviceLocator().get<ControlBoardModelService>());
        ble->board->setPlatformName(QStringLiteral("Lumivane 0001"));
        ble->board->setValue(Type::eeType, test::kBoardAttached);
        ble->board->setValue(Type::cbDiagnostics, test::boardInfoBlock());
        ble->board->setValue(Type::cbPassword, "135790");
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        relayBoard->setValue(Type::eeType, test::kBoardAttached);
        relayBoard->setValue(Type::cbDiagnostics, test::boardInfoBlock());
        relayBoard->setValue(Type::cbPassword, "246802");
        cloud.relay().attach(QStringLiteral("GW-0005"), relayBoard);
        cloud.relay().attach(QStringLiteral("GW-0006"), std::make_shared<test::SimulatedBoard>());
        cloud.state().seed(QJsonObject{{"gateways", QJsonArray{gatewayJson(5, QStringLiteral("GW-0005")),
                                                               gatewayJson(6, QStringLiteral("GW-0006"))}}});
        signIn(QStringLiteral("technician"));

        englishTexts.use();
    }
    void TearDown() override
    {
        // Destroying the router destroys the screens, and with them their holders. Only then can
        // both boards be expected idle and the scan stopped.
        router.reset();
        for (test::SimulatedBoard *board : {ble->board.get(), relayBoard.get()})
            EXPECT_TRUE(waitUntil([board] { return !board->isBusy() && !board->isConnected(); }));
        EXPECT_FALSE(ble->board->isScanning()) << "leaving the screens stopped the scan";
        ble.reset();
        englishTexts.restore();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Stores the fixture user with the given role through the registered UserService and makes it
    // the current user.
    void signIn(const QString &role)
    {
        const QJsonObject user = test::changed(test::jsonObject(test::kUserJson), {{"role", role}});
        test::runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(user)));
        test::runTask(serviceLocator().get<AppService>().setCurrentUserEmail(user.value("email").toString()));
    }

    // Starts from the application's bound screens and overrides two entries. Animations are off so
    // the router goes idle without transitions, and replaceAll leaves the given route as the only
    // one on the stack.
    void open(const PageRouteInfo &route, QSize size = {390, 696})
    {
        AppRouter::Options options = test::routerOptions();
        options.screens = boundScreens();
        // The application's binding, with the test's clock.
        options.screens.insert(ControlBoardsDiscoveryBluetoothRoute::name, [this](const PageRouteInfo &) {
            return new ControlBoardsDiscoveryBluetoothScreen(ble->service, clock);
        });
        // The summary belongs to the configuration screens: a stand-in that
        // keeps the arguments it was opened with.
        options.screens.insert(ControlBoardsConfigurationSummaryRoute::name, [this](const PageRouteInfo &route) {
            if (const auto *args = route.argsAs<ControlBoardsConfigurationSummaryRouteArgs>())
                summaryArgs = std::make_shared<ControlBoardsConfigurationSummaryRouteArgs>(*args);
            return new QLabel(route.routeName());
        });
        options.animated = false;
        ASSERT_TRUE(test::showRouter(router, options, size));
        router->replaceAll({route});
    }
    // Returns null while the router is moving or the top screen is of another type, so callers
    // first wait with on().
    template <class Screen> Screen *current() const
    {
        return router->isIdle() ? qobject_cast<Screen *>(router->currentScreen()) : nullptr;
    }
    bool on(const QString &routeName) const
    {
        // Both conditions are required: a route name matching mid-transition would hand back a
        // screen that is still changing.
        return waitUntil([&] { return router->isIdle() && router->currentRouteName() == routeName; });
    }
    void picture(const QString &name) const
    {
        // The size in the name comes from the view while the grab is of the whole window, e.g.
        // "discovery_internet" at 390x696 becomes discovery_internet_390x696.png.
        const QSize size = router->view()->size();
        ASSERT_TRUE(test::settleForPicture(router->view()->window()));
        ASSERT_TRUE(test::savePicture(router->view()->window()->grab(),
                                      screenshotDir() + u'/' + name +
                                          QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height())));
    }
    // The open PIN sheet; a closed one may linger until it is deleted.
    PasswordBottomSheet *sheet() const
    {
        // Only a visible sheet counts, so a closed one awaiting deletion is never returned.
        for (auto *found : router->view()->findChildren<PasswordBottomSheet *>(QStringLiteral("passwordBottomSheet")))
            if (found->isVisible())
                return found;
        return nullptr;
    }

    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::unique_ptr<AppRouter> router;
    // Stays null until the summary route opens, which lets a test prove that nobody got in.
    std::shared_ptr<ControlBoardsConfigurationSummaryRouteArgs> summaryArgs;
    test::EnglishTexts englishTexts;
};

// Runs the Bluetooth path once per window size given by the instantiation below.
class DiscoveryScreensSizeTest : public DiscoveryScreensTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(DiscoveryScreensSizeTest, ABoardFoundOverBluetoothIsReachedThroughItsPinUpToItsSummary)
{
    open(ControlBoardsDiscoveryBluetoothRoute(), GetParam());
    ASSERT_TRUE(on(ControlBoardsDiscoveryBluetoothRoute::name));
    auto *scan = current<ControlBoardsDiscoveryBluetoothScreen>();
    ASSERT_TRUE(scan);
    // Only the simulated board is listed, and the list must stay within the screen's maximum
    // height while scanning.
    ASSERT_TRUE(waitUntil([&] { return scan->devicesList()->cards().size() == 1; }));
    EXPECT_TRUE(scan->gif()->isVisible());
    EXPECT_LE(scan->devicesList()->height(), ControlBoardsDiscoveryBluetoothScreen::listMaxHeight);
    picture(QStringLiteral("discovery_bluetooth_scanning"));

    // The ten-second end moves the router to the completed screen, which lists the same single
    // card.
    clock->advance(10s);
    ASSERT_TRUE(on(ControlBoardsDiscoveryBluetoothCompletedRoute::name));
    auto *completed = current<ControlBoardsDiscoveryBluetoothCompletedScreen>();
    ASSERT_TRUE(completed && completed->devicesList());
    ASSERT_EQ(completed->devicesList()->cards().size(), 1);
    EXPECT_EQ(completed->devicesList()->cards().first()->tile()->findChildren<QLabel *>().size() >= 2, true);
    picture(QStringLiteral("discovery_bluetooth_completed"));

    // Tapping the card opens the connection screen in place of the list, so it is the only route,
    // and its PIN sheet shows for the technician.
    QTest::mouseClick(completed->devicesList()->cards().first()->tile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }));
    EXPECT_EQ(router->stackRouteNames(), (QStringList{ControlBoardsConnectionRoute::name}))
        << "the connection screen took the list's place";
    picture(QStringLiteral("connection_pin_sheet"));

    // The right PIN replaces the connection screen with the summary. Its arguments must name this
    // board, the Bluetooth link and the probed model.
    QTest::keyClicks(sheet()->pinField(), QStringLiteral("135790"));
    ASSERT_TRUE(waitUntil([&] {
        return router->isIdle() &&
               router->stackRouteNames() == QStringList{ControlBoardsConfigurationSummaryRoute::name};
    }));
    ASSERT_TRUE(summaryArgs);
    EXPECT_EQ(summaryArgs->deviceId, ble->deviceId());
    EXPECT_EQ(summaryArgs->connectionType, ConnectionType::bluetooth);
    ASSERT_TRUE(summaryArgs->boardModel);
    EXPECT_EQ(summaryArgs->boardModel->name, QStringLiteral("Gate 2"));
}

// A phone-sized window and a larger one.
INSTANTIATE_TEST_SUITE_P(Windows, DiscoveryScreensSizeTest, ::testing::Values(QSize(390, 696), QSize(780, 1000)));

TEST_F(DiscoveryScreensTest, AScanThatFindsNothingSaysSoAndScansAgainWithAnEmptyList)
{
    // The board advertises under another name, so the completed screen gets nothing to list.
    ble->board->setAdvertisedName(QStringLiteral("Headset"));
    open(ControlBoardsDiscoveryBluetoothRoute());
    ASSERT_TRUE(on(ControlBoardsDiscoveryBluetoothRoute::name));
    ASSERT_TRUE(waitUntil([&] { return ble->board->isScanning(); }));
    clock->advance(10s);
    ASSERT_TRUE(on(ControlBoardsDiscoveryBluetoothCompletedRoute::name));
    auto *completed = current<ControlBoardsDiscoveryBluetoothCompletedScreen>();
    ASSERT_TRUE(completed->noItemsLabel());
    EXPECT_EQ(completed->noItemsLabel()->text(),
              kelvora::tr(QStringLiteral(
                  "features.control_boards_discovery.presentation.screens.bluetooth_completed.list.no_items_found")));
    // Moving to the completed screen must have ended the platform scan.
    EXPECT_FALSE(ble->board->isScanning()) << "the scan ended with its screen";
    picture(QStringLiteral("discovery_bluetooth_completed_empty"));

    // Scan again returns to a scan screen whose holder starts with an empty list and starts a
    // second platform scan.
    QTest::mouseClick(completed->scanAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(on(ControlBoardsDiscoveryBluetoothRoute::name));
    auto *scan = current<ControlBoardsDiscoveryBluetoothScreen>();
    EXPECT_TRUE(scan->bloc()->state().devices.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ble->board->journalText().count(QStringLiteral("scanStart")) == 2; }));
}

TEST_F(DiscoveryScreensTest, WithoutBluetoothTheScanScreenSaysItIsUnavailableAndRetries)
{
    // With the adapter off, the scan screen shows its retry view with the bluetooth_not_available
    // text.
    ble->board->setAdapterOn(false);
    open(ControlBoardsDiscoveryBluetoothRoute());
    ASSERT_TRUE(on(ControlBoardsDiscoveryBluetoothRoute::name));
    auto *scan = current<ControlBoardsDiscoveryBluetoothScreen>();
    ASSERT_TRUE(waitUntil([&] { return scan->retryError()->isVisible(); }));
    EXPECT_EQ(scan->retryError()->message(), kelvora::tr(QStringLiteral("failures.bluetooth_not_available")));
    picture(QStringLiteral("discovery_bluetooth_unavailable"));

    // After the adapter is back on, retry must start a real scan that lists the board and hides
    // the retry view.
    ble->board->setAdapterOn(true);
    QTest::mouseClick(scan->retryError()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return scan->devicesList()->cards().size() == 1; }));
    EXPECT_FALSE(scan->retryError()->isVisible());
}

TEST_F(DiscoveryScreensTest, TheGatewayListSearchesOnAPauseProbesOneGatewayAndOpensItsConnection)
{
    // The relayed board answers only after 150 ms, so the probing state lasts long enough to be
    // seen and pictured.
    relayBoard->setRoundTrip(150ms);
    open(ControlBoardsDiscoveryInternetRoute());
    ASSERT_TRUE(on(ControlBoardsDiscoveryInternetRoute::name));
    auto *screen = current<ControlBoardsDiscoveryInternetScreen>();
    ASSERT_TRUE(waitUntil([&] { return screen->pagingController()->itemCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return screen->listView()->itemWidgets().size() == 2; }));
    picture(QStringLiteral("discovery_internet"));

    // Three characters typed within the pause: one reload, with the whole text.
    // Counted once the first load's requests have all arrived.
    const auto gatewayCalls = [this] { return cloud.requestsTo("GET", QStringLiteral("/gateways")).size(); };
    // Requests are counted only once the count has held still for 150 ms. Late requests of the
    // first load then cannot be taken for searches.
    qsizetype listed = gatewayCalls();
    while (!test::holdsFor(150ms, [&] { return gatewayCalls() == listed; }))
        listed = gatewayCalls();
    // Keys come 50 ms apart, so all three fall within one pause and every later request must carry
    // the whole "005".
    QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("005"), Qt::NoModifier, 50);
    ASSERT_TRUE(waitUntil([&] { return screen->pagingController()->itemCount() == 1; }));
    // Only requests made after the settled count belong to the search.
    const auto calls = cloud.requestsTo("GET", QStringLiteral("/gateways")).mid(listed);
    ASSERT_GE(calls.size(), 1);
    EXPECT_EQ(calls.first().queryValue(QStringLiteral("search")), QStringLiteral("005"));
    for (const auto &call : calls)
        EXPECT_EQ(call.queryValue(QStringLiteral("search")), QStringLiteral("005"));
    // "0005x" matches no gateway, so Return yields the noItemsFound status.
    QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("x"));
    QTest::keyClick(screen->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->pagingController()->status() == PagingStatus::noItemsFound; }));
    picture(QStringLiteral("discovery_internet_no_match"));
    // Clearing the field and pressing Return reloads the full list of two.
    screen->searchField()->lineEdit()->selectAll();
    QTest::keyClick(screen->searchField()->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(screen->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->listView()->itemWidgets().size() == 2; }));

    // Two quick taps: only the first gateway is probed.
    auto cards = screen->listView()->findChildren<GatewayCard *>();
    ASSERT_EQ(cards.size(), 2);
    // Cards are sorted by object name so cards[0] is the same gateway on every run. The topic
    // check below expects it to be GW-0005.
    std::sort(cards.begin(), cards.end(),
              [](GatewayCard *a, GatewayCard *b) { return a->objectName() < b->objectName(); });
    QTest::mouseClick(cards[0]->tile(), Qt::LeftButton);
    // The second tap comes while the first gateway is probing, and the relay log shows it probed
    // nothing.
    QTest::mouseClick(cards[1]->tile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cards[0]->isBusy(); }));
    picture(QStringLiteral("discovery_internet_probing"));
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }));
    // Unlike the Bluetooth path, the connection screen is pushed on top of the gateway list.
    EXPECT_EQ(router->stackRouteNames(),
              (QStringList{ControlBoardsDiscoveryInternetRoute::name, ControlBoardsConnectionRoute::name}));
    for (const auto &request : cloud.requestsTo("POST", QStringLiteral("/mqtt-handler/receive")))
        EXPECT_TRUE(request.json()[QStringLiteral("topic")].toString().startsWith(QStringLiteral("devices/GW-0005/")));

    // Closing the sheet: the retry view with the verification failure.
    router->closeModal(sheet());
    auto *connection = qobject_cast<ControlBoardsConnectionScreen *>(router->currentScreen());
    ASSERT_TRUE(connection);
    ASSERT_TRUE(waitUntil([&] { return connection->retryError()->isVisible(); }));
    EXPECT_EQ(connection->retryError()->message(), kelvora::tr(QStringLiteral("failures.password_verification")));
    EXPECT_TRUE(connection->appBar()->isBackShown());
    picture(QStringLiteral("connection_failed"));

    // While the retry connects, the back button is hidden, and the sheet then asks again.
    QTest::mouseClick(connection->retryError()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return connection->bloc()->state().status == ConnectionStatus::connecting; }));
    EXPECT_FALSE(connection->appBar()->isBackShown()) << "no way back while connecting";
    picture(QStringLiteral("connection_connecting"));
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }));
    // The relayed board's PIN replaces the connection screen with the summary, above the gateway
    // list.
    QTest::keyClicks(sheet()->pinField(), QStringLiteral("246802"));
    const QStringList summary{ControlBoardsDiscoveryInternetRoute::name, ControlBoardsConfigurationSummaryRoute::name};
    ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->stackRouteNames() == summary; }))
        << router->stackRouteNames().join(u',').toStdString();
    ASSERT_TRUE(summaryArgs);
    EXPECT_EQ(summaryArgs->deviceId, QStringLiteral("GW-0005"));
    EXPECT_EQ(summaryArgs->connectionType, ConnectionType::internet);
    // The summary receives the eeprom value and board info read through the relay, including the
    // board id from the diagnostics block.
    EXPECT_EQ(summaryArgs->eeprom, Eeprom(test::kBoardAttached));
    ASSERT_TRUE(summaryArgs->boardInfo && summaryArgs->boardModel);
    EXPECT_EQ(summaryArgs->boardInfo->boardId, QStringLiteral("12.3"));
}

// Every six-character board password is asked for, over Bluetooth and over
// the relay: a blank or a sign is typed in; one with a character nobody can
// type is said so on the sheet, which lets nobody in.
TEST_F(DiscoveryScreensTest, EverySixCharacterBoardPasswordIsAskedForOnBothLinks)
{
    // typeable says whether the PIN can be entered on the sheet's field. language, when set,
    // switches the texts and takes pictures of the cannot-type notice in that language.
    const struct {
        const char *what;
        ConnectionType path;
        QByteArray password;
        bool typeable;
        // Of the pictures of the sheet that says so.
        const char *language = nullptr;
    } cases[] = {
        {"a blank", ConnectionType::bluetooth, "12 456", true},
        {"a sign over the relay", ConnectionType::internet, "12-456", true},
        {"a dot", ConnectionType::bluetooth, "ab.cde", true},
        {"a blank over the relay", ConnectionType::internet, "ab cd ", true},
        {"a NUL", ConnectionType::bluetooth,
         QByteArray("12\0"
                    "456",
                    6),
         false, "it"},
        {"a bell", ConnectionType::bluetooth, "12\a456", false, "en"},
        {"a tab over the relay", ConnectionType::internet, "12\t456", false},
    };
    // Each case writes the password only to the board on its own link and clears summaryArgs left
    // by the previous case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool relayed = c.path == ConnectionType::internet;
        (relayed ? *relayBoard : *ble->board).setValue(Type::cbPassword, c.password);
        summaryArgs.reset();
        if (c.language)
            Translations::instance().setTable(QLatin1String(c.language), test::bundledTable(QLatin1String(c.language)));
        // Opens the connection route directly for an attached board, with a callback that replaces
        // the screen with a summary route. Reaching the summary therefore proves the PIN was
        // accepted.
        open(ControlBoardsConnectionRoute(c.path, relayed ? QStringLiteral("GW-0005") : ble->deviceId(),
                                          QStringLiteral("Gate 2"), true, [](QWidget *screen) {
                                              AppRouter::of(screen)->replace(ControlBoardsConfigurationSummaryRoute(
                                                  std::nullopt, std::nullopt, QString(), ConnectionType::bluetooth,
                                                  Eeprom(test::kBoardAttached)));
                                          }));
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
        // A typeable password is typed exactly as stored, byte for character, and must reach the
        // summary.
        if (c.typeable) {
            QTest::keyClicks(sheet()->pinField(), QString::fromLatin1(c.password));
            ASSERT_TRUE(on(ControlBoardsConfigurationSummaryRoute::name));
            continue;
        }
        // A PIN that cannot be typed must show the pinCannotType notice instead.
        auto *said = sheet()->findChild<QLabel *>(QStringLiteral("pinCannotType"));
        ASSERT_TRUE(said && said->isVisible());
        if (c.language) {
            // The window is resized before each picture, so each size gets its own file.
            for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
                router->view()->window()->resize(size);
                picture(QStringLiteral("connection_pin_cannot_type_%1").arg(QLatin1String(c.language)));
            }
        }
        // Closing the sheet ends in the password verification failure, and the summary never
        // opened.
        router->closeModal(sheet());
        auto *connection = qobject_cast<ControlBoardsConnectionScreen *>(router->currentScreen());
        ASSERT_TRUE(connection);
        ASSERT_TRUE(waitUntil([&] { return connection->retryError()->isVisible(); }));
        EXPECT_EQ(connection->retryError()->message(), kelvora::tr(QStringLiteral("failures.password_verification")));
        EXPECT_FALSE(summaryArgs);
        // English is restored because a case may have switched to another language's table.
        englishTexts.use();
    }
}

TEST_F(DiscoveryScreensTest, AGatewayWhoseModuleDoesNotAnswerOpensNothing)
{
    // With the relay endpoint failing, tapping a gateway sends exactly one probe. After probing
    // stops, the gateway list is still the only route.
    cloud.setFault("POST", QStringLiteral("/mqtt-handler/receive"), {.status = 500});
    open(ControlBoardsDiscoveryInternetRoute());
    ASSERT_TRUE(on(ControlBoardsDiscoveryInternetRoute::name));
    auto *screen = current<ControlBoardsDiscoveryInternetScreen>();
    ASSERT_TRUE(waitUntil([&] { return screen->listView()->findChildren<GatewayCard *>().size() == 2; }));
    QTest::mouseClick(screen->listView()->findChildren<GatewayCard *>().first()->tile(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return cloud.requestsTo("POST", QStringLiteral("/mqtt-handler/receive")).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->probing(); }));
    EXPECT_EQ(router->stackRouteNames(), (QStringList{ControlBoardsDiscoveryInternetRoute::name}));

    // A failing page shows the retry view.
    cloud.setFault("GET", QStringLiteral("/gateways"), {.status = 500});
    screen->reload();
    ASSERT_TRUE(waitUntil([&] { return screen->pagingController()->status() == PagingStatus::firstPageError; }));
    picture(QStringLiteral("discovery_internet_failed"));
}

} // namespace
} // namespace kelvora
