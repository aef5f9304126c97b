/*
 * Tests the control board configuration summary and diagnostics screens on the application's
 * router, against a simulated Bluetooth board, a temporary database holding the board model, and a
 * cloud double. SetUp seeds the simulated board's characteristics and stores the model. Each test
 * then calls open(), which builds a router with stub widgets for the later routes, puts a home
 * screen under the summary and waits for the summary's first read to settle. The checks look at
 * menus, layout, the second parameter bank, write toasts, re-reads after the firmware flow, the
 * remotes entry, the advanced mode code and the diagnostics screen. Several tests loop over window
 * sizes or cases and reset the router at the end of each pass, so every pass opens a fresh stack.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/routing/route_screens.h"
#include "core/config/build_variant.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/screen_wake_lock.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/popup_menu.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/routing/app_routes.h"
#include "core/routing/router_view.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_diagnostics_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_dip_switches.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_inputs.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/english_texts.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::hexOf;
using test::runTask;
using test::SimFault;
using test::SimOp;
using test::waitUntil;
using Type = BluetoothCharacteristicType;
using namespace std::chrono_literals;

// Board id under which the model is stored and then looked up by findOneByBoardId in boardInfo()
// and open().
const QString kBoardId = QStringLiteral("12.3");

// Counter 42, variant 1, board 12.3, firmware 3.7, warnings 0 and 2, error
// 3 of the second group; inputs [1, 0], DIP switches 10100101, trimmers 80, 200.
QByteArray diagnosticsBlock(int counter = 42)
{
    // Every byte the comment above does not name stays zero. The counter argument lets the board
    // serve 43 while the info parsed locally starts at 42, so a later reload shows up in the
    // counter.
    QByteArray block(32, '\0');
    block[0] = char(counter);
    block[5] = 1;
    block[6] = 0x01;
    block[8] = char(0xA5);
    block[10] = 80;
    block[11] = char(200);
    block[16] = 3;
    block[17] = 12;
    block[18] = 7;
    block[19] = 3;
    block[20] = 0x05;
    block[22] = 0x08;
    return block;
}

// Looks the key up in whatever table Translations holds at the time of the call, which SetUp sets
// to English, so expectations follow the shipped wording.
QString en(const QString &key)
{
    return Translations::instance().translate(key);
}

// The summary and the diagnostics screen on the application's router, over
// a simulated board, with a real database holding the model and the user,
// in the shipped English texts.
class BoardConfigurationScreensTest : public test::KelvoraTest {
protected:
    // The English texts, keychain and cloud double come before the services are registered on the
    // temporary database file. The simulator is seeded with both parameter banks and diagnostics
    // with counter 43. The model is stored last.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        englishTexts.use();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        test::registerBoardConfigurationServices(tempPath(QStringLiteral("boards.sqlite")));
        ble = std::make_unique<test::SimulatedBluetooth>();
        ble->board->setValue(Type::cbParameters, QByteArray::fromHex("0a0b0cff"));
        ble->board->setValue(Type::cbParametersM2, QByteArray::fromHex("a1b2"));
        ble->board->setValue(Type::cbDiagnostics, diagnosticsBlock(43));
        ScreenWakeLock::setInstance(std::make_shared<test::FakeScreenWakeLock>());
        storeModel();
    }

    // The router goes first so the screens let go of the board. The wait then requires the
    // simulator to be neither busy nor connected before it is destroyed, and the global wake lock,
    // Env and the texts are put back in that order.
    void TearDown() override
    {
        router.reset();
        EXPECT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
        ScreenWakeLock::setInstance(nullptr);
        ble.reset();
        Env::clear();
        englishTexts.restore();
        KelvoraTest::TearDown();
    }

    // Forwards setting overrides to the shared helper. Tests call it before open() so the summary
    // reads the changed model.
    static void storeModel(const QJsonObject &settingsChanges = {}) { test::storeBoardModel(settingsChanges); }

    // Parses the default block (counter 42) with the stored model's diagnostics description,
    // giving the info the summary is opened with.
    static ControlBoardInfo boardInfo()
    {
        const ControlBoardModel model =
            runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
        return ControlBoardInfo::fromHex(hexOf(diagnosticsBlock()), model.settings.diagnostics);
    }

    // Opens the summary above a plain home screen; without a board the
    // radio module reports only a receiver memory.
    void open(bool withBoard = true, int width = 390, Eeprom eeprom = {}, int height = 696)
    {
        // Animations are off so that an idle router means the final screens are in place.
        AppRouter::Options options = test::routerOptions();
        options.animated = false;
        options.screens = test::boardScreens();
        // A plain widget as home, so after open() the stack holds two routes: home and summary.
        options.screens.insert(HomeRoute::name, [](const PageRouteInfo &) { return new QWidget; });
        // Routes of later screens: record what they were given.
        options.screens.insert(MemoryConfigurationOperationChoiceRoute::name,
                               [this](const PageRouteInfo &route) -> QWidget * {
                                   // Records the isConnected flag the memory flow was given. Tests
                                   // reset remotesConnected before tapping, so has_value() marks
                                   // the route being built.
                                   if (const auto *a = route.argsAs<MemoryConfigurationOperationChoiceRouteArgs>())
                                       remotesConnected = a->isConnected;
                                   return new QWidget;
                               });
        // Stub widgets for the routes the summary can push; the tests only check the route names
        // and the stack size.
        for (const QString &name : {ControlBoardsConfigurationParamsListRoute::name,
                                    ControlBoardsConfigurationAdvancedModeRoute::name, FirmwareListRoute::name}) {
            options.screens.insert(name, [](const PageRouteInfo &) { return new QWidget; });
        }
        ASSERT_TRUE(test::showRouter(router, options, {width, height}));
        // Without a board, info and model stay empty and the summary opens in its not-connected
        // state with no read.
        std::optional<ControlBoardInfo> info;
        std::optional<ControlBoardModel> model;
        if (withBoard) {
            info = boardInfo();
            model = runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
        }
        // replaceAll leaves exactly two routes, which the later checks for sizes 2 and 3 rely on.
        router->replaceAll({HomeRoute(), ControlBoardsConfigurationSummaryRoute(info, model, ble->deviceId(),
                                                                                ConnectionType::bluetooth, eeprom)});
        ASSERT_TRUE(waitUntil([this] { return router->isIdle() && summary(); }));
        if (withBoard) {
            // With a board the summary reads the configuration on opening. Waiting past initial
            // and loading leaves either success or failure for the test to assert.
            ASSERT_TRUE(waitUntil([this] {
                return summary()->bloc()->state().readStatus != ConfigurationReadStatus::loading &&
                       summary()->bloc()->state().readStatus != ConfigurationReadStatus::initial;
            }));
        }
    }

    ControlBoardsConfigurationSummaryScreen *summary() const
    {
        // Searched anywhere in the view, so it is still found while another screen is pushed above
        // it.
        return router->view()->findChild<ControlBoardsConfigurationSummaryScreen *>();
    }
    ControlBoardsConfigurationDiagnosticsScreen *diagnostics() const
    {
        // Only the current screen counts, so this is null once diagnostics is popped or covered.
        return qobject_cast<ControlBoardsConfigurationDiagnosticsScreen *>(router->currentScreen());
    }
    const BoardConfigurationOrchestratorState &state() const { return summary()->bloc()->state(); }
    // The block of the summary's visit.
    BoardConfigurationDocument &codec() const { return *summary()->flow()->document(); }

    QStringList menuLabels() const
    {
        QStringList labels;
        // Titles in tile order, read from each tile's tileTitle label.
        for (ActionListTile *tile : summary()->menu()->tiles())
            labels.append(tile->findChild<QLabel *>(QStringLiteral("tileTitle"))->text());
        return labels;
    }
    void tapMenu(const QString &objectName)
    {
        // The assertion message names the object so a missing entry is easy to spot; a plain
        // return follows a failed ASSERT, so the click is skipped.
        auto *tile = summary()->menu()->findChild<ActionListTile *>(objectName);
        ASSERT_TRUE(tile) << objectName.toStdString();
        QTest::mouseClick(tile, Qt::LeftButton);
    }

    QList<CustomToast *> toasts() const { return router->view()->findChildren<CustomToast *>(); }
    QStringList toastMessages() const
    {
        QStringList messages;
        // One message per toast child of the view, in child order.
        for (CustomToast *toast : toasts())
            messages.append(toast->message());
        return messages;
    }

    void picture(const QString &name)
    {
        // Waits for the view to settle before grabbing the whole view into screenshotDir under the
        // given name.
        ASSERT_TRUE(test::settleForPicture(router->view()));
        const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(test::savePicture(router->view()->grab(), path)) << path.toStdString();
    }

    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::unique_ptr<AppRouter> router;
    // Empty until the memory configuration route is built.
    std::optional<bool> remotesConnected;
    test::EnglishTexts englishTexts;
};

// Summary

TEST_F(BoardConfigurationScreensTest, WithoutABoardTheSummaryOffersFirmwareAndRemotesOnly)
{
    // Each width gets its own router; the reset at the end of the pass lets open() build a new
    // one.
    for (const int width : {390, 780}) {
        open(false, width);
        // For 50 ms the board's journal stays empty: without a board no configuration request is
        // sent.
        EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return ble->board->journal().isEmpty(); }))
            << "no configuration request";
        EXPECT_EQ(state().readStatus, ConfigurationReadStatus::initial);
        EXPECT_FALSE(summary()->popupMenu());
        EXPECT_TRUE(summary()->findChild<QWidget *>(QStringLiteral("summaryNotConnected")));
        EXPECT_EQ(menuLabels(), (QStringList{"Firmware", "Remotes"}));
        // With nothing read, every summary button is disabled.
        for (CustomElevatedButton *b : summary()->buttons())
            EXPECT_FALSE(b->isEnabled());
        picture(width == 390 ? QStringLiteral("board_summary_not_connected")
                             : QStringLiteral("board_summary_not_connected_wide"));
        router.reset();
    }
}

TEST_F(BoardConfigurationScreensTest, TheMenuNumbersGroupsOnlyWhenThereAreSeveral)
{
    // Three copies of the first DIP switch group make the DIP entries numbered 1 to 3, while the
    // single Outputs entry keeps its plain title.
    QJsonObject settings = test::jsonObject(test::modelJson()).value("settings").toObject();
    const QJsonValue dip = settings.value("dipSwitches").toArray().first();
    storeModel({{"dipSwitches", QJsonArray{dip, dip, dip}}});
    for (const int width : {390, 780}) {
        open(true, width);
        ASSERT_EQ(state().readStatus, ConfigurationReadStatus::success);
        EXPECT_EQ(menuLabels(), (QStringList{"Engine parameters 1", "Engine parameters 2", "DIP switches 1",
                                             "DIP switches 2", "DIP switches 3", "Outputs", "Firmware", "Remotes"}));
        EXPECT_TRUE(summary()->findChild<QWidget *>(QStringLiteral("summaryInfo")));
        for (CustomElevatedButton *b : summary()->buttons())
            EXPECT_TRUE(b->isEnabled());
        ASSERT_TRUE(summary()->popupMenu());
        // After a successful read the first popup action is enabled; the failure test below checks
        // the opposite.
        EXPECT_TRUE(summary()->popupMenu()->menu()->actions().first()->isEnabled());
        picture(width == 390 ? QStringLiteral("board_summary") : QStringLiteral("board_summary_wide"));
        router.reset();
    }
}

// The buttons under the menu never hide its rows: at the wide window the whole menu shows, and
// at the smallest one the rows scroll above the buttons instead of sliding under them.
TEST_F(BoardConfigurationScreensTest, TheSummarysButtonsNeitherCoverNorCutItsMenu)
{
    QJsonObject settings = test::jsonObject(test::modelJson()).value("settings").toObject();
    const QJsonValue dip = settings.value("dipSwitches").toArray().first();
    storeModel({{"dipSwitches", QJsonArray{dip, dip, dip}}});
    // The wide window must show the whole menu; the smallest must scroll it.
    for (const QSize size : {QSize(1280, 800), QSize(390, 696)}) {
        SCOPED_TRACE(size.width());
        open(true, size.width(), {}, size.height());
        ASSERT_EQ(state().readStatus, ConfigurationReadStatus::success);
        // Taken once the screen has settled: a late render may rebuild them.
        ASSERT_TRUE(test::settleForPicture(router->view()));
        auto *scroll = summary()->findChild<QScrollArea *>(QStringLiteral("summaryScroll"));
        auto *menu = summary()->findChild<ActionList *>(QStringLiteral("summaryMenu"));
        ASSERT_TRUE(scroll && menu);
        const auto shown = [&](const QWidget *widget) {
            // Maps the widget into viewport coordinates. Rows scrolled out of view keep their real
            // place, for example a negative y above the viewport.
            return QRect(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
        };
        if (size.width() == 1280)
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown(menu))) << "the menu is cut at the wide window";
        // The rows, also those scrolled out of view, and the buttons never share a place.
        const QRect rows = shown(menu);
        for (CustomElevatedButton *b : summary()->buttons()) {
            const QRect button(b->mapTo(summary(), QPoint()), b->size());
            // Both rectangles are mapped into the summary's coordinates, so menu rows and buttons
            // are compared in one frame.
            EXPECT_FALSE(QRect(scroll->viewport()->mapTo(summary(), rows.topLeft()), rows.size()).intersects(button))
                << b->objectName().toStdString() << " covers the menu";
        }
        picture(QStringLiteral("board_summary_%1x%2").arg(size.width()).arg(size.height()));
        router.reset();
    }
}

TEST_F(BoardConfigurationScreensTest, OnlyALaterGroupOfATwoEngineBoardEditsTheSecondBankAndOnlyWhileOpen)
{
    const struct {
        int engines;
        const char *entry;
        bool second;
    } cases[] = {
        {2, "summaryMenu_engine_0", false},
        {2, "summaryMenu_engine_1", true},
        // Two groups, but the board gave one bank: never a bank that is absent.
        {1, "summaryMenu_engine_1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry + std::string(" of ") + std::to_string(c.engines));
        // Each case stores its own engine count before opening, so the summary reads that model.
        storeModel({{"enginesNumber", c.engines}});
        open();
        tapMenu(QString::fromLatin1(c.entry));
        // Three routes: home, summary and the parameters list pushed by the tap.
        ASSERT_TRUE(waitUntil([this] { return router->isIdle() && router->stackRouteNames().size() == 3; }));
        EXPECT_EQ(router->stackRouteNames().last(), ControlBoardsConfigurationParamsListRoute::name);
        // Only the second group of a two-engine model switches the document to the second bank.
        // With one engine it stays on the first even for the later entry.
        EXPECT_EQ(codec().usesSecondBank(), c.second);
        router->pop();
        ASSERT_TRUE(waitUntil([this] { return router->isIdle() && router->stackRouteNames().size() == 2; }));
        // After the pop the document must go back to the first bank, so the second is edited only
        // while the list is open.
        EXPECT_TRUE(waitUntil([this] { return !codec().usesSecondBank(); }));
        router.reset();
    }
}

TEST_F(BoardConfigurationScreensTest, EveryWriteIsAnnouncedWhileTheSummaryIsOnTheStack)
{
    open();
    // Each reply now takes 30 ms.
    ble->board->setRoundTrip(30ms);
    // The save is sent to the bloc directly rather than through a button.
    summary()->bloc()->add(SaveParametersRequested{});
    ASSERT_TRUE(waitUntil([this] { return toasts().size() == 1; }));
    EXPECT_EQ(toasts().first()->type(), ToastType::success);
    EXPECT_EQ(toasts().first()->message(),
              en("features.control_boards_configuration.presentation.screens.summary.toasts.success.parameters_sent"));

    // From a screen above it, a failed write.
    QTest::mouseClick(summary()->buttons().at(1), Qt::LeftButton);
    // The button at index 1 opens diagnostics. The summary stays below it, so its bloc still runs
    // the next write and its toast still shows.
    ASSERT_TRUE(waitUntil([this] { return router->isIdle() && diagnostics(); }));
    // Only the next write fails, and the failure surfaces as the generic Bluetooth failure text.
    ble->board->failNext(SimOp::write, SimFault::client(QStringLiteral("rejected")));
    summary()->bloc()->add(SavePasswordRequested{QStringLiteral("AB12CD")});
    ASSERT_TRUE(waitUntil([this] { return toasts().size() == 2; }));
    EXPECT_EQ(toasts().last()->type(), ToastType::error);
    EXPECT_EQ(toasts().last()->message(), en("failures.bluetooth_operation"));
}

// The read on return from the firmware flow puts the summary back where the user left it.
TEST_F(BoardConfigurationScreensTest, BackFromTheFirmwareFlowTheSummaryKeepsItsScrollPosition)
{
    // Each language gets its own translation table and its own opened summary; the scroll must
    // work in both.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        SCOPED_TRACE(language.toStdString());
        Translations::instance().setTable(language, test::bundledTable(language));
        open();
        ASSERT_EQ(state().readStatus, ConfigurationReadStatus::success);
        auto *scroll = summary()->findChild<QScrollArea *>(QStringLiteral("summaryScroll"));
        ASSERT_TRUE(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        ASSERT_TRUE(waitUntil([bar] { return bar->maximum() > 0; })) << "it fits the smallest window";
        // Scrolled to the bottom; kept is read back after setValue, since the bar may clamp it.
        bar->setValue(bar->maximum());
        const int kept = bar->value();
        tapMenu(QStringLiteral("summaryMenu_firmware"));
        ASSERT_TRUE(
            waitUntil([this] { return router->isIdle() && router->currentRouteName() == FirmwareListRoute::name; }));
        router->pop();
        // Leaving the firmware screen triggers a new read: the state passes through loading before
        // success, and only then is the position compared.
        ASSERT_TRUE(waitUntil([&] { return state().readStatus == ConfigurationReadStatus::loading; }));
        ASSERT_TRUE(waitUntil([&] { return state().readStatus == ConfigurationReadStatus::success; }));
        ASSERT_TRUE(test::settleForPicture(router->view()));
        EXPECT_EQ(bar->value(), kept);
        for (const QSize size : {QSize(1280, 800), QSize(390, 696)}) {
            // The pictures are taken after the check, at two window sizes.
            router->view()->resize(size);
            picture(QStringLiteral("board_summary_read_again_%1_%2").arg(language).arg(size.width()));
        }
    }
}

TEST_F(BoardConfigurationScreensTest, BackFromTheFirmwareFlowTheBlockIsReadAgainSoAnEditGoesOntoTheNewOne)
{
    open();
    ASSERT_EQ(state().readStatus, ConfigurationReadStatus::success);
    tapMenu(QStringLiteral("summaryMenu_firmware"));
    ASSERT_TRUE(
        waitUntil([this] { return router->isIdle() && router->currentRouteName() == FirmwareListRoute::name; }));
    // The update restarts the board with a block of its own.
    const QByteArray restarted = QByteArray::fromHex("01020304");
    // Changes the board's parameters while the firmware screen is on top, so only a new read can
    // bring them in.
    ble->board->setValue(Type::cbParameters, restarted);
    router->pop();
    // Waits until the document holds the restarted block, not the block first read in SetUp.
    ASSERT_TRUE(waitUntil([&] {
        return state().readStatus == ConfigurationReadStatus::success && codec().parametersHex() == hexOf(restarted);
    }));

    // One DIP switch flipped: the rest of the board's block stays as it is.
    codec().writeDipSwitches(1, {1, 0, 1});
    summary()->bloc()->add(SaveParametersRequested{});
    ASSERT_TRUE(waitUntil([this] { return state().writeStatus == ConfigurationWriteStatus::success; }));
    EXPECT_EQ(ble->board->value(Type::cbParameters), QByteArray::fromHex("01020500"));
}

TEST_F(BoardConfigurationScreensTest, RemotesAreOfferedAsConnectedWhenABoardOrAMemoryIsAttached)
{
    const struct {
        QByteArray status;
        bool connected;
    } cases[] = {
        {QByteArray("\x01\x00\x00", 3), true},
        {QByteArray("\x00\x01\x00", 3), true},
        {QByteArray("\x00\x00\x00", 3), false},
    };
    for (const auto &c : cases) {
        // Each case builds the module status from three bytes.
        const Eeprom eeprom{c.status};
        SCOPED_TRACE(c.connected);
        open(false, 390, eeprom);
        remotesConnected.reset();
        tapMenu(QStringLiteral("summaryMenu_remotes"));
        ASSERT_TRUE(waitUntil([this] { return remotesConnected.has_value(); }));
        // The expectation is computed from Eeprom's own checks rather than from the table's flag.
        EXPECT_EQ(*remotesConnected, eeprom.isBoardConnected() || eeprom.isSMConnected());
        router.reset();
    }
}

// Status byte 1 of 2 names no attachment: the earlier build then offers no
// way into the memory flow; the other entries stay.
TEST_F(BoardConfigurationScreensTest, EarlierBuildLeavesOutRemotesWhenTheModuleNamesNoAttachment)
{
    // Object names rather than titles, so the comparison does not depend on the language.
    const auto entries = [this] {
        QStringList names;
        for (ActionListTile *tile : summary()->menu()->tiles())
            names.append(tile->objectName());
        return names;
    };
    const QByteArray unknown("\x01\x02\x00", 3);
    // The current build keeps the remotes entry even for a status that names no attachment; this
    // list is the reference for the earlier build.
    open(true, 390, Eeprom{unknown});
    const QStringList current = entries();
    EXPECT_TRUE(current.contains(QStringLiteral("summaryMenu_remotes"))) << "the current build keeps it";
    router.reset();

    // Only the screens' choice of build matters here; the services stay as registered.
    serviceLocator().get<BuildConfig>().variant = BuildVariant::previous;
    const struct {
        QByteArray status;
        bool remotes;
    } cases[] = {
        {QByteArray("\x01\x00\x00", 3), true},
        {QByteArray("\x00\x01\x00", 3), true},
        {unknown, false},
        {QByteArray("\x00\x02\x01", 3), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toHex().toStdString());
        open(true, 390, Eeprom{c.status});
        // Expected equals the current build's list with only the remotes entry removed, so the
        // other entries and their order must match.
        QStringList expected = current;
        if (!c.remotes)
            expected.removeAll(QStringLiteral("summaryMenu_remotes"));
        EXPECT_EQ(entries(), expected);
        router.reset();
    }
    for (const int width : {390, 1280}) {
        open(true, width, Eeprom{unknown});
        picture(QStringLiteral("board_summary_earlier_build_%1").arg(width));
        router.reset();
    }
    open(false, 390, Eeprom{unknown});
    // Without a board the earlier build offers firmware only, while the current build offers
    // Firmware and Remotes.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("summaryMenu_firmware")}) << "no board: firmware alone";
}

TEST_F(BoardConfigurationScreensTest, AdvancedModeAsksForTheFirstSixCharactersOfTheStoredCode)
{
    open();
    AppService &app = serviceLocator().get<AppService>();
    // Empty properties mean no stored code, and for 100 ms no password sheet appears.
    runTask(app.setAppProperties({}));
    summary()->openAdvancedMode();
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100), [&] {
        return !router->view()->findChild<PasswordBottomSheet *>();
    })) << "no code: nothing";

    runTask(
        app.setAppProperties({{"control_board_configuration_advanced_mode", QJsonObject{{"password", "AB12CDXY"}}}}));
    summary()->openAdvancedMode();
    ASSERT_TRUE(waitUntil([this] { return router->view()->findChild<PasswordBottomSheet *>(); }));
    PasswordBottomSheet *sheet = router->view()->findChild<PasswordBottomSheet *>();
    sheet->pinField()->setText(QStringLiteral("AB12CD"));
    // check() accepts the six characters, and the advanced mode route is pushed on top.
    EXPECT_TRUE(sheet->check());
    ASSERT_TRUE(waitUntil([this] {
        return router->isIdle() &&
               router->stackRouteNames().last() == ControlBoardsConfigurationAdvancedModeRoute::name;
    }));
}

TEST_F(BoardConfigurationScreensTest, AdvancedModeWaitsForThisBoardsConfiguration)
{
    // Only the first read fails, and that read is the summary's read on opening.
    ble->board->failNext(SimOp::read, SimFault::client(QStringLiteral("rejected")));
    runTask(serviceLocator().get<AppService>().setAppProperties(
        {{"control_board_configuration_advanced_mode", QJsonObject{{"password", "AB12CD"}}}}));
    open();
    ASSERT_EQ(state().readStatus, ConfigurationReadStatus::failure);
    EXPECT_TRUE(summary()->findChild<QWidget *>(QStringLiteral("summaryRetry"))->isVisible());
    // The advanced mode action is disabled after the failure, and calling openAdvancedMode
    // directly shows no sheet either.
    EXPECT_FALSE(summary()->popupMenu()->menu()->actions().first()->isEnabled());
    summary()->openAdvancedMode();
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100),
                               [&] { return !router->view()->findChild<PasswordBottomSheet *>(); }));
}

// Diagnostics

TEST(DiagnosticsInputsTest, TheDotTellsRestActiveAndUnknownLevels)
{
    const struct {
        int type, bit;
        // Each case pairs an input type and bit with the expected ARGB colour.
        quint32 colour;
    } cases[] = {
        {1, 1, 0xFFE0E4E8}, {1, 0, 0xFF00CC00}, {0, 1, 0xFFDD052B}, {0, 0, 0xFFE0E4E8}, {2, 0, 0xFF91979D},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bit " << c.bit);
        // dotColor takes the bit first and the type second, the reverse of the case fields.
        EXPECT_EQ(DiagnosticsInputs::dotColor(c.bit, c.type), QColor::fromRgba(c.colour));
    }
}

TEST(DiagnosticsDipSwitchesTest, ShowsAsManySwitchesAsTheModelDescribes)
{
    ControlBoardDiagnostics diagnostics;
    diagnostics.dipSwitches.dipSwitchesNumber = 4;
    // Sixteen states are given but the model describes four switches, so only the first four
    // become captions.
    const DiagnosticsDipSwitches view(diagnostics, {1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    // Each caption is the switch's one-based number followed by its bit in parentheses.
    EXPECT_EQ(view.captions(), (QStringList{"1 (1)", "2 (0)", "3 (1)", "4 (1)"}));
    EXPECT_EQ(view.states(), (QList<bool>{true, false, true, true}));
}

TEST_F(BoardConfigurationScreensTest, DiagnosticsShowTheBoardAndReloadWithAToastEachTime)
{
    for (const int width : {390, 780}) {
        open(true, width);
        QTest::mouseClick(summary()->buttons().at(1), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return router->isIdle() && diagnostics(); }));
        QWidget *content = diagnostics()->content();
        const auto valueOf = [content](const QString &row) {
            return content->findChild<QWidget *>(row)->findChild<QLabel *>(QStringLiteral("value"))->text();
        };
        // Several warnings are joined with a newline in block order.
        EXPECT_EQ(valueOf(QStringLiteral("diagnosticsWarnings")),
                  en("diagnostics.warnings.0") + QLatin1Char('\n') + en("diagnostics.warnings.2"));
        // With no error in the first group the row shows N/A.
        EXPECT_EQ(valueOf(QStringLiteral("diagnosticsErrors1")), QStringLiteral("N/A"));
        EXPECT_EQ(valueOf(QStringLiteral("diagnosticsErrors2")), en("diagnostics.errors2.3"));
        const auto *inputs = content->findChild<DiagnosticsInputs *>();
        ASSERT_TRUE(inputs);
        // One dot colour per input, in input order.
        EXPECT_EQ(inputs->dotColors(), (QList<QColor>{QColor::fromRgba(0xFFDD052B), QColor::fromRgba(0xFF00CC00)}));
        // Eight captions, one per switch the stored model describes.
        EXPECT_EQ(content->findChild<DiagnosticsDipSwitches *>()->captions().size(), 8);
        EXPECT_TRUE(toasts().isEmpty()) << "opening shows no toast";
        picture(width == 390 ? QStringLiteral("board_diagnostics") : QStringLiteral("board_diagnostics_wide"));

        // Back is refused while a reload runs; two reloads, two toasts.
        ble->board->setRoundTrip(150ms);
        for (int i = 1; i <= 2; ++i) {
            QTest::mouseClick(diagnostics()->reloadButton(), Qt::LeftButton);
            // The screen is busy immediately after the click, before any reply arrives.
            ASSERT_TRUE(diagnostics()->isBusy());
            EXPECT_TRUE(diagnostics()->reloadButton()->isLoading());
            diagnostics()->appBar()->goBack();
            // requestBack refuses while busy, and the screen is still current 20 ms later.
            EXPECT_FALSE(diagnostics()->requestBack());
            EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return diagnostics() != nullptr; }))
                << "still open";
            // The i-th reload brings the i-th toast; opening added none.
            ASSERT_TRUE(waitUntil([this, i] { return toasts().size() == i; }));
            EXPECT_FALSE(diagnostics()->isBusy());
        }
        // The board serves counter 43, replacing the 42 the screen was opened with.
        EXPECT_EQ(diagnostics()
                      ->content()
                      ->findChild<QWidget *>(QStringLiteral("diagnosticsCounter"))
                      ->findChild<QLabel *>(QStringLiteral("value"))
                      ->text(),
                  QStringLiteral("43"));

        // A failed reload: no toast, the values stay, the screen can be left.
        ble->board->failNext(SimOp::read, SimFault::client(QStringLiteral("rejected")));
        // The failed read leaves the screen idle with no new toast.
        QTest::mouseClick(diagnostics()->reloadButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return !diagnostics()->isBusy(); }));
        EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return toasts().size() == 2; })) << "no toast";
        // The values from the last good reload stay.
        EXPECT_EQ(state().boardInfo->counter, 43);
        diagnostics()->appBar()->goBack();
        ASSERT_TRUE(waitUntil([this] { return router->isIdle() && !diagnostics(); }));
        // The summary below shows the failure with its retry.
        EXPECT_EQ(state().readStatus, ConfigurationReadStatus::failure);
        // The router is dropped before the next width is opened.
        router.reset();
        // Replies go back to immediate before the next pass opens its summary.
        ble->board->setRoundTrip(0ms);
    }
}

} // namespace
} // namespace kelvora
