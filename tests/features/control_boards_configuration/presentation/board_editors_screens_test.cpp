/*
 * Drives the board editor screens through the application's router bindings, against simulated
 * boards reached over Bluetooth or through a cloud relay to a gateway, with a real database and
 * the English texts. The fixture starts a configuration flow and waits for its orchestrator to
 * read both parameter banks. It then puts a summary, either a plain label or the real summary
 * screen, under the screen being tested. Tests change values by mouse and keys, write, and check
 * the bytes the simulated board then holds, along with the flow's document, the write buttons and
 * the leave dialogs. Other tests check that later screens share one flow per visit, refuse a visit
 * with no live flow, keep scroll positions, and take screenshots at a small and a wide window in
 * English and Italian.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "app/routing/route_screens.h"
#include "app/window_close_guard.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/screen_wake_lock.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_slider.h"
#include "core/presentation/widgets/custom_switch.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_configuration/bloc/advanced_mode_cubit.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_advanced_mode_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_dip_switches_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_list_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_list_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_configuration/presentation/widgets/card_list.h"
#include "features/control_boards_configuration/presentation/widgets/dip_switches_list.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "host_window.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/english_texts.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/seeded_user.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using Type = BluetoothCharacteristicType;
using namespace std::chrono_literals;

// Gateway id the relay board is attached under; internet connections address the board by it.
const QString kGateway = QStringLiteral("GW-7");
// Board id of the stored model, named by summaries and the load route.
const QString kBoardId = QStringLiteral("12.3");
// Word 0 = 0, word 1 = 0x000d (DIP switches), word 2 = 0x21a3 (outputs),
// byte 6 = 0x1e, word 4 = 0x0102.
const QByteArray kBank1 = QByteArray::fromHex("00000d00a3211e000201");
// Zeros except byte 8, so word 4 reads 0x00ff = 255 while the second bank is in use.
const QByteArray kBank2 = QByteArray::fromHex("0000000000000000ff00");

// The long text defaults to the short one plus " explained", so every text has both forms.
ParamsText text(const QString &shortText, const QString &longText = {})
{
    ParamsText t;
    t.short_ = shortText;
    t.long_ = longText.isEmpty() ? shortText + QStringLiteral(" explained") : longText;
    return t;
}

// Bits 0 to 2 shown, bit 3 hidden.
ControlBoardDipSwitch dipSwitchGroup()
{
    ControlBoardDipSwitch group;
    // Access index 1 is word 1, bytes 2 and 3, which hold 0x000d in kBank1.
    group.accessIndex = 1;
    group.mainDipSwitchNumber = 1;
    const QStringList names{"Photocell test", "Pre-flashing", "Automatic closing", "Factory"};
    // The visible flag is false only for i == 3, the bit named "Factory".
    for (int i = 0; i < names.size(); ++i)
        group.bits.append(ControlBoardDipSwitchBit{text(names[i]), i != 3});
    return group;
}

// Four functions; function f offers values 0 to 15 named "F<f> value <v>".
ControlBoardOutput outputGroup(int accessIndex = 2)
{
    ControlBoardOutput output;
    // The default index 2 points at word 2, 0x21a3 in kBank1; tests pass 40 to point past the
    // block.
    output.accessIndex = accessIndex;
    for (int f = 0; f < 4; ++f) {
        ControlBoardOutputFunction function;
        function.text = text(QStringLiteral("Output %1").arg(f + 1));
        // Value v of function f carries the number v, so a shown name tells which nibble value was
        // read.
        for (int v = 0; v < 16; ++v)
            function.values.append({text(QStringLiteral("F%1 value %2").arg(f).arg(v)), v});
        output.functions.append(function);
    }
    return output;
}

ControlBoardParameter parameter(int accessIndex, DataType type, const QString &name, const QString &unit, int min,
                                int max)
{
    ControlBoardParameter param;
    param.text = text(name);
    param.accessIndex = accessIndex;
    // The access type, the unit appended to the shown value, and the inclusive bounds the editor
    // checks.
    param.data = {type, unit, min, max};
    return param;
}

// Byte 6 (0x1e), word 4 (bytes 8 and 9) and one outside the block.
QList<ControlBoardParameter> parameterGroup()
{
    // Byte 6 holds 0x1e = 30, word 4 (bytes 8 and 9) holds 0x0102 = 258, and byte 40 lies past the
    // ten bytes.
    return {parameter(6, DataType::byte, QStringLiteral("Working time"), QStringLiteral("s"), 0, 120),
            parameter(4, DataType::word, QStringLiteral("Motor force"), QStringLiteral("%"), 10, 500),
            parameter(40, DataType::byte, QStringLiteral("Pause"), QStringLiteral("s"), 0, 10)};
}

// Every screen a summary opens of its own, for one visit of a board.
QList<PageRouteInfo> laterRoutes(const DeviceVisit &board)
{
    // All ten routes name the same visit, so they either join that visit's flow together or all
    // find no live flow.
    return {ControlBoardsConfigurationDiagnosticsRoute(board),
            ControlBoardsConfigurationSaveRoute(board),
            ControlBoardsConfigurationLoadRoute(board, kBoardId),
            ControlBoardsConfigurationSetPasswordRoute(board),
            ControlBoardsConfigurationParamsListRoute(parameterGroup(), board),
            ControlBoardsConfigurationParamsEditRoute(board, parameterGroup().at(0)),
            ControlBoardsConfigurationDipSwitchesRoute(dipSwitchGroup(), board),
            ControlBoardsConfigurationOutputsListRoute(outputGroup(), board),
            ControlBoardsConfigurationOutputsEditRoute(board, outputGroup(), 1),
            ControlBoardsConfigurationAdvancedModeRoute(board)};
}

// The board editors behind the application's route bindings, over the
// orchestrator of a simulated board (Bluetooth, or the relay to a board
// behind a gateway), a real database, the cloud double and the English texts.
class BoardEditorsScreensTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Each start is asserted, so the test stops at once when the keychain or the cloud double
        // is missing.
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        // A real database file under the test's temporary path, at the build's schema.
        test::registerBoardConfigurationServices(tempPath(QStringLiteral("editors.sqlite")));
        ble = std::make_unique<test::SimulatedBluetooth>();
        // A second board with its own address, reached only through kGateway on the relay.
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        cloud.relay().attach(kGateway, relayBoard);
        // Both boards start from the same banks, so a test may use either path and expect the same
        // values.
        for (test::SimulatedBoard *b : {ble->board.get(), relayBoard.get()}) {
            b->setValue(Type::cbParameters, kBank1);
            b->setValue(Type::cbParametersM2, kBank2);
        }
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        // The fake is installed as the process-wide wake lock until TearDown sets it back to
        // nullptr.
        ScreenWakeLock::setInstance(wakeLock);

        const QJsonObject user = test::jsonObject(test::kUserJson);
        test::seedCurrentUser(cloud, user);
        QJsonObject model = test::jsonObject(test::modelJson());
        QJsonObject settings = model.value("settings").toObject();
        // The fixture model is stored with two engines, the case in which a later group edits the
        // second bank.
        settings.insert("enginesNumber", 2);
        model.insert("settings", settings);
        // runTask waits for the pull to finish, so the model is in the database before any screen
        // looks it up.
        runTask(serviceLocator().get<ControlBoardModelService>().pullOne(ControlBoardModelApiDTO::fromJson(model)));

        englishTexts.use();
    }

    void TearDown() override
    {
        // The router goes before the flow: its screens hold the flow, so the flow ends only after
        // both are released.
        router.reset();
        flow.reset();
        // Waits for each board to be neither busy nor connected, so no simulated board is still in
        // use when the next test starts.
        for (test::SimulatedBoard *b : {ble->board.get(), relayBoard.get()})
            EXPECT_TRUE(waitUntil([b] { return !b->isBusy() && !b->isConnected(); }));
        englishTexts.restore();
        ScreenWakeLock::setInstance(nullptr);
        ble.reset();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Reads the board as the summary does and puts a stand-in summary under
    // the screens the tests open.
    void connect(ConnectionType path = ConnectionType::bluetooth, QSize size = {390, 696})
    {
        // Recorded so board() returns the board this path reaches.
        connection = path;
        ControlBoardInfo info;
        info.boardId = kBoardId;
        info.firmwareVersion = QStringLiteral("3.7");
        info.modelIndex = 1;
        // Bluetooth flows address the board by its device id, internet ones by the gateway; the
        // new flow is added to flows so later screens of its visit find it.
        flow = test::startBoardFlow(*flows, info, kBoardId, path,
                                    path == ConnectionType::bluetooth ? ble->deviceId() : kGateway);
        bloc = flow->orchestrator();
        // ConfigurationRequested makes the orchestrator read the board; the wait allows five
        // seconds for readStatus to reach success, after which the document holds both banks.
        bloc->add(ConfigurationRequested{});
        ASSERT_TRUE(waitUntil([this] { return bloc->state().readStatus == ConfigurationReadStatus::success; }, 5s));

        AppRouter::Options options = test::routerOptions();
        // Board screens bound to the same flows registry, so screens opened here join the flow
        // started above.
        options.screens = test::boardScreens(flows);
        // The summary route is rebound to a plain label named summaryStandIn, so the editors
        // opened above it work only on the flow started here.
        options.screens.insert(ControlBoardsConfigurationSummaryRoute::name, [](const PageRouteInfo &) {
            auto *screen = new QLabel(QStringLiteral("summary"));
            screen->setObjectName(QStringLiteral("summaryStandIn"));
            return screen;
        });
        options.animated = false;
        ASSERT_TRUE(test::showRouter(router, options, size));
        // The summary route carries this flow's device id and path but no info or model, which the
        // label ignores.
        router->replaceAll({ControlBoardsConfigurationSummaryRoute(std::nullopt, std::nullopt, bloc->state().deviceId,
                                                                   path, Eeprom{})});
        ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationSummaryRoute::name));
    }

    template <class Screen> Screen *open(PageRouteInfo route)
    {
        // The name is taken before the route is moved into push.
        const QString name = route.routeName();
        router->push(std::move(route));
        EXPECT_TRUE(settledOnTop(name));
        // Null when the top screen is not a Screen; callers assert on that.
        return qobject_cast<Screen *>(router->currentScreen());
    }
    // The real summary this time, over its own orchestrator, in a router of the board screens.
    ControlBoardsConfigurationSummaryScreen *openSummary(QSize size = {390, 696})
    {
        // The router is built once while summaryRouter is set; connect() builds its own router
        // with the label summary, so a case that followed connect() clears the flag to get the
        // real summary back.
        if (!summaryRouter) {
            AppRouter::Options options = test::routerOptions();
            options.screens = test::boardScreens(flows);
            options.animated = false;
            if (!test::showRouter(router, options, size))
                return nullptr;
            summaryRouter = true;
        }
        // Resized even when the router is reused, so each call's size applies.
        router->view()->resize(size);
        ControlBoardInfo info;
        info.boardId = kBoardId;
        info.modelIndex = 1;
        // The model stored in SetUp, with two engines.
        const auto model = runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
        router->replaceAll({ControlBoardsConfigurationSummaryRoute(info, model, ble->deviceId(),
                                                                   ConnectionType::bluetooth, Eeprom{})});
        if (!settledOnTop(ControlBoardsConfigurationSummaryRoute::name))
            return nullptr;
        auto *summary = qobject_cast<ControlBoardsConfigurationSummaryScreen *>(router->currentScreen());
        // The real summary runs an orchestrator of its own; this waits up to five seconds for it
        // to load, and any failure on the way returns nullptr.
        if (!summary || !waitUntil([summary] { return summary->bloc()->state().configurationLoaded; }, 5s))
            return nullptr;
        return summary;
    }
    bool settledOnTop(const QString &name) const
    {
        // Waits until the router has nothing pending and the named route is on top.
        return waitUntil([&] { return router->isIdle() && router->currentRouteName() == name; });
    }
    // Opens the editor of a parameter card and types a value in it.
    ControlBoardsConfigurationParamsEditScreen *typeInEditorOf(ControlBoardsConfigurationParamsListScreen *list,
                                                               int card, const QString &value)
    {
        // A card click opens the editor; selectAll before keyClicks makes the typed value replace
        // the one read instead of being appended.
        QTest::mouseClick(list->list()->cards().at(card), Qt::LeftButton);
        EXPECT_TRUE(settledOnTop(ControlBoardsConfigurationParamsEditRoute::name));
        auto *edit = qobject_cast<ControlBoardsConfigurationParamsEditScreen *>(router->currentScreen());
        if (edit) {
            edit->field()->lineEdit()->selectAll();
            QTest::keyClicks(edit->field()->lineEdit(), value);
        }
        return edit;
    }
    void writeAndWait(CustomPrimaryButton *button)
    {
        // Asserted first, because a click on a disabled button does nothing and the wait would
        // only time out.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Waits on bloc, the orchestrator of the flow from connect(), so it serves only screens
        // opened after connect().
        ASSERT_TRUE(waitUntil([this] { return bloc->state().writeStatus == ConfigurationWriteStatus::success; }, 5s));
    }
    void pressBack()
    {
        // The current screen's own back button, which lets the screen ask about an unwritten
        // change; router->pop skips that.
        auto *bar = router->currentScreen()->findChild<BaseSecondaryAppBar *>();
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    }
    ConfirmDialog *dialog() const
    {
        // Looked up in the whole window by object name; null while no dialog is shown.
        return router->view()->window()->findChild<ConfirmDialog *>(QStringLiteral("confirmDialog"));
    }
    // The visit the routes name.
    const DeviceVisit &device() const { return flow->visit(); }
    // The board the last connect() path reaches: the Bluetooth board or the relay's.
    test::SimulatedBoard &board() { return connection == ConnectionType::bluetooth ? *ble->board : *relayBoard; }
    // The flow's document; tests read it to see what was written, or write it to set up a case.
    BoardConfigurationDocument &codec() const { return *flow->document(); }
    QStringList toastMessages() const
    {
        QStringList messages;
        for (CustomToast *toast : router->view()->window()->findChildren<CustomToast *>())
            messages.append(toast->message());
        return messages;
    }
    // Deleting the toasts means a later toastMessages() sees only new ones.
    void dismissToasts() const { qDeleteAll(router->view()->window()->findChildren<CustomToast *>()); }
    void picture(const QString &name) const
    {
        // Waits for the window to settle before grabbing it, so the picture shows the final
        // layout.
        ASSERT_TRUE(test::settleForPicture(router->view()->window()));
        ASSERT_TRUE(test::savePicture(router->view()->window()->grab(),
                                      screenshotDir() + u'/' + name + QStringLiteral(".png")));
    }

    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    // One registry shared by connect(), openSummary() and every router built here, so a screen
    // finds its visit's flow whichever of them started it.
    std::shared_ptr<BoardConfigurationFlows> flows = std::make_shared<BoardConfigurationFlows>();
    // The flow of the stand-in summary, and its orchestrator.
    std::shared_ptr<BoardConfigurationFlow> flow;
    // The orchestrator of flow, valid only while flow is held; cleared when a test ends the flow.
    BoardConfigurationOrchestratorBloc *bloc = nullptr;
    std::unique_ptr<AppRouter> router;
    // True while router holds the real summary from openSummary().
    bool summaryRouter = false;
    // Chosen by connect(); read by board().
    ConnectionType connection = ConnectionType::bluetooth;
    test::EnglishTexts englishTexts;
};

TEST_F(BoardEditorsScreensTest, DipSwitchCardsShowVisibleBitsAndAWriteKeepsTheHiddenOnes)
{
    connect();
    auto *screen = open<ControlBoardsConfigurationDipSwitchesScreen>(
        ControlBoardsConfigurationDipSwitchesRoute(dipSwitchGroup(), device()));
    ASSERT_NE(screen, nullptr);
    QStringList titles;
    for (ActionListTile *tile : screen->findChildren<ActionListTile *>())
        titles.append(tile->findChild<QLabel *>(QStringLiteral("tileTitle"))->text());
    // Only visible bits get a tile, titled with the bit's 1-based number in brackets.
    EXPECT_EQ(titles, (QStringList{"[1] Photocell test", "[2] Pre-flashing", "[3] Automatic closing"}));
    // Word 0x000d: bits 0, 2 and the hidden 3 set.
    DipSwitchesList *list = screen->list();
    EXPECT_TRUE(list->switchAt(0)->isChecked());
    EXPECT_FALSE(list->switchAt(1)->isChecked());
    EXPECT_TRUE(list->switchAt(2)->isChecked());
    EXPECT_EQ(list->switchAt(3), nullptr);
    // The write stays off until the switches differ from the word read.
    EXPECT_FALSE(screen->writeButton()->isEnabled());
    picture(QStringLiteral("board_dip_switches_390x696"));

    // On and off again is no change.
    QTest::mouseClick(screen->findChild<ActionListTile *>(QStringLiteral("dipSwitchCard1")), Qt::LeftButton);
    // A click on the card toggles its switch as a click on the switch would.
    EXPECT_TRUE(list->switchAt(1)->isChecked());
    EXPECT_TRUE(screen->writeButton()->isEnabled());
    QTest::mouseClick(list->switchAt(1), Qt::LeftButton);
    // Back at the read state, the write goes off again: the button compares the switches with what
    // was read, not whether anything was touched.
    EXPECT_FALSE(screen->writeButton()->isEnabled());

    // Switch 0 off; the journal is emptied so only this write's operations remain in it.
    QTest::mouseClick(list->switchAt(0), Qt::LeftButton);
    board().clearJournal();
    writeAndWait(screen->writeButton());
    // Bit 0 cleared, hidden bit 3 as read; both banks sent.
    EXPECT_EQ(board().value(Type::cbParameters).mid(2, 2), QByteArray::fromHex("0c00"));
    EXPECT_EQ(board().value(Type::cbParametersM2), kBank2);
    // After success the written word is the new read state, so nothing is left to write.
    EXPECT_FALSE(screen->writeButton()->isEnabled());
    pressBack();
    // With nothing unwritten, back leaves without a dialog.
    EXPECT_TRUE(settledOnTop(ControlBoardsConfigurationSummaryRoute::name));
}

TEST_F(BoardEditorsScreensTest, LeavingWithAnUnwrittenChangeAsksFirst)
{
    connect();
    auto *screen = open<ControlBoardsConfigurationDipSwitchesScreen>(
        ControlBoardsConfigurationDipSwitchesRoute(dipSwitchGroup(), device()));
    // Switch 1 on makes an unwritten change.
    QTest::mouseClick(screen->list()->switchAt(1), Qt::LeftButton);
    pressBack();
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->confirmButton()->label(), QStringLiteral("Confirm"));
    picture(QStringLiteral("board_dip_switches_leave_390x696"));
    // Cancel closes the dialog and keeps the editor, with its change, on top.
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    EXPECT_EQ(router->currentScreen(), screen);

    pressBack();
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    // Confirm leaves without writing.
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    // The change never reached the flow's document, which still holds the word read.
    EXPECT_TRUE(settledOnTop(ControlBoardsConfigurationSummaryRoute::name));
    // Nothing was written: the codec and the board keep the word.
    EXPECT_EQ(codec().readParameter(1, DataType::word), 0x000d);
}

// Closing the host's window asks as back does; once the change is undone it closes at once.
TEST_F(BoardEditorsScreensTest, ClosingTheWindowWithAnUnwrittenChangeAsksFirst)
{
    connect();
    auto *screen = open<ControlBoardsConfigurationDipSwitchesScreen>(
        ControlBoardsConfigurationDipSwitchesRoute(dipSwitchGroup(), device()));
    // The router's view goes into a host window, with a WindowCloseGuard on its root so closing
    // the window asks the router's screens first.
    host::HostWindow window;
    auto *root = new QWidget;
    (new QVBoxLayout(root))->addWidget(router->view());
    new WindowCloseGuard(root, router.get(), nullptr);
    window.openWindow(QStringLiteral("Kelvora"), QPoint(10, 10), QSize(390, 696));
    window.setRootView(root);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(screen->list()->switchAt(1), Qt::LeftButton);

    // close() returns false while the dialog asks, so the window stays open until the user
    // answers.
    EXPECT_FALSE(window.close());
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
              QStringLiteral("There are unsaved changes. Leave without saving them?"));
    ASSERT_TRUE(test::settleForPicture(&window));
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    // Cancel keeps the window open on the same editor.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(router->currentScreen(), screen);

    EXPECT_FALSE(window.close());
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    ASSERT_TRUE(test::settleForPicture(&window));
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    // Confirm lets the window close.
    ASSERT_TRUE(waitUntil([&window] { return !window.isVisible(); }));

    window.show();
    // The window is shown again and switch 1 is turned back off, matching the word read, so
    // close() succeeds at once with no dialog.
    QTest::mouseClick(screen->list()->switchAt(1), Qt::LeftButton);
    EXPECT_TRUE(window.close());
}

TEST_F(BoardEditorsScreensTest, OutputNibblesAreDecodedAndOneFunctionIsEditedOverTheRelay)
{
    // The relay board behind kGateway is read and written here.
    connect(ConnectionType::internet);
    auto *list = open<ControlBoardsConfigurationOutputsListScreen>(
        ControlBoardsConfigurationOutputsListRoute(outputGroup(), device()));
    ASSERT_NE(list, nullptr);
    // The subtitle of each card names the value of its function's nibble.
    const auto subtitles = [list] {
        QStringList seen;
        for (ActionListTile *tile : list->list()->cards())
            seen.append(tile->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text());
        return seen;
    };
    // Word 0x21a3, lowest nibble first.
    EXPECT_EQ(subtitles(), (QStringList{"F0 value 3", "F1 value 10", "F2 value 1", "F3 value 2"}));
    picture(QStringLiteral("board_outputs_list_390x696"));

    // Card 1 opens the editor for function 1, nibble 1 of the word.
    QTest::mouseClick(list->list()->cards().at(1), Qt::LeftButton);
    ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationOutputsEditRoute::name));
    auto *edit = qobject_cast<ControlBoardsConfigurationOutputsEditScreen *>(router->currentScreen());
    ASSERT_NE(edit, nullptr);
    // Nibble 1 of 0x21a3 is 0xa = 10.
    EXPECT_EQ(edit->currentValue(), 10);
    EXPECT_TRUE(edit->radios().at(10)->isChecked());
    EXPECT_FALSE(edit->writeButton()->isEnabled());
    // Choosing 5 checks radio 5 and unchecks the value read.
    edit->choose(5);
    EXPECT_TRUE(edit->radios().at(5)->isChecked());
    EXPECT_FALSE(edit->radios().at(10)->isChecked());
    picture(QStringLiteral("board_outputs_edit_390x696"));
    writeAndWait(edit->writeButton());
    // Only nibble 1 changed.
    EXPECT_EQ(board().value(Type::cbParameters).mid(4, 2), QByteArray::fromHex("5321"));
    // The written value is the new read state, so the write is off.
    EXPECT_FALSE(edit->writeButton()->isEnabled());
    pressBack();
    ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationOutputsListRoute::name));
    // Back on the list, card 1 shows the written value.
    EXPECT_EQ(subtitles(), (QStringList{"F0 value 3", "F1 value 5", "F2 value 1", "F3 value 2"}));
}

// Nibble 1 of word 0x21a3 is 10, which a function offering 0 to 3 does not
// name: the list and the editor say so with the number, and a listed value
// replaces it.
TEST_F(BoardEditorsScreensTest, AnOutputValueNoOptionNamesShowsAsUnknownAndAListedOneReplacesIt)
{
    ControlBoardOutput output = outputGroup();
    // Function 1 keeps only values 0 to 3, so the nibble 10 read matches none of them.
    output.functions[1].values = output.functions[1].values.mid(0, 4);
    connect();
    // The same steps run in English and Italian; the tables are swapped at run time and the
    // unknown text carries the raw number in both.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        SCOPED_TRACE(language.toStdString());
        Translations::instance().setTable(language, test::bundledTable(language));
        const QString unknown =
            language == QLatin1String("en") ? QStringLiteral("unknown (10)") : QStringLiteral("sconosciuto (10)");
        auto *list = open<ControlBoardsConfigurationOutputsListScreen>(
            ControlBoardsConfigurationOutputsListRoute(output, device()));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->list()->cards().at(1)->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text(), unknown);
        for (const QSize size : {QSize(1280, 800), QSize(390, 696)}) {
            router->view()->resize(size);
            picture(QStringLiteral("board_outputs_list_unknown_%1_%2").arg(language).arg(size.width()));
        }

        QTest::mouseClick(list->list()->cards().at(1), Qt::LeftButton);
        ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationOutputsEditRoute::name));
        auto *edit = qobject_cast<ControlBoardsConfigurationOutputsEditScreen *>(router->currentScreen());
        ASSERT_NE(edit, nullptr);
        // The editor adds a card for the board's value beside the listed options.
        auto *unknownCard = edit->findChild<ActionListTile *>(QStringLiteral("outputFunctionCardUnknown"));
        ASSERT_NE(unknownCard, nullptr) << "the editor shows nothing of the board's value";
        EXPECT_EQ(unknownCard->findChild<QLabel *>(QStringLiteral("tileTitle"))->text(), unknown);
        auto *unknownRadio = unknownCard->findChild<QRadioButton *>();
        ASSERT_NE(unknownRadio, nullptr);
        EXPECT_TRUE(unknownRadio->isChecked());
        // Checked to show the value read, but disabled, so it cannot be chosen back.
        EXPECT_FALSE(unknownRadio->isEnabled()) << "not a value to choose";
        // Only the four listed options get radios in radios(), and none of them is checked.
        ASSERT_EQ(edit->radios().size(), 4);
        for (QRadioButton *radio : edit->radios())
            EXPECT_FALSE(radio->isChecked());
        EXPECT_FALSE(edit->writeButton()->isEnabled());
        for (const QSize size : {QSize(1280, 800), QSize(390, 696)}) {
            router->view()->resize(size);
            picture(QStringLiteral("board_outputs_edit_unknown_%1_%2").arg(language).arg(size.width()));
        }

        // Choosing listed option 2 clears the unknown radio and turns the write on.
        QTest::mouseClick(edit->findChild<ActionListTile *>(QStringLiteral("outputFunctionCard2")), Qt::LeftButton);
        EXPECT_TRUE(edit->radios().at(2)->isChecked());
        EXPECT_FALSE(unknownRadio->isChecked());
        EXPECT_TRUE(edit->writeButton()->isEnabled());
        if (language == QLatin1String("en")) {
            writeAndWait(edit->writeButton());
            // Nibble 1 from 10 to 2: 0x21a3 becomes 0x2123, bytes 23 21 at 4 and 5.
            EXPECT_EQ(board().value(Type::cbParameters).mid(4, 2), QByteArray::fromHex("2321"));
            pressBack();
            ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationOutputsListRoute::name));
            EXPECT_EQ(list->list()->cards().at(1)->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text(),
                      QStringLiteral("F1 value 2"));
            // The board holds the unnamed value again for the Italian round.
            codec().writeOutput(2, {3, 10, 1, 2});
            // The document holds nibble 10 again, and pop removes the list without back's check,
            // so the Italian round opens a fresh list over the summary.
            router->pop();
        } else {
            // In Italian the choice is left unwritten: back asks, confirm returns to the list, and
            // the board keeps what the English round wrote.
            edit->choose(2);
            pressBack();
            ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
            QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
        }
        // English ends on the summary after the pop, Italian on the list after the confirmed back.
        ASSERT_TRUE(settledOnTop(language == QLatin1String("en") ? ControlBoardsConfigurationSummaryRoute::name
                                                                 : ControlBoardsConfigurationOutputsListRoute::name));
    }
}

TEST_F(BoardEditorsScreensTest, AWordOutsideTheBlockShowsNothingToEditAndAnErrorToast)
{
    connect();
    auto *list = open<ControlBoardsConfigurationOutputsListScreen>(
        ControlBoardsConfigurationOutputsListRoute(outputGroup(40), device()));
    // No value can be read, so the card shows N/A instead of a function value.
    EXPECT_EQ(list->list()->cards().first()->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text(),
              QStringLiteral("N/A"));
    auto *edit = open<ControlBoardsConfigurationOutputsEditScreen>(
        ControlBoardsConfigurationOutputsEditRoute(device(), outputGroup(40), 0));
    // The editor opens, but the write stays off and an error toast says the value could not be
    // read.
    EXPECT_FALSE(edit->writeButton()->isEnabled());
    EXPECT_TRUE(toastMessages().contains(kelvora::tr(QStringLiteral("failures.configuration_value"))));
    // The same out-of-block index on a DIP group.
    auto *dips = [&] {
        ControlBoardDipSwitch group = dipSwitchGroup();
        group.accessIndex = 40;
        return open<ControlBoardsConfigurationDipSwitchesScreen>(
            ControlBoardsConfigurationDipSwitchesRoute(group, device()));
    }();
    // No switch list is built at all for a word that cannot be read.
    EXPECT_EQ(dips->list(), nullptr);
    EXPECT_FALSE(dips->writeButton()->isEnabled());
}

TEST_F(BoardEditorsScreensTest, ParameterCardsShowTheValueWithItsUnitOrNA)
{
    connect();
    auto *list = open<ControlBoardsConfigurationParamsListScreen>(
        ControlBoardsConfigurationParamsListRoute(parameterGroup(), device()));
    ASSERT_NE(list, nullptr);
    QStringList subtitles;
    for (ActionListTile *tile : list->list()->cards())
        subtitles.append(tile->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text());
    // Byte 6, 0x1e = 30 with "s"; word 4, 0x0102 = 258 with "%"; byte 40 is outside the block.
    EXPECT_EQ(subtitles, (QStringList{"30 s", "258 %", "N/A"}));
    picture(QStringLiteral("board_params_list_390x696"));
}

TEST_F(BoardEditorsScreensTest, TheParameterFieldChecksInOrderAndOnlyAValidChangeEnablesTheWrite)
{
    connect();
    auto *edit = open<ControlBoardsConfigurationParamsEditScreen>(
        ControlBoardsConfigurationParamsEditRoute(device(), parameterGroup().at(1)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->field()->text(), QStringLiteral("258"));
    // The slider works in steps of CustomSlider::resolution per unit.
    EXPECT_EQ(edit->slider()->slider()->value(), 258 * CustomSlider::resolution);
    EXPECT_FALSE(edit->writeButton()->isEnabled());
    QLineEdit *input = edit->field()->lineEdit();
    // One edit each (as a paste): typed key by key, "501" passes through a valid "50".
    const auto type = [&](const QString &text) {
        input->selectAll();
        if (text.isEmpty())
            QTest::keyClick(input, Qt::Key_Backspace);
        else
            input->insert(text);
    };
    type(QStringLiteral("300"));
    EXPECT_EQ(edit->currentValue(), QStringLiteral("300"));
    EXPECT_EQ(edit->slider()->slider()->value(), 300 * CustomSlider::resolution);
    EXPECT_TRUE(edit->writeButton()->isEnabled());
    const struct {
        const char *typed;
        // The checks run in order (required, whole number, minimum, maximum), so "-" fails as a
        // number before any bound applies.
        const char *error;
    } refused[] = {{"", "Motor force is required."},        {"12.5", "Enter a whole number."},
                   {"abc", "Enter a whole number."},        {"-", "Enter a whole number."},
                   {"9", "The value must be at least 10."}, {"501", "The value must be at most 500."}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.typed);
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->field()->errorText(), std::optional<QString>(QString::fromLatin1(c.error)));
        // A refused text leaves the current value and the slider at the last valid value, 300.
        EXPECT_EQ(edit->currentValue(), QStringLiteral("300"));
        EXPECT_EQ(edit->slider()->slider()->value(), 300 * CustomSlider::resolution);
        // What the field shows is what would be written: nothing to write while it is no value.
        EXPECT_FALSE(edit->writeButton()->isEnabled());
    }
    picture(QStringLiteral("board_params_edit_error_390x696"));
    // Valid again, and different from the 258 read, so the write comes back on.
    type(QStringLiteral("300"));
    EXPECT_TRUE(edit->writeButton()->isEnabled());
    // Back at the value read: nothing to write.
    type(QStringLiteral("258"));
    // 258 equals the word read: nothing to write.
    EXPECT_FALSE(edit->writeButton()->isEnabled());
    // A slider change sets the field text and turns the write on.
    emit edit->slider()->changed(42);
    EXPECT_EQ(edit->field()->text(), QStringLiteral("42"));
    EXPECT_TRUE(edit->writeButton()->isEnabled());
    picture(QStringLiteral("board_params_edit_390x696"));
}

TEST_F(BoardEditorsScreensTest, TheSecondGroupOfATwoEngineModelEditsBank2AndWritesBothBanks)
{
    // connect() reads both banks, so the second is there to be chosen.
    connect();
    // The summary chooses the bank for every group after the first.
    codec().chooseBankFor(1, *bloc->state().boardModel);
    auto *list = open<ControlBoardsConfigurationParamsListScreen>(
        ControlBoardsConfigurationParamsListRoute(parameterGroup(), device()));
    // With the second bank in use, word 4 is bank 2's bytes ff 00, 255.
    EXPECT_EQ(list->list()->cards().at(1)->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text(),
              QStringLiteral("255 %"));
    // 400 = 0x0190.
    auto *edit = typeInEditorOf(list, 1, QStringLiteral("400"));
    ASSERT_NE(edit, nullptr);
    // The journal is emptied so it lists only this write's operations.
    board().clearJournal();
    writeAndWait(edit->writeButton());
    EXPECT_FALSE(edit->writeButton()->isEnabled());
    // Bank 2's bytes 8 and 9 become 90 01, while the first bank is sent back unchanged.
    EXPECT_EQ(board().value(Type::cbParametersM2), QByteArray::fromHex("00000000000000009001"));
    EXPECT_EQ(board().value(Type::cbParameters), kBank1);
    QStringList writes;
    for (const auto &entry : board().journal()) {
        if (entry.op == test::SimOp::write)
            writes.append(entry.text());
    }
    // Each write sends a whole ten-byte bank, the first bank before the second, even though only
    // the second changed.
    EXPECT_EQ(writes, (QStringList{"write cbParameters 10", "write cbParametersM2 10"}));
    pressBack();
    ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationParamsListRoute::name));
    EXPECT_EQ(list->list()->cards().at(1)->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text(),
              QStringLiteral("400 %"));
    // Undoes the chooseBankFor above on the flow's document.
    codec().useFirstBank();
}

// The list under an editor follows the document as soon as the editor wrote,
// not only when it shows again.
TEST_F(BoardEditorsScreensTest, TheListBelowAnEditorShowsTheValueItWrote)
{
    connect();
    auto *list = open<ControlBoardsConfigurationParamsListScreen>(
        ControlBoardsConfigurationParamsListRoute(parameterGroup(), device()));
    ASSERT_NE(list, nullptr);
    const auto shown = [&] {
        return list->list()->cards().at(0)->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text();
    };
    // Byte 6 holds 0x1e, 30 seconds.
    ASSERT_EQ(shown(), QStringLiteral("30 s"));
    auto *edit = typeInEditorOf(list, 0, QStringLiteral("45"));
    ASSERT_NE(edit, nullptr);
    writeAndWait(edit->writeButton());
    // The editor is still on top after its write.
    ASSERT_EQ(router->currentScreen(), edit);
    // The list underneath already shows 45: it follows the document's change rather than waiting
    // to be shown again.
    EXPECT_EQ(shown(), QStringLiteral("45 s"));
}

// An editor follows the document while another screen above it writes: it
// shows the value written there, and an edit of its own not yet written stays
// as typed, still to be written.
TEST_F(BoardEditorsScreensTest, AnEditorBelowAnotherScreenShowsWhatThatScreenWroteAndKeepsItsOwnEdit)
{
    connect();
    // Writes one byte or word through the advanced mode opened above the editor, then comes back.
    const auto writeAbove = [&](DataType type, int index, int value) {
        // The route under advanced mode, to wait for after back.
        const QString below = router->currentRouteName();
        auto *advanced =
            open<ControlBoardsConfigurationAdvancedModeScreen>(ControlBoardsConfigurationAdvancedModeRoute(device()));
        ASSERT_NE(advanced, nullptr);
        // Data type entry 1 chooses a byte and entry 2 a word; the advanced mode test checks the
        // value "word" after entry 2.
        const int entry = type == DataType::byte ? 1 : 2;
        advanced->dataTypeField()->comboBox()->setCurrentIndex(entry);
        // setCurrentIndex alone does not emit activated, which a user's choice would, so the
        // signal is emitted by hand.
        emit advanced->dataTypeField()->comboBox()->activated(entry);
        advanced->indexField()->lineEdit()->setFocus();
        QTest::keyClicks(advanced->indexField()->lineEdit(), QString::number(index));
        // Selected so the typed digits replace the value filled in from the index.
        advanced->valueField()->lineEdit()->selectAll();
        QTest::keyClicks(advanced->valueField()->lineEdit(), QString::number(value));
        writeAndWait(advanced->writeButton());
        // Advanced mode clears the index after its write, so the write is fully handled before
        // back is pressed.
        ASSERT_TRUE(waitUntil([&] { return advanced->indexField()->text().isEmpty(); }));
        pressBack();
        ASSERT_TRUE(settledOnTop(below));
    };

    const struct {
        const char *what;
        // Opens the editor under test; shows then checks what it displays after the write above.
        std::function<BoardEditorScreen *()> open;
        DataType type;
        int index;
        int value;
        // Checks run on the editor once it is back on top.
        std::function<void(BoardEditorScreen *)> shows;
    } cases[] = {
        {"a parameter",
         [&]() -> BoardEditorScreen * {
             // The parameter editor for byte 6, which advanced mode then writes as 45.
             return open<ControlBoardsConfigurationParamsEditScreen>(
                 ControlBoardsConfigurationParamsEditRoute(device(), parameterGroup().at(0)));
         },
         DataType::byte, 6, 45,
         [](BoardEditorScreen *screen) {
             auto *edit = qobject_cast<ControlBoardsConfigurationParamsEditScreen *>(screen);
             EXPECT_EQ(edit->field()->text(), QStringLiteral("45"));
             EXPECT_EQ(edit->slider()->slider()->value(), 45 * CustomSlider::resolution);
         }},
        // 0x000d becomes 0x0002.
        {"the DIP switches",
         [&]() -> BoardEditorScreen * {
             return open<ControlBoardsConfigurationDipSwitchesScreen>(
                 ControlBoardsConfigurationDipSwitchesRoute(dipSwitchGroup(), device()));
         },
         DataType::word, 1, 0x0002,
         [](BoardEditorScreen *screen) {
             // 0x0002 has only bit 1 set: switches 0 and 2 off, switch 1 on.
             DipSwitchesList *list = qobject_cast<ControlBoardsConfigurationDipSwitchesScreen *>(screen)->list();
             EXPECT_FALSE(list->switchAt(0)->isChecked());
             EXPECT_TRUE(list->switchAt(1)->isChecked());
             EXPECT_FALSE(list->switchAt(2)->isChecked());
         }},
        // 0x21a3 becomes 0x21b3: the second function from 10 to 11.
        {"an output function",
         [&]() -> BoardEditorScreen * {
             // Nibbles of 0x21b3, lowest first: 3, 11, 1, 2.
             return open<ControlBoardsConfigurationOutputsEditScreen>(
                 ControlBoardsConfigurationOutputsEditRoute(device(), outputGroup(), 1));
         },
         DataType::word, 2, 0x21b3,
         [](BoardEditorScreen *screen) {
             auto *edit = qobject_cast<ControlBoardsConfigurationOutputsEditScreen *>(screen);
             EXPECT_EQ(edit->currentValue(), 11);
             EXPECT_TRUE(edit->radios().at(11)->isChecked());
             EXPECT_FALSE(edit->radios().at(10)->isChecked());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BoardEditorScreen *editor = c.open();
        ASSERT_NE(editor, nullptr);
        writeAbove(c.type, c.index, c.value);
        // The editor is the same object as before, still below nothing.
        ASSERT_EQ(router->currentScreen(), editor);
        c.shows(editor);
        // What it shows is what the board holds: nothing to write, nothing to ask on leaving.
        EXPECT_FALSE(editor->writeButton()->isEnabled());
        // Nothing unwritten, so back goes straight to the summary.
        pressBack();
        ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationSummaryRoute::name));
    }

    // Word 4 (258) typed as 300 and not written; the screen above writes 400.
    auto *edit = open<ControlBoardsConfigurationParamsEditScreen>(
        ControlBoardsConfigurationParamsEditRoute(device(), parameterGroup().at(1)));
    ASSERT_NE(edit, nullptr);
    // Word 4 typed as 300 in one edit and left unwritten.
    edit->field()->lineEdit()->selectAll();
    edit->field()->lineEdit()->insert(QStringLiteral("300"));
    // Advanced mode writes 400 = 0x0190 to the same word.
    writeAbove(DataType::word, 4, 400);
    ASSERT_EQ(router->currentScreen(), edit);
    // The editor keeps its own typed value while the board holds 400.
    EXPECT_EQ(edit->field()->text(), QStringLiteral("300"));
    EXPECT_EQ(board().value(Type::cbParameters).mid(8, 2), QByteArray::fromHex("9001"));
    // 300 differs from the 400 now held, so it is still something to write.
    ASSERT_TRUE(edit->writeButton()->isEnabled());
    writeAndWait(edit->writeButton());
    // 300 = 0x012c, written low byte first.
    EXPECT_EQ(board().value(Type::cbParameters).mid(8, 2), QByteArray::fromHex("2c01"));
    EXPECT_FALSE(edit->writeButton()->isEnabled());
}

// The screens a summary opens join its flow: each holds that one flow and
// works on its orchestrator; the flow outlives every one of them but the
// last, and the next visit to the summary starts a flow of its own.
TEST_F(BoardEditorsScreensTest, EveryScreenOpenedFromTheSummaryJoinsItsFlowWhichEndsWithTheLastOfThem)
{
    // The real summary with a flow of its own, separate from any connect() flow.
    ControlBoardsConfigurationSummaryScreen *summary = openSummary();
    ASSERT_NE(summary, nullptr);
    const std::weak_ptr<BoardConfigurationFlow> flowSeen = summary->flow();
    const QPointer<BoardConfigurationOrchestratorBloc> orchestrator = summary->bloc();
    // One owner, the summary; the flows registry adds no owner.
    ASSERT_EQ(flowSeen.use_count(), 1);
    // Every later route names the summary's own visit.
    const QList<PageRouteInfo> routes = laterRoutes(summary->flow()->visit());
    for (const PageRouteInfo &route : routes) {
        SCOPED_TRACE(route.routeName().toStdString());
        const long holders = flowSeen.use_count();
        router->push(route);
        ASSERT_TRUE(settledOnTop(route.routeName()));
        // Each pushed screen adds exactly one owner.
        EXPECT_EQ(flowSeen.use_count(), holders + 1) << "the screen holds the summary's flow";
        // Editor screens work on the summary's orchestrator rather than one of their own.
        if (auto *editor = qobject_cast<BoardEditorScreen *>(router->currentScreen()))
            EXPECT_EQ(editor->bloc(), orchestrator.data());
    }

    // With open screens above the summary before a pop, open - 1 screens plus the summary remain,
    // which is open owners.
    for (qsizetype open = routes.size(); open > 0; --open) {
        ASSERT_TRUE(router->pop());
        ASSERT_TRUE(waitUntil([&] { return flowSeen.use_count() == open; })) << open;
        // The orchestrator lives as long as the summary does.
        EXPECT_TRUE(orchestrator);
    }
    ASSERT_EQ(router->currentScreen(), summary);

    // Another visit: the first flow goes with its summary, its orchestrator with it.
    ControlBoardsConfigurationSummaryScreen *again = openSummary();
    ASSERT_NE(again, nullptr);
    // The first flow expires and the QPointer sees its orchestrator deleted.
    EXPECT_TRUE(waitUntil([&] { return flowSeen.expired() && !orchestrator; }));
    EXPECT_NE(again->bloc(), nullptr);
    router->push(ControlBoardsConfigurationDiagnosticsRoute(again->flow()->visit()));
    ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationDiagnosticsRoute::name));
    // Two owners: the new summary and the diagnostics screen.
    EXPECT_EQ(again->flow().use_count(), 2);
}

// A later board screen opens only on the live flow of its own visit; without
// one the router's error page says so, and back leads to where the user was.
TEST_F(BoardEditorsScreensTest, ALaterScreenWithoutALiveFlowOfItsVisitShowsTheErrorPageAndBackReturns)
{
    const struct {
        const char *what;
        ConnectionType path;
        // Whether the flow from connect() is dropped before the routes are pushed.
        bool ended;
    } cases[] = {{"the flow has ended", ConnectionType::bluetooth, true},
                 {"another board's flow is live", ConnectionType::internet, false},
                 {"another visit of the same board is live", ConnectionType::bluetooth, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts a live flow over this case's path; the internet case makes the relay board's flow
        // the live one.
        connect(c.path);
        // A visit of the Bluetooth board: the one that ended, or one that is not this flow's.
        DeviceVisit visit = DeviceVisit::next(ble->deviceId());
        // For an ended flow the visit is that flow's own and the flow is released, bloc with it;
        // otherwise the visit is a new one of the Bluetooth board that no live flow has.
        if (c.ended) {
            visit = flow->visit();
            bloc = nullptr;
            flow.reset();
        }
        for (const PageRouteInfo &route : laterRoutes(visit)) {
            SCOPED_TRACE(route.routeName().toStdString());
            router->push(route);
            // The error page is pushed above the summary, giving two entries, and its route name
            // is empty.
            ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->stackRouteNames().size() == 2; }));
            EXPECT_EQ(router->currentRouteName(), QString());
            auto *message = router->currentScreen()->findChild<QLabel *>(QStringLiteral("routeErrorMessage"));
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->text(), Translations::instance().translate(QStringLiteral("failures.flow_closed")));
            // Back leads to the summary the route was pushed from.
            ASSERT_TRUE(router->pop());
            ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationSummaryRoute::name));
        }
    }
}

// Every screen of the flow as the summary opens it, to be looked at: the
// smallest window and a wide one.
TEST_F(BoardEditorsScreensTest, EveryScreenOfTheFlowOpensAtTheSmallestAndAWideWindow)
{
    for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        // openSummary builds the router on the first pass and reuses it on the second, at the new
        // size.
        ControlBoardsConfigurationSummaryScreen *summary = openSummary(size);
        ASSERT_NE(summary, nullptr);
        picture(QStringLiteral("board_flow_summary") + suffix);
        for (const PageRouteInfo &route : laterRoutes(summary->flow()->visit())) {
            SCOPED_TRACE(route.routeName().toStdString());
            router->push(route);
            ASSERT_TRUE(settledOnTop(route.routeName()));
            QString name = route.routeName();
            // The prefix and the trailing "Route" are cut, so a route named
            // ControlBoardsConfigurationSaveRoute would give the picture name "Save".
            name.remove(QStringLiteral("ControlBoardsConfiguration")).chop(int(qstrlen("Route")));
            picture(QStringLiteral("board_flow_") + name + suffix);
            // Each screen is popped before the next, so every one opens directly over the summary.
            ASSERT_TRUE(router->pop());
            ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationSummaryRoute::name));
        }
    }
}

TEST_F(BoardEditorsScreensTest, AdvancedModeReadsAndWritesAnyByteOrWordWithinItsRange)
{
    connect();
    auto *screen =
        open<ControlBoardsConfigurationAdvancedModeScreen>(ControlBoardsConfigurationAdvancedModeRoute(device()));
    ASSERT_NE(screen, nullptr);
    CustomTextField *index = screen->indexField();
    CustomTextField *value = screen->valueField();
    // The index stays off until a data type is chosen.
    EXPECT_FALSE(index->isEnabled());
    EXPECT_FALSE(screen->writeButton()->isEnabled());
    const auto choose = [&](int entry) {
        screen->dataTypeField()->comboBox()->setCurrentIndex(entry);
        emit screen->dataTypeField()->comboBox()->activated(entry);
    };
    const auto type = [](CustomTextField *field, const QString &text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    };

    // An edit that would leave the range is refused.
    const struct {
        int entry;
        const char *typed;
        // The text left after the refused last key.
        const char *kept;
    } refusals[] = {{2, "64", "6"}, {1, "128", "12"}};
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.typed);
        // Choosing a data type clears the index each time.
        choose(c.entry);
        EXPECT_TRUE(index->text().isEmpty());
        // Keys go in one at a time: the key that would take the index out of range is refused and
        // the earlier digits stay, "64" keeps "6" for a word and "128" keeps "12" for a byte.
        type(index, QString::fromLatin1(c.typed));
        EXPECT_EQ(index->text(), QString::fromLatin1(c.kept));
    }
    // Another type clears index and value.
    choose(2);
    EXPECT_TRUE(index->text().isEmpty());
    EXPECT_TRUE(value->text().isEmpty());
    // Word 4 is bytes 8 and 9, low byte first.
    type(index, QStringLiteral("4"));
    // Word 4 is 0x0102 = 258, filled in as soon as the index is typed.
    EXPECT_EQ(value->text(), QStringLiteral("258"));
    // Outside the block: 0.
    type(index, QStringLiteral("0"));
    // The "0" is appended to "4", making word 40, past the bank; the value shown is 0 rather than
    // an error.
    EXPECT_EQ(index->text(), QStringLiteral("40"));
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    index->lineEdit()->clear();
    type(index, QStringLiteral("3"));
    // Word 3 is bytes 6 and 7, 1e 00, so 30.
    EXPECT_EQ(value->text(), QStringLiteral("30"));
    value->lineEdit()->selectAll();
    // 4660 = 0x1234 replaces the selected 30.
    type(value, QStringLiteral("4660"));
    EXPECT_TRUE(screen->writeButton()->isEnabled());
    picture(QStringLiteral("board_advanced_mode_390x696"));
    board().clearJournal();
    writeAndWait(screen->writeButton());
    // Bytes 6 and 7 take 34 12, low byte first.
    EXPECT_EQ(board().value(Type::cbParameters).mid(6, 2), QByteArray::fromHex("3412"));
    // Reset for the next edit, the type kept.
    EXPECT_TRUE(index->text().isEmpty());
    EXPECT_TRUE(value->text().isEmpty());
    // The data type survives the reset.
    EXPECT_EQ(screen->dataTypeField()->value(), QVariant(QStringLiteral("word")));
    EXPECT_FALSE(screen->writeButton()->isEnabled());
    // Nothing to confirm on leaving.
    pressBack();
    // Nothing unwritten, so back goes to the summary without a dialog.
    EXPECT_TRUE(settledOnTop(ControlBoardsConfigurationSummaryRoute::name));
}

TEST_F(BoardEditorsScreensTest, TheSummaryOpensAdvancedModeOnlyWithAStoredCodeOfSixOrMoreCharacters)
{
    connect();
    // openSummary builds a router with the real summary, replacing the one connect() built.
    ControlBoardsConfigurationSummaryScreen *summary = openSummary();
    ASSERT_NE(summary, nullptr);

    // The password sheet, looked up under the router's view.
    const auto sheet = [this] { return router->view()->findChild<PasswordBottomSheet *>(); };
    const struct {
        const char *what;
        std::optional<QString> code;
        // Whether the password sheet should appear.
        bool asks;
    } cases[] = {
        {"no code", std::nullopt, false}, {"5 characters", "AB12C", false}, {"9 characters", "AB12CDXYZ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject properties;
        // The code is stored under control_board_configuration_advanced_mode.password in the app
        // properties; with no code the object stays empty.
        if (c.code)
            properties.insert("control_board_configuration_advanced_mode", QJsonObject{{"password", *c.code}});
        runTask(serviceLocator().get<AppService>().setAppProperties(properties));
        summary->openAdvancedMode();
        if (!c.asks) {
            // Not silence: the user learns why nothing opens.
            ASSERT_TRUE(waitUntil([&] { return !toastMessages().isEmpty(); }));
            // The toast shows a translated text, not the raw key.
            EXPECT_FALSE(toastMessages().constFirst().startsWith(QStringLiteral("features."))) << "a text";
            EXPECT_EQ(toastMessages(), QStringList{kelvora::tr(QStringLiteral(
                                           "features.control_boards_configuration.presentation.screens.summary."
                                           "toasts.warning.advanced_mode_not_enabled"))});
            // No sheet appears during the next 100 ms either.
            EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(100), [&] { return !sheet(); }));
            // Toasts are removed so the next case's wait sees only its own.
            dismissToasts();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
        // With "AB12CDXYZ" stored, the six characters "AB12CD" pass check() and advanced mode
        // opens.
        sheet()->pinField()->setText(QStringLiteral("AB12CD"));
        EXPECT_TRUE(sheet()->check());
        EXPECT_TRUE(settledOnTop(ControlBoardsConfigurationAdvancedModeRoute::name));
        EXPECT_TRUE(qobject_cast<ControlBoardsConfigurationAdvancedModeScreen *>(router->currentScreen()));
    }
}

// Scrolled down to an editor's entry, the user comes back from the editor,
// having written or not, to the summary or the list where it was.
TEST_F(BoardEditorsScreensTest, SummaryAndListsKeepTheirScrollPositionWhenAnEditorCloses)
{
    // A long group: its list scrolls at the smallest window.
    QList<ControlBoardParameter> longGroup;
    // Fourteen cards, all on byte 6, too many for 390x696, so the list scrolls.
    for (int i = 0; i < 14; ++i)
        longGroup.append(
            parameter(6, DataType::byte, QStringLiteral("Working time %1").arg(i + 1), QStringLiteral("s"), 0, 120));
    const struct {
        const char *screen;
        // Opens the screen whose scroll position is checked.
        std::function<QWidget *()> open;
        // The widget whose click opens an editor, at the bottom of the scrolled area.
        std::function<QWidget *(QWidget *)> entry;
        // Changes the editor's value, ready to write.
        std::function<void(BoardEditorScreen *)> change;
    } cases[] = {
        {"summary", [this] { return static_cast<QWidget *>(openSummary()); },
         [](QWidget *screen) { return screen->findChild<ActionListTile *>(QStringLiteral("summaryMenu_dipSwitch_0")); },
         [](BoardEditorScreen *editor) {
             // Turns switch 0 of the DIP editor opened from the summary.
             QTest::mouseClick(static_cast<ControlBoardsConfigurationDipSwitchesScreen *>(editor)->list()->switchAt(0),
                               Qt::LeftButton);
         }},
        {"parameter list",
         [&] {
             connect();
             return static_cast<QWidget *>(open<ControlBoardsConfigurationParamsListScreen>(
                 ControlBoardsConfigurationParamsListRoute(longGroup, device())));
         },
         [](QWidget *screen) {
             return static_cast<QWidget *>(
                 static_cast<ControlBoardsConfigurationParamsListScreen *>(screen)->list()->cards().constLast());
         },
         [](BoardEditorScreen *editor) {
             QLineEdit *field = static_cast<ControlBoardsConfigurationParamsEditScreen *>(editor)->field()->lineEdit();
             // Alternates 45 and 46, so the typed value always differs from what the board holds,
             // also after a previous pass wrote 45.
             const QString value = field->text() == QLatin1String("45") ? QStringLiteral("46") : QStringLiteral("45");
             field->selectAll();
             QTest::keyClicks(field, value);
         }},
        // It reads the board again while it is under the diagnostics.
        {"summary diagnostics",
         [this] {
             // A router of its own again, the real summary in it.
             summaryRouter = false;
             // The previous case's connect() left a router whose summary is the label; clearing
             // summaryRouter makes openSummary build one with the real summary again.
             return static_cast<QWidget *>(openSummary());
         },
         [](QWidget *screen) { return screen->findChild<QWidget *>(QStringLiteral("summaryDiagnostics")); },
         {}},
    };
    for (const auto &c : cases) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
            SCOPED_TRACE(c.screen + (" " + language.toStdString()));
            Translations::instance().setTable(language, test::bundledTable(language));
            QWidget *screen = c.open();
            ASSERT_NE(screen, nullptr);
            const QString route = router->currentRouteName();
            // Where the user clicks, the keyboard goes.
            router->view()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(router->view()));
            QScrollArea *scroll = nullptr;
            // Picks a visible scroll area that can scroll; the test fails if the screen fits the
            // window.
            ASSERT_TRUE(waitUntil([&] {
                for (QScrollArea *area : screen->findChildren<QScrollArea *>())
                    if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
                        scroll = area;
                return scroll != nullptr;
            })) << "it fits the smallest window: nothing to keep";
            QScrollBar *bar = scroll->verticalScrollBar();
            for (const bool writes : {true, false}) {
                // Cases with no change function skip the written pass.
                if (writes && !c.change)
                    continue;
                SCOPED_TRACE(writes ? "written" : "left without a change");
                // Scrolled to the bottom, where the entry sits; the value reached is what must
                // come back.
                bar->setValue(bar->maximum());
                const int kept = bar->value();
                QTest::mouseClick(c.entry(screen), Qt::LeftButton);
                // Waits for the editor's route to replace the one under test.
                ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->currentRouteName() != route; }));
                auto *editor = qobject_cast<BoardEditorScreen *>(router->currentScreen());
                if (writes) {
                    ASSERT_NE(editor, nullptr);
                    c.change(editor);
                    ASSERT_TRUE(editor->writeButton()->isEnabled());
                    QTest::mouseClick(editor->writeButton(), Qt::LeftButton);
                    // Waits on the editor rather than bloc, since the summary's orchestrator is
                    // not the one connect() started.
                    ASSERT_TRUE(
                        waitUntil([editor] { return !editor->isBusy() && !editor->writeButton()->isEnabled(); }));
                }
                pressBack();
                ASSERT_TRUE(settledOnTop(route));
                ASSERT_TRUE(test::settleForPicture(router->view()));
                // The same scroll value after the editor closed, written or not.
                EXPECT_EQ(bar->value(), kept);
            }
            // Toasts from the writes are removed before the screenshots.
            dismissToasts();
            for (const QSize size : {QSize(1280, 800), QSize(390, 696)}) {
                router->view()->resize(size);
                picture(QStringLiteral("board_%1_scrolled_%2_%3")
                            .arg(QString::fromLatin1(c.screen).replace(u' ', u'_'), language)
                            .arg(size.width()));
            }
        }
    }
}

TEST_F(BoardEditorsScreensTest, RefusalsReadInEitherLanguageAtTheSmallestAndAWideWindow)
{
    connect();
    // Empty properties: no advanced mode code is stored.
    runTask(serviceLocator().get<AppService>().setAppProperties(QJsonObject{}));
    const QString notEnabled = QStringLiteral(
        "features.control_boards_configuration.presentation.screens.summary.toasts.warning.advanced_mode_not_enabled");
    for (const QString language : {"en", "it"}) {
        Translations::instance().setTable(language, test::bundledTable(language));
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(language).arg(size.width()).arg(size.height()).toStdString());
            const QString suffix = QStringLiteral("_%1_%2x%3").arg(language).arg(size.width()).arg(size.height());
            // The first call builds a router of real screens, since connect() left summaryRouter
            // false.
            ControlBoardsConfigurationSummaryScreen *summary = openSummary(size);
            ASSERT_NE(summary, nullptr);
            summary->openAdvancedMode();
            ASSERT_TRUE(waitUntil([&] { return !toastMessages().isEmpty(); }));
            EXPECT_EQ(toastMessages(), QStringList{kelvora::tr(notEnabled)});
            // Differing from the key shows the table has a text for it in this language.
            EXPECT_NE(toastMessages().constFirst(), notEnabled);
            picture(QStringLiteral("board_summary_advanced_mode_not_enabled") + suffix);
            dismissToasts();

            // A parameter typed as no number: the write stays grey and off.
            auto *edit = open<ControlBoardsConfigurationParamsEditScreen>(
                ControlBoardsConfigurationParamsEditRoute(device(), parameterGroup().at(1)));
            ASSERT_NE(edit, nullptr);
            edit->field()->lineEdit()->selectAll();
            // "12a" inserted as one edit fails the whole-number check.
            edit->field()->lineEdit()->insert(QStringLiteral("12a"));
            EXPECT_EQ(edit->field()->errorText(), kelvora::tr(QStringLiteral("miscellaneous.validations.numeric")));
            EXPECT_FALSE(edit->writeButton()->isEnabled());
            picture(QStringLiteral("board_params_edit_refused") + suffix);
        }
    }
}

TEST_F(BoardEditorsScreensTest, EditorsAtAWideWindow)
{
    // Each open below pushes on the previous screen, so the editors stack at 1280x800.
    connect(ConnectionType::bluetooth, {1280, 800});
    open<ControlBoardsConfigurationDipSwitchesScreen>(
        ControlBoardsConfigurationDipSwitchesRoute(dipSwitchGroup(), device()));
    picture(QStringLiteral("board_dip_switches_1280x800"));
    open<ControlBoardsConfigurationOutputsListScreen>(
        ControlBoardsConfigurationOutputsListRoute(outputGroup(), device()));
    picture(QStringLiteral("board_outputs_list_1280x800"));
    // Function 2's nibble of word 2.
    open<ControlBoardsConfigurationOutputsEditScreen>(
        ControlBoardsConfigurationOutputsEditRoute(device(), outputGroup(), 2));
    picture(QStringLiteral("board_outputs_edit_1280x800"));
    open<ControlBoardsConfigurationParamsListScreen>(
        ControlBoardsConfigurationParamsListRoute(parameterGroup(), device()));
    picture(QStringLiteral("board_params_list_1280x800"));
    open<ControlBoardsConfigurationParamsEditScreen>(
        ControlBoardsConfigurationParamsEditRoute(device(), parameterGroup().at(0)));
    picture(QStringLiteral("board_params_edit_1280x800"));
    open<ControlBoardsConfigurationAdvancedModeScreen>(ControlBoardsConfigurationAdvancedModeRoute(device()));
    picture(QStringLiteral("board_advanced_mode_1280x800"));
}

// Two boards of one model met on one site: a second board's summary opened
// above the first (as a link, discovery and connection would) reads its own
// block; back on the first, its editors show the first board's values and its
// write sends the first board's block, with the edit, to the first board only.
TEST_F(BoardEditorsScreensTest, TwoBoardsOfOneModelOpenAtOnceEachShowAndWriteOnlyTheirOwnBlock)
{
    // Each board gets different banks, so any value read or written traces back to one board.
    const QByteArray bluetoothBank1 = QByteArray::fromHex("0a0b0cff");
    const QByteArray bluetoothBank2 = QByteArray::fromHex("a1b2");
    const QByteArray relayBank1 = QByteArray::fromHex("11223344");
    const QByteArray relayBank2 = QByteArray::fromHex("5566");
    const struct {
        const char *what;
        ConnectionType first;
        // Byte 2 ("Pause", the first card of the first group) of the first board.
        const char *shown;
        // The first board's first bank after 99 = 0x63 replaces byte 2.
        QByteArray written;
    } cases[] = {
        {"Bluetooth board under the relay's", ConnectionType::bluetooth, "12 s", QByteArray::fromHex("0a0b63ff")},
        {"relay board under the Bluetooth one", ConnectionType::internet, "51 s", QByteArray::fromHex("11226344")},
    };
    AppRouter::Options options = test::routerOptions();
    options.screens = test::boardScreens(flows);
    options.animated = false;
    // A router of real board screens with no label summary.
    ASSERT_TRUE(test::showRouter(router, options, {390, 696}));
    const auto model = runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
    ControlBoardInfo info;
    info.boardId = kBoardId;
    info.modelIndex = 1;
    // A summary route for either board; both carry the same info and model.
    const auto summaryOf = [&](ConnectionType path) {
        return ControlBoardsConfigurationSummaryRoute(
            info, model, path == ConnectionType::bluetooth ? ble->deviceId() : kGateway, path, Eeprom{});
    };
    // Waits up to five seconds until the stack has depth entries and the top summary has loaded
    // its configuration.
    const auto loaded = [&](int depth) {
        return waitUntil(
            [&] {
                auto *top = qobject_cast<ControlBoardsConfigurationSummaryScreen *>(router->currentScreen());
                return router->isIdle() && router->stackRouteNames().size() == depth && top &&
                       top->bloc()->state().configurationLoaded;
            },
            5s);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Banks are reset for each case, since the previous case wrote one board.
        ble->board->setValue(Type::cbParameters, bluetoothBank1);
        ble->board->setValue(Type::cbParametersM2, bluetoothBank2);
        relayBoard->setValue(Type::cbParameters, relayBank1);
        relayBoard->setValue(Type::cbParametersM2, relayBank2);
        const ConnectionType second =
            c.first == ConnectionType::bluetooth ? ConnectionType::internet : ConnectionType::bluetooth;
        router->replaceAll({summaryOf(c.first)});
        ASSERT_TRUE(loaded(1));
        auto *first = qobject_cast<ControlBoardsConfigurationSummaryScreen *>(router->currentScreen());
        // The second board's summary reads its own block above the first and is then popped,
        // leaving the first summary on top.
        router->push(summaryOf(second));
        ASSERT_TRUE(loaded(2));
        ASSERT_TRUE(router->pop());
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->currentScreen() == first; }));

        // The engine_0 menu tile opens the first group's parameter list.
        auto *tile = first->menu()->findChild<ActionListTile *>(QStringLiteral("summaryMenu_engine_0"));
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_TRUE(settledOnTop(ControlBoardsConfigurationParamsListRoute::name));
        auto *list = qobject_cast<ControlBoardsConfigurationParamsListScreen *>(router->currentScreen());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->list()->cards().at(0)->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text(),
                  QString::fromLatin1(c.shown));
        // 99 typed into the first card, "Pause".
        auto *edit = typeInEditorOf(list, 0, QStringLiteral("99"));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->writeButton()->isEnabled());
        QTest::mouseClick(edit->writeButton(), Qt::LeftButton);
        // Waits for success or failure, so a failed write shows up in the next expectation instead
        // of as a timeout.
        ASSERT_TRUE(waitUntil(
            [&] {
                const ConfigurationWriteStatus status = first->bloc()->state().writeStatus;
                return status == ConfigurationWriteStatus::success || status == ConfigurationWriteStatus::failure;
            },
            5s));
        EXPECT_EQ(first->bloc()->state().writeStatus, ConfigurationWriteStatus::success);
        const bool bluetoothFirst = c.first == ConnectionType::bluetooth;
        // Only the first board's first bank changes; both second banks and the other board's first
        // bank keep what they held.
        EXPECT_EQ(ble->board->value(Type::cbParameters).toHex(), (bluetoothFirst ? c.written : bluetoothBank1).toHex());
        EXPECT_EQ(ble->board->value(Type::cbParametersM2).toHex(), bluetoothBank2.toHex());
        EXPECT_EQ(relayBoard->value(Type::cbParameters).toHex(), (bluetoothFirst ? relayBank1 : c.written).toHex());
        EXPECT_EQ(relayBoard->value(Type::cbParametersM2).toHex(), relayBank2.toHex());
    }
}

} // namespace
} // namespace kelvora
