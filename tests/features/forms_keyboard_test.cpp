/*
 * Drives the application's screens from the keyboard with GoogleTest and Qt Test, over a real
 * database, a cloud double and a simulated Bluetooth board that has a receiver memory, and checks
 * where the focus goes and what each key sequence stores, writes or shows. The fixture's SetUp
 * registers the app services against those doubles. Its open helpers put a router window on a
 * route stack, on the board summary, or on a memory-flow screen whose flow the fixture keeps.
 * Table-driven cases pair an opener with steps of typed text, keys and waits, and then poll a
 * check; helpers read back the board's parameter bank, the stored entries and memories, and the
 * flow document. Other tests walk every screen by Tab while writing notes and pictures, keep
 * passwords hidden, and ask before typed changes are dropped or the window closes. Each case
 * resets the router and the flow, so the next case opens fresh screens.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <variant>

#include "app/routing/route_screens.h"
#include "app/window_close_guard.h"
#include "core/config/env.h"
#include "core/extensions/string_extensions.h"
#include "core/platform/screen_wake_lock.h"
#include "core/presentation/base/base_screen.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/password_eye_button.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/spinner.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_configuration/board_configuration_support.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_set_password_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_detail_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"
#include "features/memories/presentation/screens/memories_edit_screen.h"
#include "features/memories/presentation/screens/memories_list_screen.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_edit_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_setup_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/memory_configuration/presentation/widgets/add_virtual_remotes_dialog.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"
#include "features/memory_configuration/presentation/widgets/remotes_list.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "models/api/dto/memory_type_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "support/cloud_double.h"
#include "support/english_texts.h"
#include "support/fake_screen_wake_lock.h"
#include "support/pictures.h"
#include "support/screen_support.h"
#include "support/seeded_user.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using Type = BluetoothCharacteristicType;

// Board id shared by the summary route, the model lookup, the stored entries' model code and the
// load route, so all of them name the same board.
const QString kBoardId = QStringLiteral("12.3");
// Word 1 (bytes 2 and 3) holds 0x000d, byte 6 holds 0x1e.
const QByteArray kBank = QByteArray::fromHex("00000d00a3211e000201");
// Account that the sign-in and reset-password cases add to the cloud double before they open their
// forms.
const QString kEmail = QStringLiteral("ada@example.com");
// Registered by the registration case; noNewAccount deletes it from the cloud double first, so the
// refusal case and the Italian pass start without it.
const QString kNewAccount = QStringLiteral("bea@example.com");

// Builds a one-byte parameter at access index 6, the byte workingTimeOnTheBoard reads, with range
// 0 to 120. A typed 45 is therefore in range and lands in that byte once written.
ControlBoardParameter workingTime()
{
    ControlBoardParameter param;
    param.text.short_ = QStringLiteral("Working time");
    param.text.long_ = QStringLiteral("How long the motor runs");
    param.accessIndex = 6;
    param.data = {DataType::byte, QStringLiteral("s"), 0, 120};
    return param;
}

// The screen has reached a state before the next key (a write ended).
struct Until {
    // Polled by waitUntil between keys. If it never holds, the case loop records a failure that
    // names the step and still runs the steps after it.
    std::function<bool()> holds;
};
// Text typed where the keyboard is, a key pressed there, or a wait.
using Step = std::variant<QString, Qt::Key, Until>;

// Builds a remote with one button on channel 1. The code is text here; memoryWritten reads code
// "100" back both as this text and as the number 100 decoded from the receiver's slot.
Remote gateRemote(const QString &code, const QString &name)
{
    Remote remote;
    remote.name = name;
    remote.code = code;
    remote.counter = QStringLiteral("7");
    RemoteButton button;
    button.order = 1;
    button.channel = 1;
    remote.remoteButtons = QList<RemoteButton>{button};
    return remote;
}

// The count the virtual-remotes dialog answered, once it has.
QCoro::Task<> askCount(QWidget *context, std::shared_ptr<std::optional<std::optional<int>>> answer)
{
    *answer = co_await AddVirtualRemotesDialog::show(context, 30);
}

// The application's forms as it binds them, over a real database, the cloud
// double and a simulated board, in English, driven by the keyboard: what is
// typed goes wherever the keyboard is.
class FormsKeyboardTest : public test::KelvoraTest {
protected:
    // Order matters: the cloud double and its BASE_URL must exist before the services are
    // registered with its URL, and the simulated board must exist before its service is handed
    // over and its bank is seeded.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // A keychain that fails to start stops the test here, before any service is registered.
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        // Loaded as environment text, so code that reads BASE_URL from Env reaches the cloud
        // double; TearDown clears it with Env::clear.
        Env::loadFromText(QStringLiteral("BASE_URL=") + cloud.baseUrl());
        ble = std::make_unique<test::SimulatedBluetooth>(BoardModelLookup{}, false);
        // Registers the app's services over a SQLite file under the test's temp path, the cloud
        // double's URL and the simulated board's Bluetooth service; serviceLocator() serves them
        // from here on.
        ASSERT_TRUE(registerAppServices({.databasePath = tempPath(QStringLiteral("forms.sqlite")),
                                         .cloudBaseUrl = cloud.baseUrl(),
                                         .bluetooth = ble->service}));
        // Seeds the parameter bank that every board-reading screen reads. Cases that write it
        // change these bytes, and openSummary writes kBank again before each summary.
        ble->board->setValue(Type::cbParameters, kBank);
        // The second bank is ten zero bytes, the same length as kBank.
        ble->board->setValue(Type::cbParametersM2, QByteArray(10, '\0'));
        // Receiver memory with 30 places behind the simulated board; the memory flow writes its
        // slots, and memoryWritten inspects slot 0.
        receiver = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x00\x00", 3));
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        // Installs the fake as the shared wake lock for the screens. TearDown puts nullptr back,
        // so no later test sees this instance.
        ScreenWakeLock::setInstance(wakeLock);
        const QJsonObject user = test::jsonObject(test::kUserJson);
        // The signed-in user, which storeMemory reads back through UserService::findMe to own each
        // memory it stores.
        test::seedCurrentUser(cloud, user);
        // Pulls one memory type from the cloud double's JSON into the database; storeMemory later
        // finds this type by size.
        runTask(serviceLocator().get<MemoryTypeService>().pullOne(
            MemoryTypeApiDTO::fromJson(test::jsonObject(test::kMemoryTypeJson))));
        test::storeBoardModel();
        // Switches the texts to English. The keyboard tests then load the bundled table of each
        // language they run.
        englishTexts.use();
    }

    // Teardown runs in reverse dependency order. Screens and the flow go first so nothing still
    // drives the board; the board must then be idle and disconnected; only after that are the wake
    // lock, receiver and board removed.
    void TearDown() override
    {
        router.reset();
        flow.reset();
        // A screen closed in the middle of a write may leave the board busy. Waiting here keeps
        // the simulated board from being destroyed during a transfer.
        EXPECT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
        ScreenWakeLock::setInstance(nullptr);
        // The receiver was built from *ble->board, so it is reset before ble.
        receiver.reset();
        ble.reset();
        englishTexts.restore();
        // Clears the BASE_URL loaded in SetUp before the base fixture's teardown.
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Shows a router window of the given size over the app's bound screens and replaces its stack
    // with routes. Routes listed first sit below the last one, which is the one shown.
    void open(QList<PageRouteInfo> routes, QSize size = {390, 696}, bool realHome = false)
    {
        AppRouter::Options options = test::routerOptions();
        options.screens = boundScreens();
        if (!realHome)
            options.screens.insert(HomeRoute::name,
                                   [](const PageRouteInfo &) { return test::standIn(HomeRoute::name); });
        // With no page animations, isIdle and the current screen settle without waiting for
        // transitions.
        options.animated = false;
        ASSERT_TRUE(test::showRouter(router, options, size));
        // Activates the window so that key clicks and QApplication::focusWidget reach its widgets;
        // every keyboard check reads the application's focus.
        router->view()->activateWindow();
        router->replaceAll(std::move(routes));
        // An ASSERT inside a helper only returns from that helper, so callers check
        // HasFatalFailure afterwards.
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->currentScreen(); }));
    }
    // A board screen over the summary that reads the simulated board.
    // The route is made from the summary's visit, which exists once the summary is open.
    void openOverSummary(const std::function<PageRouteInfo(const DeviceVisit &)> &makeRoute)
    {
        // openSummary's assertions only leave that helper, so HasFatalFailure is checked before
        // the summary is used.
        openSummary();
        ASSERT_FALSE(HasFatalFailure());
        auto *summary = screen<ControlBoardsConfigurationSummaryScreen>();
        // makeRoute receives the visit of the summary's flow. For example, the parameter editor
        // case returns a ParamsEdit route for that visit and workingTime().
        PageRouteInfo route = makeRoute(summary->flow()->visit());
        const QString name = route.routeName();
        router->push(std::move(route));
        // Waits until the router is idle on the pushed route's name. The name is taken before the
        // push because route is moved into it.
        ASSERT_TRUE(showing(name));
    }
    // The summary of the simulated board, its configuration read.
    void openSummary(QSize size = {390, 696})
    {
        // Earlier cases write the bank on the board, so each summary starts again from kBank.
        ble->board->setValue(Type::cbParameters, kBank);
        ControlBoardInfo info;
        info.boardId = kBoardId;
        info.modelIndex = 1;
        const auto model = runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
        // Home sits under the summary. The summary route carries the board info, its stored model,
        // the simulated device, Bluetooth as the link and an empty Eeprom.
        open({HomeRoute(), ControlBoardsConfigurationSummaryRoute(info, model, ble->deviceId(),
                                                                  ConnectionType::bluetooth, Eeprom{})},
             size);
        auto *summary = screen<ControlBoardsConfigurationSummaryScreen>();
        ASSERT_TRUE(summary);
        // Waits for the summary's bloc to finish loading the configuration from the board, so
        // pushed screens and checks start from the bank as read.
        ASSERT_TRUE(waitUntil([summary] { return summary->bloc()->state().configurationLoaded; }));
    }
    // A screen of the memory flow of the board's receiver memory (30 places):
    // "Garage north" stored without remotes and held with one learnt.
    void openInMemoryFlow(const std::function<PageRouteInfo(const DeviceVisit &)> &makeRoute)
    {
        // The operation choice screen starts the memory flow. The flow is taken from it so the
        // fixture holds it past the screen and TearDown can reset it.
        open({HomeRoute(), MemoryConfigurationOperationChoiceRoute(ble->deviceId(), ConnectionType::bluetooth, true)});
        auto *choice = screen<MemoryConfigurationOperationChoiceScreen>();
        ASSERT_TRUE(choice);
        flow = choice->flow();
        // flowMemory keeps the new id, which memoryWritten uses to read the stored memory back.
        flowMemory = storeMemory(QStringLiteral("Garage north"));
        flow->document()->open(runTask(serviceLocator().get<MemoryService>().findOne(flowMemory)));
        // The stored memory has no remotes. Merging a found remote after opening it leaves the
        // document holding one unwritten remote, code 100.
        flow->document()->mergeFound({gateRemote(QStringLiteral("100"), QStringLiteral("Gate"))});
        // The route is built only after the document is set up; setupOfTwo's makeRoute merges a
        // second remote at this point.
        PageRouteInfo route = makeRoute(flow->visit());
        const QString name = route.routeName();
        router->push(std::move(route));
        ASSERT_TRUE(showing(name));
    }
    void openWriteSummary()
    {
        // Waits until the flow's orchestrator reports that the EE type was fetched successfully.
        openInMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationSummaryRoute(visit); });
        ASSERT_TRUE(waitUntil(
            [this] { return flow->orchestrator()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
    }
    void openDialog()
    {
        open({HomeRoute()});
        // A fresh slot each time. The outer optional stays empty until the dialog answers, and the
        // inner optional is the answer itself.
        countAnswer = std::make_shared<std::optional<std::optional<int>>>();
        // Runs askCount without awaiting it. The coroutine takes its own copy of the shared
        // pointer, so the slot outlives this call while the dialog waits for keys.
        runDetached(askCount(router->view(), countAnswer));
        // The dialog shows after this call returns, so the helper waits for a visible one under
        // the window.
        ASSERT_TRUE(waitUntil([this] { return dialog<AddVirtualRemotesDialog>() != nullptr; }));
    }

    template <class Screen> Screen *screen() const
    {
        // Null when no router is open or when the current screen is of another class.
        return router ? qobject_cast<Screen *>(router->currentScreen()) : nullptr;
    }
    template <class Dialog> Dialog *dialog() const
    {
        // Only visible dialogs count, so a dialog that is hidden but not yet deleted reads as
        // gone; the first visible one found is returned.
        for (Dialog *shown : router->view()->findChildren<Dialog *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    bool showing(const QString &route) const
    {
        // Needs both idle and the right name, because during a push or pop the name may change
        // before the screen has settled.
        return waitUntil([&] { return router->isIdle() && router->currentRouteName() == route; });
    }
    static bool typingGoesTo(const CustomTextField *field)
    {
        // The field's own line edit must hold the focus, not the field wrapper; a null field gives
        // false.
        return field && QApplication::focusWidget() == field->lineEdit();
    }
    // The keyboard is in the field, which says why its value was refused.
    static bool refusedIn(const CustomTextField *field) { return typingGoesTo(field) && field->errorText(); }
    // The whole of the widget shows in the window, nothing of it scrolled or cut away.
    static bool wholeInView(const QWidget *widget)
    {
        // A widget scrolled partly out of view or clipped by its parent has a visible region
        // smaller than its rect; a hidden or null widget fails too.
        return widget && widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    }

    qint64 storeEntry(const QString &name)
    {
        // Stores an entry for board id kBoardId through the entry service.
        ControlBoardEntry entry;
        entry.name = name;
        entry.address = QStringLiteral("Via Roma 1");
        entry.controlBoardModel.externalCode = kBoardId;
        // The board's bank with 0x0a in its first byte.
        entry.configuration = QStringLiteral("{\"parameters\":[\"0a\",\"00\",\"0d\",\"00\",\"a3\",\"21\",\"1e\","
                                             "\"00\",\"02\",\"01\"],\"parametersM2\":null}");
        entry.firmwareVersion = QStringLiteral("3.1");
        // Returns the id the service gave the new entry.
        return runTask(serviceLocator().get<ControlBoardEntryService>().create(entry));
    }
    // The entries stored by a save earlier in the table hold another configuration.
    void onlyGateEntries()
    {
        // Deletes every stored entry whose name does not start with "Gate". The match is
        // case-sensitive, so "North gate" from the save case is removed while "Gate 1" and "Gate
        // west" stay.
        ControlBoardEntryService &entries = serviceLocator().get<ControlBoardEntryService>();
        for (const ControlBoardEntrySimple &stored : runTask(entries.findAll(FindAllRequest{}))) {
            if (!stored.name.startsWith(QLatin1String("Gate")))
                runTask(entries.remove(stored.id));
        }
    }
    // Reads the stored name from the service on each call, so cases see what was saved, not what
    // the form shows.
    QString entryName(qint64 id) { return runTask(serviceLocator().get<ControlBoardEntryService>().findOne(id)).name; }
    qint64 storeMemory(const QString &name, QList<Remote> remotes = {})
    {
        Memory memory;
        memory.name = name;
        // The memory type with 30 places, the same count as the simulated receiver, owned by the
        // signed-in user.
        memory.memoryType = runTask(serviceLocator().get<MemoryTypeService>().findOneBySize(30));
        memory.user = runTask(serviceLocator().get<UserService>().findMe());
        memory.remotes = std::move(remotes);
        // Returns the id the service gave the new memory.
        return runTask(serviceLocator().get<MemoryService>().create(memory));
    }
    QString memoryName(qint64 id) { return runTask(serviceLocator().get<MemoryService>().findOne(id)).name; }
    // Byte 6 of the bank, cast to quint8 so values above 127 do not read as negative. The seeded
    // 0x1e reads as 30.
    int workingTimeOnTheBoard() const { return static_cast<quint8>(ble->board->value(Type::cbParameters).at(6)); }
    // First byte of the bank. A loaded entry's configuration puts 0x0a here, and the parameters
    // case writes 45 here.
    int firstByteOnTheBoard() const { return static_cast<quint8>(ble->board->value(Type::cbParameters).at(0)); }
    // A screen further down the stack, as it is now.
    template <class Screen> Screen *below() const
    {
        // Searches every descendant of the window, not the stack order, and takes the first one
        // found of the class; null if there is none.
        const QList<Screen *> found = router->view()->findChildren<Screen *>();
        return found.isEmpty() ? nullptr : found.constFirst();
    }
    // The word of the DIP switches and of the outputs.
    int wordOneOnTheBoard() const
    {
        const QByteArray bank = ble->board->value(Type::cbParameters);
        // Little-endian: byte 2 is the low half and byte 3 the high half, so 0x0d followed by 0x00
        // gives 0x000d.
        return static_cast<quint8>(bank.at(2)) | static_cast<quint8>(bank.at(3)) << 8;
    }
    bool entryStored(const QString &name, const QString &address)
    {
        const QList<ControlBoardEntrySimple> entries =
            runTask(serviceLocator().get<ControlBoardEntryService>().findAll(FindAllRequest{}));
        // Name and address must match together, so an entry with the right name but another
        // address does not count.
        return std::any_of(entries.cbegin(), entries.cend(), [&](const ControlBoardEntrySimple &entry) {
            return entry.name == name && entry.address == address;
        });
    }
    QString heldRemoteName() const
    {
        const std::optional<Memory> &memory = flow->document()->memory();
        // Empty string when no memory is held or the memory has no remotes. Otherwise it is the
        // first remote's name, which the remote edit case expects renamed.
        return memory && memory->remotes && !memory->remotes->isEmpty() ? memory->remotes->first().name : QString();
    }
    // The learnt remote in the receiver's first place and in the memory stored:
    // nothing is left unwritten.
    bool memoryWritten() const
    {
        // Reads the memory back from the service, so the check sees what was stored and not the
        // document.
        const std::optional<QList<Remote>> stored =
            runTask(serviceLocator().get<MemoryService>().findOne(flowMemory)).remotes;
        // All three must hold: slot 0 decodes to code 100, the stored memory has exactly one
        // remote with code "100", and the document reports no unwritten changes.
        return MemorySlotRecord::fromBytes(receiver->slot(0)).code == 100u && stored && stored->size() == 1 &&
               stored->first().code == QLatin1String("100") && !flow->document()->hasUnwrittenChanges();
    }
    static QLineEdit *lineEditOf(QWidget *screen, const char *name)
    {
        // Looks the field up by object name, for example "password" or "confirmPassword"; null if
        // the screen or the field is missing.
        const auto *field = screen ? screen->findChild<CustomTextField *>(QLatin1String(name)) : nullptr;
        return field ? field->lineEdit() : nullptr;
    }

    // Saves the current screen at the phone size and at a wide size, and checks at each size that
    // no visible word-wrapped label is shorter than its text needs.
    void pictures(const QString &name)
    {
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            router->view()->resize(size);
            // The layout must settle at the new size before labels are measured and the window is
            // grabbed.
            ASSERT_TRUE(test::settleForPicture(router->view()));
            for (const QLabel *label : router->view()->findChildren<QLabel *>()) {
                if (label->isVisible() && label->wordWrap())
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                        << label->text().toStdString() << " is cut at " << size.width();
            }
            // Files are named <name>_<width>.png; for example, the welcome case in English saves
            // keyboard_welcome_1_en_typed_390.png.
            ASSERT_TRUE(test::savePicture(router->view()->grab(),
                                          QStringLiteral("%1/%2_%3.png").arg(screenshotDir(), name).arg(size.width())));
        }
        // Back to the phone size, so the steps that follow run in the window size the case opened.
        router->view()->resize(390, 696);
        ASSERT_TRUE(test::settleForPicture(router->view()));
    }

    // The cloud double the services talk to. Cases edit its state() directly to add accounts and
    // reset codes.
    test::CloudDouble cloud;
    // Simulated Bluetooth stack; its board holds the parameter banks that the helpers read.
    std::unique_ptr<test::SimulatedBluetooth> ble;
    // Kept so the fake lives as long as it is installed as the shared wake lock.
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    // The window under test. Cases reset it to close their screens before the next one opens.
    std::unique_ptr<AppRouter> router;
    // Answer slot of the virtual-remotes dialog, shared with the askCount coroutine.
    std::shared_ptr<std::optional<std::optional<int>>> countAnswer;
    // Receiver memory on the simulated board; reset before ble in TearDown.
    std::unique_ptr<test::SimulatedReceiverMemory> receiver;
    // Memory flow taken from the operation choice screen; reset with the router after each case.
    std::shared_ptr<MemoryConfigurationFlow> flow;
    // Id of the memory that openInMemoryFlow last stored; 0 until then.
    qint64 flowMemory = 0;
    // Switches the texts to English in SetUp and restores them in TearDown.
    test::EnglishTexts englishTexts;
};

// Each form takes the keyboard in its first field as it opens, Tab moves on,
// Space chooses, Enter does its main action, and a refusal puts the keyboard
// back in the field to mend. Each list of records is reached by Tab, walked
// by the arrows, and Enter opens its row, Space ticks it in a selection mode.
TEST_F(FormsKeyboardTest, EveryFormAndListIsUsedFromTheKeyboard)
{
    // Two entries give the list a second row. The edit cases rename entry, and the new name
    // carries into the Italian pass.
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    storeEntry(QStringLiteral("Gate 2"));
    // The memory that the memory edit cases rename. Each memory-flow opening stores another memory
    // of the same name.
    const qint64 memory = storeMemory(QStringLiteral("Garage north"));
    // The board's model supplies the first dip-switch group, output and parameter page that the
    // board cases open.
    const ControlBoardModel model =
        runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
    // These locals shadow the fixture's entryName and memoryName, so the cases call the fixture's
    // versions through this->.
    const auto entryName = [this] { return screen<ControlBoardsEntriesEditScreen>()->nameField(); };
    const auto memoryName = [this] { return screen<MemoriesEditScreen>()->nameField(); };
    // The password field, found by object name on whatever screen is current: the board password
    // form or the write summary.
    const auto password = [this] { return router->currentScreen()->findChild<CustomTextField *>("password"); };
    const auto count = [this] { return dialog<AddVirtualRemotesDialog>()->countField(); };
    const auto search = [this] { return screen<ControlBoardsEntriesListScreen>()->findChild<SearchField *>(); };
    // Adds the account and a reset code for it to the cloud double; each pass runs it again just
    // before the reset form opens.
    const auto resetCode = [this] {
        cloud.state().auth.addAccount(kEmail, QStringLiteral("old secret"));
        cloud.state().auth.resetCodes.insert(QStringLiteral("reset-code"), kEmail);
    };
    // Removes the new account and its user from the cloud double, so each registration case starts
    // unregistered even after an earlier case registered it.
    const auto noNewAccount = [this] {
        cloud.state().auth.accounts.remove(kNewAccount);
        cloud.state().users.removeIf([](const QJsonObject &user) { return user.value("email") == kNewAccount; });
    };
    // Short names for the keys the steps press; Return stands for Enter.
    const Qt::Key tab = Qt::Key_Tab;
    const Qt::Key backtab = Qt::Key_Backtab;
    const Qt::Key down = Qt::Key_Down;
    const Qt::Key space = Qt::Key_Space;
    const Qt::Key enter = Qt::Key_Return;
    const Qt::Key escape = Qt::Key_Escape;
    // The entry in the second row of the saved boards, and what a detail shows.
    const auto secondListedEntry = [this] {
        // The id of the second row in the entries list still under the detail, or -1 while the
        // list has fewer than two rows.
        const auto *list = below<ControlBoardsEntriesListScreen>();
        return list && list->list()->controller().itemCount() > 1 ? list->list()->controller().item(1).id : -1;
    };
    // True once the detail has loaded data whose id equals the one given.
    const auto detailShows = [this](qint64 id) {
        const auto *detail = screen<ControlBoardsEntriesDetailScreen>();
        return detail && detail->bloc()->state().data && detail->bloc()->state().data->id == id;
    };
    // Id of the first row of the memory list under the next screen, or -1 if that list is empty or
    // gone.
    const auto firstListedMemory = [this] {
        const auto *list = below<MemoryConfigurationListScreen>();
        return list && list->controller()->itemCount() > 0 ? list->controller()->item(0).id : -1;
    };
    // These three each open a fresh memory flow or board summary and push the named screen over
    // it.
    const auto remotesSummary = [&] {
        openInMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationRemotesSummaryRoute(visit); });
    };
    const auto dipSwitches = [&] {
        openOverSummary([&](const DeviceVisit &visit) {
            return ControlBoardsConfigurationDipSwitchesRoute(model.settings.dipSwitches.constFirst(), visit);
        });
    };
    const auto outputEditor = [&] {
        openOverSummary([&](const DeviceVisit &visit) {
            return ControlBoardsConfigurationOutputsEditRoute(visit, model.settings.outputs.constFirst(), 0);
        });
    };
    // The board holds the word, and the editor is no longer busy writing it.
    const auto writtenAs = [this](int word) {
        // Captures word by value, so each Until waits for its own word.
        return Until{[this, word] {
            const auto *editor = qobject_cast<BaseScreen *>(router->currentScreen());
            return editor && !editor->isBusy() && wordOneOnTheBoard() == word;
        }};
    };
    // The records a list shows have come.
    const Until listed{[this] {
        // Any visible paged list with at least one row counts; hidden paged views are skipped.
        const QList<PagedItemView *> views = router->currentScreen()->findChildren<PagedItemView *>();
        return std::any_of(views.cbegin(), views.cend(), [](const PagedItemView *view) {
            return view->isVisible() && view->model()->rowCount() > 0;
        });
    }};
    // The list shown has been read again since it opened, and its records have come.
    const Until reloaded{[this] {
        const QList<PagedItemView *> views = router->currentScreen()->findChildren<PagedItemView *>();
        return std::any_of(views.cbegin(), views.cend(), [](const PagedItemView *view) {
            const PagingControllerBase *controller = view->pagedModel()->controller();
            // A generation above 0 shows the controller has read the list again since it opened,
            // and no pending request shows that read has finished. For example, after Escape from
            // a detail the list must be reloaded before Enter is pressed on it.
            return view->isVisible() && controller->generation() > 0 && !controller->isRequestPending() &&
                   view->model()->rowCount() > 0;
        });
    }};
    // The record a detail shows, once it has loaded: the one opened from a list.
    qint64 opened = -1;
    // Stores the loaded entry's id in opened on every poll, -1 until it has loaded; the check at
    // the end of the case compares the detail shown against it.
    const Until openedEntry{[&] {
        const auto *detail = screen<ControlBoardsEntriesDetailScreen>();
        opened = detail && detail->bloc()->state().data ? detail->bloc()->state().data->id.value_or(-1) : -1;
        return opened >= 0;
    }};
    const Until openedMemory{[&] {
        const auto *detail = screen<MemoriesDetailScreen>();
        // The memory detail holds its data one level deeper, hence the extra dereference before
        // id.
        opened = detail && detail->bloc()->state().data ? (*detail->bloc()->state().data)->id.value_or(-1) : -1;
        return opened >= 0;
    }};
    const auto memoryDetailShows = [this](qint64 id) {
        const auto *detail = screen<MemoriesDetailScreen>();
        return detail && detail->bloc()->state().data && (*detail->bloc()->state().data)->id == id;
    };
    // The memory in the saved memories' row the keyboard is on.
    const Until heldMemory{[&] {
        const auto *list = screen<MemoriesListScreen>();
        const QModelIndex current = list ? list->list()->view()->currentIndex() : QModelIndex();
        // Records which memory is in the list's current row, so the F5 case can check that the
        // same memory opens after the reload; -1 while no row is current.
        opened = current.isValid() ? list->controller().item(current.row()).id : -1;
        return opened >= 0;
    }};
    const auto renamedTo = [this](const QString &name) {
        // Waits for the router to be idle as well as for the new name, so the Escape that follows
        // acts on a settled detail.
        return Until{[this, name] {
            const auto *memory = screen<MemoriesDetailScreen>();
            return router->isIdle() && memory && memory->bloc()->state().data &&
                   (*memory->bloc()->state().data)->name == name;
        }};
    };
    // A form's field has the keyboard, once its data came.
    const Until inAField{[] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }};
    // An Until that waits for the router to settle on route; used after Escape to step back to a
    // list before Enter.
    const auto backOn = [this](const QString &route) { return Until{[this, route] { return showing(route); }}; };
    // The memory setup of a memory held with two remotes.
    const auto setupOfTwo = [&] {
        openInMemoryFlow([this](const DeviceVisit &visit) {
            // The second remote, code 200, is merged inside makeRoute after the flow already holds
            // the first, so the setup opens with two remotes.
            flow->document()->mergeFound({gateRemote(QStringLiteral("200"), QStringLiteral("Garage"))});
            return MemoryConfigurationSetupRoute(visit);
        });
    };
    const auto setupList = [this] {
        // The remotes list of the setup screen, or null when the setup screen is not current.
        const auto *setup = screen<MemoryConfigurationSetupScreen>();
        return setup ? setup->findChild<RemotesList *>() : nullptr;
    };
    // One table row: a form name for traces and pictures, its opener, the steps, the expected
    // outcome in words, and the check polled after the last step.
    const struct {
        const char *form;
        std::function<void()> open;
        // What the user does, in order, where the keyboard is at each step.
        QList<Step> steps;
        // The expectation also decides the pictures: any text containing "refused" gets a _refused
        // set.
        const char *expected;
        std::function<bool()> holds;
    } cases[] = {
        {"welcome",
         [&] { open({WelcomeRoute()}); },
         {enter},
         "goes on to the sign-in",
         [&] { return showing(LoginRoute::name); }},
        {"saved board entries list",
         [&] { open({ControlBoardsEntriesListRoute()}); },
         {QStringLiteral("Gat")},
         "the search holds what was typed",
         [&] { return search() && search()->lineEdit()->text() == "Gat" && search()->lineEdit()->hasFocus(); }},
        {"saved board entries list",
         [&] {
             // listed waits for the rows, Tab takes the keyboard into the list, Down moves to the
             // second row, and Enter opens it; the check compares the detail with
             // secondListedEntry.
             open({HomeRoute(), ControlBoardsEntriesListRoute()});
         },
         {listed, tab, down, enter},
         "the second card is opened",
         [&] { return showing(ControlBoardsEntriesDetailRoute::name) && detailShows(secondListedEntry()); }},
        {"saved board entries list",
         [&] {
             // Same walk as above, but Space must neither open a detail nor move the keyboard off
             // the list view.
             open({HomeRoute(), ControlBoardsEntriesListRoute()});
         },
         {listed, tab, down, space},
         "Space opens nothing on a list without a selection mode",
         [&] {
             const auto *list = screen<ControlBoardsEntriesListScreen>();
             return showing(ControlBoardsEntriesListRoute::name) && QApplication::focusWidget() == list->list()->view();
         }},
        {"saved board entries list",
         [&] {
             // openedEntry records the detail's id, Escape goes back, reloaded waits for the list
             // to be read again, and Enter must open the same record.
             open({HomeRoute(), ControlBoardsEntriesListRoute()});
         },
         {listed, tab, down, enter, openedEntry, escape, reloaded, enter},
         "back from a card the keyboard is on it again, and Enter opens it again",
         [&] { return showing(ControlBoardsEntriesDetailRoute::name) && detailShows(opened); }},
        {"load configuration",
         [&] {
             // Removes entries other than the Gate ones before the load list is read, so its rows
             // hold the storeEntry configuration.
             onlyGateEntries();
             // Enter on the first row asks, and Tab with Enter confirms; the check wants 0x0a in
             // byte 0 once the summary shows again.
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationLoadRoute(visit, kBoardId); });
         },
         {listed, tab, enter, tab, enter},
         "asked and confirmed, the saved configuration is written to the board",
         [&] { return showing(ControlBoardsConfigurationSummaryRoute::name) && firstByteOnTheBoard() == 0x0a; }},
        {"memory selection",
         [&] { openInMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationListRoute(visit); }); },
         {listed, tab, enter},
         "the memory chosen is held and its remotes are learnt next",
         [&] {
             // The held memory must be the first one listed, compared by id.
             return showing(MemoryConfigurationRemotesAddRoute::name) && flow->document()->memory() &&
                    flow->document()->memory()->id == firstListedMemory();
         }},
        {"remotes summary",
         [&] { remotesSummary(); },
         {tab, tab, tab, enter},
         "the remote is opened for editing",
         [&] {
             // Three Tabs reach the remote and Enter opens its editor; code "100" is the remote
             // merged by openInMemoryFlow.
             const auto *edit = screen<MemoryConfigurationRemotesEditScreen>();
             return edit && edit->remote().code == "100";
         }},
        {"remote bin",
         [&] { remotesSummary(); },
         {tab, tab, tab, tab, space, backtab, space, tab, space, tab, enter},
         "the remote ticked is deleted from the memory",
         [&] { return flow->document()->remotes().isEmpty() && dialog<ConfirmDialog>() == nullptr; }},
        {"saved memories list",
         [&] {
             // Opens a memory, waits for a text field with inAField after the Space, types a new
             // name and saves, then returns to the reloaded list, where Enter must reopen the same
             // memory.
             open({HomeRoute(), MemoriesListRoute()});
         },
         {listed, tab, down, enter, openedMemory, tab, tab, space, inAField, QStringLiteral("Garage west"), enter,
          renamedTo(QStringLiteral("Garage west")), escape, reloaded, enter},
         "back from a memory renamed, the keyboard is on it, and Enter opens it again",
         [&] { return showing(MemoriesDetailRoute::name) && memoryDetailShows(opened); }},
        {"saved memories list",
         [&] {
             // Two Downs move to a row, heldMemory records it, F5 reloads, and after the reload
             // Enter must open that same memory.
             open({HomeRoute(), MemoriesListRoute()});
         },
         {listed, tab, down, down, heldMemory, Qt::Key_F5, reloaded, enter},
         "after a reload the keyboard is on the row it held",
         [&] { return showing(MemoriesDetailRoute::name) && memoryDetailShows(opened); }},
        {"memory setup",
         [&] { setupOfTwo(); },
         {backtab, space, space},
         "Delete starts the selection on the list, whose row Space ticks",
         [&] { return showing(MemoryConfigurationSetupRoute::name) && setupList()->selectedRemotes().size() == 1; }},
        {"memory setup",
         [&] { setupOfTwo(); },
         {backtab, space, backtab, space},
         "X leaves the selection with the keyboard on the list",
         [&] {
             // After the selection is left, no remote is ticked and the keyboard is on the list
             // view itself.
             const RemotesList *list = setupList();
             return showing(MemoryConfigurationSetupRoute::name) && list->selectedRemotes().isEmpty() &&
                    QApplication::focusWidget() == list->view();
         }},
        {"memory setup",
         [&] { setupOfTwo(); },
         {backtab, space, space, backtab, space, tab, enter,
          Until{[&] { return setupList() && setupList()->shownRemotes().size() == 1; }}, down},
         "after Conferma the keyboard is on the remote left",
         [&] {
             // After the confirmed delete one remote is shown, Down lands on row 0, and the
             // keyboard is on the view.
             const RemotesList *list = setupList();
             return showing(MemoryConfigurationSetupRoute::name) && list->shownRemotes().size() == 1 &&
                    QApplication::focusWidget() == list->view() && list->view()->currentIndex().row() == 0;
         }},
        {"board entry edit",
         [&] {
             // The check wants exactly the typed "North gate", so typing into the first field must
             // replace all its stored text.
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         {QStringLiteral("North gate"), enter},
         "the typed name replaces the old one and is saved",
         [&] { return showing(HomeRoute::name) && this->entryName(entry) == "North gate"; }},
        {"board entry edit",
         [&] {
             // A single Backspace must leave the name empty, so the whole stored name has to be
             // selected as the form takes the keyboard; Enter then refuses.
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         {Qt::Key_Backspace, enter},
         "an empty name is refused, the keyboard stays in it",
         [&] { return screen<ControlBoardsEntriesEditScreen>() && refusedIn(entryName()); }},
        {"board entry edit",
         [&] {
             // Three Tabs from the name go past the remaining field to the bar's back button and
             // then to Save; Space on Save stores "Gate west" and returns home.
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         {QStringLiteral("Gate west"), tab, tab, tab, space},
         "Tab goes round from the last field to the bar's back, then to Save beside it, which saves",
         [&] { return showing(HomeRoute::name) && this->entryName(entry) == "Gate west"; }},
        {"memory edit",
         [&] {
             // As for the board entry, using the memory's name field.
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         {QStringLiteral("Garage south"), enter},
         "the typed name replaces the old one and is saved",
         [&] { return showing(HomeRoute::name) && this->memoryName(memory) == "Garage south"; }},
        {"memory edit",
         [&] {
             // As for the board entry, an empty memory name must be refused with the keyboard left
             // in it.
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         {Qt::Key_Backspace, enter},
         "an empty name is refused, the keyboard stays in it",
         [&] { return screen<MemoriesEditScreen>() && refusedIn(memoryName()); }},
        {"parameter editor",
         [&] {
             // Types 45 into the working-time editor; Enter writes it, and byte 6 on the board
             // must then read 45.
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationParamsEditRoute(visit, workingTime());
             });
         },
         {QStringLiteral("45"), enter},
         "the typed value replaces the old one and is written",
         [&] { return workingTimeOnTheBoard() == 45; }},
        {"dip switches",
         [&] {
             // Two Tabs reach the first switch, Space turns it off and Enter writes it. The
             // expected 0x000c is the seeded 0x000d with its lowest bit cleared.
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationDipSwitchesRoute(model.settings.dipSwitches.constFirst(), visit);
             });
         },
         {tab, tab, space, enter},
         "the switch turned off is written",
         [&] { return wordOneOnTheBoard() == 0x000c; }},
        {"dip switches",
         [&] { dipSwitches(); },
         {tab, tab, space, enter, writtenAs(0x000c), space, enter},
         "after a write the keyboard is back on the switch, which is turned on again",
         [&] { return wordOneOnTheBoard() == 0x000d; }},
        {"output editor",
         [&] { outputEditor(); },
         {tab, tab, tab, space, enter},
         "the option chosen is written",
         [&] { return wordOneOnTheBoard() == 0x0005; }},
        {"output editor",
         [&] { outputEditor(); },
         {tab, tab, tab, space, enter, writtenAs(0x0005), backtab, space, enter},
         "after a write the keyboard is back on the option, and the one above it is written next",
         [&] { return wordOneOnTheBoard() == 0x0000; }},
        {"parameters",
         [&] {
             // Three Tabs and Enter open a parameter on the first page. 45 typed and written must
             // show in byte 0; then Escape returns to the list, and Enter reopens that parameter,
             // whose field must read 45 back.
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationParamsListRoute(model.settings.parameters.constFirst(), visit);
             });
         },
         {tab, tab, tab, enter, QStringLiteral("45"), enter, Until{[this] {
              // Waits until the editor is no longer busy and byte 0 holds 45, so Escape is pressed
              // only after the write has ended.
              const auto *editor = qobject_cast<BaseScreen *>(router->currentScreen());
              return editor && !editor->isBusy() && firstByteOnTheBoard() == 45;
          }},
          escape, backOn(ControlBoardsConfigurationParamsListRoute::name), enter},
         "after a write the keyboard is back on the parameter opened, which opens again",
         [&] {
             const auto *editor = screen<ControlBoardsConfigurationParamsEditScreen>();
             return editor && editor->field()->text() == "45";
         }},
        {"outputs",
         [&] {
             // Opens the first output, chooses an option and writes it, waits for 0x0005, goes
             // back with Escape, and then Enter must reopen the output editor.
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationOutputsListRoute(model.settings.outputs.constFirst(), visit);
             });
         },
         {tab, tab, enter, tab, tab, tab, space, enter, writtenAs(0x0005), escape,
          backOn(ControlBoardsConfigurationOutputsListRoute::name), enter},
         "after a write the keyboard is back on the output opened, which opens again",
         [&] { return showing(ControlBoardsConfigurationOutputsEditRoute::name); }},
        {"board summary",
         [&] { openSummary(); },
         {tab, tab, tab, tab, tab, enter, tab, tab, space, enter, writtenAs(0x000c), space, escape, tab, enter,
          backOn(ControlBoardsConfigurationSummaryRoute::name), enter},
         "back from switches written, and then a change dropped, the keyboard is on their entry, which opens again",
         [&] { return showing(ControlBoardsConfigurationDipSwitchesRoute::name); }},
        {"save configuration",
         [&] { openOverSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationSaveRoute(visit); }); },
         {QStringLiteral("North gate"), tab, QStringLiteral("Via Po 2"), enter},
         "the board's configuration is stored under the typed name and address",
         [&] { return entryStored("North gate", "Via Po 2"); }},
        {"board summary",
         [&] { openSummary(); },
         {tab, tab, tab, enter},
         "Tab reads the editors before the buttons under them: the first engine's parameters open",
         [&] { return showing(ControlBoardsConfigurationParamsListRoute::name); }},
        {"sign-in",
         [&] {
             // The account must exist in the cloud double before the form signs in with it.
             cloud.state().auth.addAccount(kEmail, QStringLiteral("secret"));
             open({LoginRoute()});
         },
         {kEmail, tab, QStringLiteral("secret"), tab, tab, space},
         "Tab reaches Sign in before Register, and signs in",
         [&] {
             // Passes once the route leaves the sign-in for any screen other than registration.
             return waitUntil([&] { return router->currentRouteName() != LoginRoute::name; }) &&
                    router->currentRouteName() != RegisterRoute::name;
         }},
        {"board password",
         [&] {
             // A six-character password gets to the question, so Enter must ask rather than write.
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         {QStringLiteral("abc123"), enter},
         "asks before writing the new password",
         [&] { return dialog<ConfirmDialog>() != nullptr; }},
        {"board password",
         [&] {
             // Three characters must be refused without any confirmation dialog.
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         {QStringLiteral("abc"), enter},
         "a short password is refused, the keyboard stays in it",
         [&] { return dialog<ConfirmDialog>() == nullptr && refusedIn(password()); }},
        {"remote edit",
         [&] {
             // Edits the remote at index 0, code 100. Enter must put the typed name into the held
             // memory and return to the operation choice.
             openInMemoryFlow([](const DeviceVisit &visit) {
                 return MemoryConfigurationRemotesEditRoute(visit, gateRemote(QStringLiteral("100"), "Gate"), 0);
             });
         },
         {QStringLiteral("Front gate"), enter},
         "the typed name goes into the memory",
         [&] { return showing(MemoryConfigurationOperationChoiceRoute::name) && heldRemoteName() == "Front gate"; }},
        {"write summary",
         [&] { openWriteSummary(); },
         {enter, tab, enter},
         "asked and confirmed, the memory is written to the receiver and stored",
         [&] { return showing(MemoryConfigurationOperationChoiceRoute::name) && memoryWritten(); }},
        {"write summary",
         [&] {
             // Shown while the receiver's size is still being read, as on a slow link.
             openInMemoryFlow([this](const DeviceVisit &visit) {
                 // Queues a new EE type fetch before the route is built, so the summary first
                 // shows while a read is still running.
                 flow->orchestrator()->add(FetchEeTypeRequested{});
                 return MemoryConfigurationSummaryRoute(visit);
             });
             // An ASSERT inside the opener lambda only leaves the lambda; the case loop checks
             // HasFatalFailure after open.
             ASSERT_TRUE(waitUntil(
                 [this] { return flow->orchestrator()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
         },
         {space, tab, enter},
         "the keyboard starts on Write, whose Space asks, and confirmed the memory is written",
         [&] { return showing(MemoryConfigurationOperationChoiceRoute::name) && memoryWritten(); }},
        {"write summary",
         [&] {
             // Choosing the lock before the route is built makes the summary show a lock password
             // field.
             openInMemoryFlow([this](const DeviceVisit &visit) {
                 flow->document()->chooseLock(MemoryConfigurationDocument::LockChoice::lock);
                 return MemoryConfigurationSummaryRoute(visit);
             });
             ASSERT_TRUE(waitUntil(
                 [this] { return flow->orchestrator()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
         },
         {QStringLiteral("abc"), tab, enter},
         "a short lock password is refused from Write: the keyboard goes back to it, shown with its message",
         [&] {
             // The message is the child named "error" under the field. Both the field and the
             // message must be fully in view, nothing scrolled away.
             const CustomTextField *field = password();
             const auto *message = field ? field->findChild<QLabel *>(QStringLiteral("error")) : nullptr;
             return dialog<ConfirmDialog>() == nullptr && refusedIn(field) && wholeInView(field) &&
                    wholeInView(message);
         }},
        {"reset password",
         [&] {
             // Adds the account and the reset code that the form is opened with.
             resetCode();
             open({ResetPasswordRoute(QStringLiteral("reset-code"))});
         },
         {QStringLiteral("new secret"), tab, QStringLiteral("new secret"), enter},
         "the new password is sent with its confirmation",
         [&] { return cloud.state().auth.accounts.value(kEmail).password == "new secret"; }},
        {"registration",
         [&] {
             // The steps type the email, company, password and confirmation; the final Tab and
             // Space are what the refusal case below leaves out.
             noNewAccount();
             open({RegisterRoute()});
         },
         {kNewAccount, tab, QStringLiteral("Bea Srl"), tab, tab, QStringLiteral("bea secret"), tab,
          QStringLiteral("bea secret"), tab, space, enter},
         "the account is registered with the typed password",
         [&] {
             // Checks both the route and the password stored for the account in the cloud double.
             return showing(EmailSentRoute::name) &&
                    cloud.state().auth.accounts.value(kNewAccount).password == "bea secret";
         }},
        {"registration",
         [&] {
             // Same typing as above, without the last Tab and Space.
             noNewAccount();
             open({RegisterRoute()});
         },
         {kNewAccount, tab, QStringLiteral("Bea Srl"), tab, tab, QStringLiteral("bea secret"), tab,
          QStringLiteral("bea secret"), enter},
         "without the consent it is refused: the box takes the keyboard and shows with its message",
         [&] {
             // The consent box must take the keyboard and show an error with both fully in view,
             // and no account may have been made.
             const auto *consent = router->currentScreen()->findChild<CustomCheckboxField *>("dataConsent");
             const auto *message = consent ? consent->findChild<QLabel *>(QStringLiteral("error")) : nullptr;
             return consent && QApplication::focusWidget() == consent->box() && consent->errorText() &&
                    wholeInView(consent->box()) && wholeInView(message) &&
                    !cloud.state().auth.accounts.contains(kNewAccount);
         }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("3"), enter},
         "answers the typed count",
         [&] { return *countAnswer == std::optional<int>(3); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("0"), enter},
         "a count under one is refused, the keyboard stays in it",
         [&] { return !countAnswer->has_value() && refusedIn(count()); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("0"), tab, tab, space},
         "Insert pressed from the keyboard refuses and gives the keyboard back to the count",
         [&] { return !countAnswer->has_value() && refusedIn(count()); }},
        {"virtual remotes dialog",
         [&] { openDialog(); },
         {QStringLiteral("99"), enter, Qt::Key_Backspace, Qt::Key_Backspace, QStringLiteral("5")},
         "the refusal of a count over the limit goes as the count is mended",
         [&] { return !countAnswer->has_value() && typingGoesTo(count()) && !count()->errorText(); }},
    };
    // Each case runs in English and then in Italian, with the bundled table set for the language.
    // State changed in the first pass, such as renamed records, carries into the second.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        Translations::instance().setTable(language, test::bundledTable(language));
        // row counts the cases of this pass only and restarts for each language.
        int row = 0;
        for (const auto &c : cases) {
            // The trace names the form, the expectation and the language, so a failure shows which
            // case and which pass.
            SCOPED_TRACE(std::string(c.form) + ": " + c.expected + " " + language.toStdString());
            // Picture base name; for example, "keyboard_saved_board_entries_list_3_en" for the
            // third case in English.
            const QString name = QStringLiteral("keyboard_%1_%2_%3")
                                     .arg(QString::fromLatin1(c.form).replace(u' ', u'_'))
                                     .arg(++row)
                                     .arg(language);
            // Opens the case; its ASSERTs only leave the opener, so HasFatalFailure stops the test
            // here.
            c.open();
            ASSERT_FALSE(HasFatalFailure());
            // A form's data, and with it its fields, may come a moment after it shows.
            const auto *firstKey = std::get_if<Qt::Key>(&c.steps.constFirst());
            // A first step that is text or a wait holds no key, so, like Backspace, it needs a
            // line edit to have the keyboard; only a first key other than Backspace settles for
            // any focus widget.
            const bool typesInAField = !firstKey || *firstKey == Qt::Key_Backspace;
            const bool taken = waitUntil([typesInAField] {
                return typesInAField ? qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr
                                     : QApplication::focusWidget() != nullptr;
            });
            EXPECT_TRUE(taken) << "no field of the form takes the keyboard";
            // With no focused widget no key can be sent, so the case is closed and the loop moves
            // on to the next one.
            if (!taken) {
                router.reset();
                continue;
            }
            // Steps run strictly in order; an Until that times out is recorded and the next step
            // still runs.
            for (qsizetype i = 0; i < c.steps.size(); ++i) {
                const Step &step = c.steps.at(i);
                // The form as filled in, just before it is finished.
                if (i == c.steps.size() - 1 && std::holds_alternative<Qt::Key>(step))
                    pictures(name + QStringLiteral("_typed"));
                // Text and keys go to whatever widget has the focus at that moment, so a wrong
                // focus sends the input elsewhere and the check fails.
                if (const auto *text = std::get_if<QString>(&step))
                    QTest::keyClicks(QApplication::focusWidget(), *text);
                else if (const auto *until = std::get_if<Until>(&step))
                    EXPECT_TRUE(waitUntil(until->holds)) << "step " << i << " never came";
                else
                    QTest::keyClick(QApplication::focusWidget(), std::get<Qt::Key>(step));
                // A dialog a key opened takes the keyboard before the next key.
                QCoreApplication::processEvents();
            }
            // A case that ends in text has no finishing key, so its typed picture is taken after
            // all of the text is in.
            if (std::holds_alternative<QString>(c.steps.constLast()))
                pictures(name + QStringLiteral("_typed"));
            // The check is polled; the message adds the route shown, which tells where the keys
            // led.
            EXPECT_TRUE(waitUntil(c.holds)) << c.expected << " (on " << router->currentRouteName().toStdString() << ")";
            // Only expectations containing "refused" get this set; the Insert case's "refuses"
            // does not match.
            if (QString::fromLatin1(c.expected).contains(QLatin1String("refused")))
                pictures(name + QStringLiteral("_refused"));
            // Closes the window and drops the flow, so the next case opens its own screens.
            router.reset();
            flow.reset();
        }
    }
}

// What a Tab stop is, for the notes: its name, or its class and text.
QString describe(const QWidget *widget)
{
    // A null focus is reported as (none), for example when nothing has the keyboard.
    if (!widget)
        return QStringLiteral("(none)");
    QString name = widget->objectName();
    // Names starting with qt_ are Qt's internal object names, so they are handled like an empty
    // name.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) {
        // Class name from the meta-object, plus a button's text, with the first properly named
        // ancestor in front; for example, an unnamed QPushButton "Save" under a widget named
        // appBar gives appBar/QPushButton "Save".
        name = QString::fromLatin1(widget->metaObject()->className());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(button->text());
        // The walk stops at the first named ancestor; the slash count only stops it earlier when
        // the button text already holds two slashes.
        for (const QWidget *up = widget->parentWidget(); up && name.count(u'/') < 2; up = up->parentWidget()) {
            if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
                name = up->objectName() + u'/' + name;
                break;
            }
        }
    }
    // A widget with its own proper name is described by that name alone.
    return name;
}

// One language at one window size a case, so that the shards share the walks.
class FormsKeyboardWalkTest : public FormsKeyboardTest,
                              public ::testing::WithParamInterface<std::tuple<const char *, QSize>> {};

// Every screen as the keyboard meets it, in English and Italian, at the
// smallest window and a wide one: where the keyboard starts, and Tab going
// round the screen, each stop showing that it has the focus, one stop for
// each control (never a row and then its own switch).
TEST_P(FormsKeyboardWalkTest, EveryScreenIsWalkedByTabWithTheFocusInSight)
{
    // The parameters come from the suite instantiation: a language code and a window size.
    const QString language = QString::fromLatin1(std::get<0>(GetParam()));
    const QSize size = std::get<1>(GetParam());
    // Records that the detail and edit screens open; the ids are cast to int for their routes.
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    const qint64 memory = storeMemory(QStringLiteral("Garage north"));
    const ControlBoardModel model =
        runTask(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(kBoardId));
    // Wraps a route factory into an opener: open the summary at the size, push the route built
    // from the summary flow's visit, and wait for the router to settle.
    const auto overSummary = [&](std::function<PageRouteInfo(const DeviceVisit &)> route) {
        return [this, route](QSize size) {
            openSummary(size);
            ASSERT_FALSE(HasFatalFailure());
            router->push(route(screen<ControlBoardsConfigurationSummaryScreen>()->flow()->visit()));
            ASSERT_TRUE(waitUntil([this] { return router->isIdle(); }));
        };
    };
    // openInMemoryFlow opens at the default size, so the window is resized to the walk's size
    // afterwards.
    const auto inMemoryFlow = [&](std::function<PageRouteInfo(const DeviceVisit &)> route) {
        return [this, route](QSize size) {
            openInMemoryFlow(route);
            ASSERT_FALSE(HasFatalFailure());
            router->view()->resize(size);
        };
    };
    // Opens the route stack at the size with the real home screen, since home is one of the
    // screens walked.
    const auto plain = [&](std::function<QList<PageRouteInfo>()> routes) {
        return [this, routes](QSize size) { open(routes(), size, true); };
    };
    // Each entry holds a short name, used in the notes and picture names, and an opener that takes
    // the window size.
    const struct {
        const char *screen;
        std::function<void(QSize)> open;
    } screens[] = {
        {"welcome", plain([] { return QList<PageRouteInfo>{WelcomeRoute()}; })},
        {"sign_in", plain([] { return QList<PageRouteInfo>{LoginRoute()}; })},
        {"registration", plain([] { return QList<PageRouteInfo>{RegisterRoute()}; })},
        {"forgot_password", plain([] { return QList<PageRouteInfo>{ForgotPasswordRoute()}; })},
        {"reset_password", plain([] { return QList<PageRouteInfo>{ResetPasswordRoute(QStringLiteral("code"))}; })},
        {"email_sent", plain([] { return QList<PageRouteInfo>{EmailSentRoute(QStringLiteral("Check your inbox"))}; })},
        {"email_confirmed", plain([] { return QList<PageRouteInfo>{EmailConfirmedRoute()}; })},
        {"home", plain([] { return QList<PageRouteInfo>{HomeRoute()}; })},
        {"settings", plain([] { return QList<PageRouteInfo>{SettingsRoute()}; })},
        {"language", plain([] {
             return QList<PageRouteInfo>{HomeRoute(), LocaleRoute()};
         })},
        {"account", plain([] {
             return QList<PageRouteInfo>{HomeRoute(), SettingsAccountRoute()};
         })},
        {"remote_buttons", plain([] {
             return QList<PageRouteInfo>{HomeRoute(), SettingsRemotesConfigurationRoute()};
         })},
        {"channel_choice", plain([] {
             return QList<PageRouteInfo>{HomeRoute(), RemoteButtonAssociationRoute(1, 2)};
         })},
        {"saved_boards", plain([] { return QList<PageRouteInfo>{ControlBoardsEntriesListRoute()}; })},
        {"saved_board", plain([entry] {
             return QList<PageRouteInfo>{HomeRoute(), ControlBoardsEntriesDetailRoute(static_cast<int>(entry))};
         })},
        {"saved_board_edit", plain([entry] {
             return QList<PageRouteInfo>{HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))};
         })},
        {"saved_memories", plain([] { return QList<PageRouteInfo>{MemoriesListRoute()}; })},
        {"saved_memory", plain([memory] {
             return QList<PageRouteInfo>{HomeRoute(), MemoriesDetailRoute(static_cast<int>(memory))};
         })},
        {"saved_memory_edit", plain([memory] {
             return QList<PageRouteInfo>{HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))};
         })},
        {"bluetooth_scan", plain([] {
             return QList<PageRouteInfo>{HomeRoute(), ControlBoardsDiscoveryBluetoothRoute()};
         })},
        {"board_summary", [this](QSize size) { openSummary(size); }},
        {"parameters", overSummary([&](const DeviceVisit &visit) {
             return ControlBoardsConfigurationParamsListRoute(model.settings.parameters.constFirst(), visit);
         })},
        {"parameter", overSummary([](const DeviceVisit &visit) {
             return ControlBoardsConfigurationParamsEditRoute(visit, workingTime());
         })},
        {"dip_switches", overSummary([&](const DeviceVisit &visit) {
             return ControlBoardsConfigurationDipSwitchesRoute(model.settings.dipSwitches.constFirst(), visit);
         })},
        {"outputs", overSummary([&](const DeviceVisit &visit) {
             return ControlBoardsConfigurationOutputsListRoute(model.settings.outputs.constFirst(), visit);
         })},
        {"output", overSummary([&](const DeviceVisit &visit) {
             return ControlBoardsConfigurationOutputsEditRoute(visit, model.settings.outputs.constFirst(), 0);
         })},
        {"save_configuration",
         overSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationSaveRoute(visit); })},
        {"load_configuration",
         overSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationLoadRoute(visit, kBoardId); })},
        {"board_password",
         overSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); })},
        {"diagnostics",
         overSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationDiagnosticsRoute(visit); })},
        {"advanced_mode",
         overSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationAdvancedModeRoute(visit); })},
        {"memory_choice",
         [this](QSize size) {
             open({HomeRoute(),
                   MemoryConfigurationOperationChoiceRoute(ble->deviceId(), ConnectionType::bluetooth, true)},
                  size);
         }},
        {"memory_info", inMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationInfoRoute(visit); })},
        {"memory_selection",
         inMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationListRoute(visit); })},
        {"remote_learning",
         inMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationRemotesAddRoute(visit, true); })},
        {"remotes_summary",
         inMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationRemotesSummaryRoute(visit); })},
        {"remote_edit", inMemoryFlow([](const DeviceVisit &visit) {
             return MemoryConfigurationRemotesEditRoute(visit, gateRemote(QStringLiteral("100"), "Gate"), 0);
         })},
        {"memory_setup", inMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationSetupRoute(visit); })},
        {"virtual_remotes",
         inMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationRemotesLinkVirtualRoute(visit); })},
        {"memory_write", inMemoryFlow([](const DeviceVisit &visit) { return MemoryConfigurationSummaryRoute(visit); })},
    };
    // One notes file per language and width, for example tab_walk_it_1280.txt, with one line per
    // screen.
    QFile notes(QStringLiteral("%1/tab_walk_%2_%3.txt").arg(screenshotDir(), language).arg(size.width()));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly | QIODevice::Text));
    // The table is set once for the whole run, since each parameter instance has a single
    // language.
    Translations::instance().setTable(language, test::bundledTable(language));
    for (const auto &s : screens) {
        SCOPED_TRACE(s.screen);
        s.open(size);
        ASSERT_FALSE(HasFatalFailure());
        QWidget *view = router->view();
        ASSERT_TRUE(waitUntil([this] { return router->isIdle(); }));
        // Lists and reads that come a moment after the screen shows.
        waitUntil(
            [view] {
                // Polled for at most two seconds. Its result is ignored, so a screen still loading
                // after that is walked as it shows.
                const QList<Spinner *> spinners = view->findChildren<Spinner *>();
                return std::none_of(spinners.cbegin(), spinners.cend(),
                                    [](const Spinner *spinner) { return spinner->isVisible(); });
            },
            std::chrono::seconds(2));
        // The screen must settle before the first grab, since focus is detected by comparing
        // grabs.
        ASSERT_TRUE(test::settleForPicture(view));
        const QString name =
            QStringLiteral("tab_%1_%2_%3").arg(QString::fromLatin1(s.screen), language).arg(size.width());
        QStringList stops;
        // Where the keyboard is before any Tab, recorded for the notes.
        const QString start = describe(QApplication::focusWidget());
        QImage before = view->grab().toImage();
        ASSERT_TRUE(test::savePicture(before, QStringLiteral("%1/%2_start.png").arg(screenshotDir(), name)));
        QList<QWidget *> seen;
        // At most 60 presses; a round longer than that is reported as never coming round.
        for (int presses = 0; presses < 60; ++presses) {
            // Tab is sent to the focus widget, or to the window when nothing has the keyboard.
            QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : view;
            QTest::keyClick(from, Qt::Key_Tab);
            ASSERT_TRUE(test::settleForPicture(view));
            QWidget *focus = QApplication::focusWidget();
            // Tab must stay within the window; a focus outside it fails the screen.
            ASSERT_TRUE(focus && view->isAncestorOf(focus)) << "Tab left the screen after " << stops.size();
            // A screen with nothing to use keeps the keyboard itself.
            if (seen.isEmpty() && qobject_cast<BaseScreen *>(focus))
                break;
            // Its one control had the keyboard, in sight, from the start.
            if (seen.isEmpty() && focus == from) {
                stops.append(describe(focus));
                break;
            }
            // The round ends when Tab returns to the first stop reached, not to the widget that
            // had the keyboard at the start.
            if (!seen.isEmpty() && focus == seen.constFirst())
                break;
            // A widget met twice before the round closes means Tab loops within part of the
            // screen.
            ASSERT_FALSE(seen.contains(focus)) << describe(focus).toStdString() << " comes twice before the round ends";
            const QImage after = view->grab().toImage();
            // A field's frame, which hands the focus to its editor, shows it.
            const QWidget *control = focus;
            // Climbs while the parent hands its focus to this widget, so the frame drawn around a
            // text field falls inside the box compared.
            while (control->parentWidget() && control->parentWidget()->focusProxy() == control)
                control = control->parentWidget();
            // The control's rectangle in window coordinates, grown by 3 pixels on each side to
            // take in a focus ring drawn outside it, then clipped to the window. For example, a
            // 100x40 control at (10, 20) gives a 106x46 box at (7, 17).
            const QRect box =
                QRect(control->mapTo(view, QPoint(0, 0)), control->size()).adjusted(-3, -3, 3, 3) & view->rect();
            // The stop shows its focus if any pixel in the box differs from the grab taken before
            // this Tab.
            const bool shown = before.copy(box) != after.copy(box);
            EXPECT_TRUE(shown) << describe(focus).toStdString() << " shows no focus";
            // An unseen stop saves its picture, numbered by the count of stops so far.
            if (!shown)
                test::savePicture(after,
                                  QStringLiteral("%1/%2_unseen_%3.png").arg(screenshotDir(), name).arg(stops.size()));
            // A stop inside another stop, or containing one, is one control reached twice, such as
            // a row and its own switch.
            for (const QWidget *stop : seen)
                EXPECT_FALSE(stop->isAncestorOf(focus) || focus->isAncestorOf(stop))
                    << describe(stop).toStdString() << " and " << describe(focus).toStdString()
                    << " are one control, two stops";
            seen.append(focus);
            stops.append(describe(focus));
            // The first stop's picture is saved as the screen's _tab picture.
            if (seen.size() == 1)
                ASSERT_TRUE(test::savePicture(after, QStringLiteral("%1/%2_tab.png").arg(screenshotDir(), name)));
            // The next stop is compared against the screen as this stop left it.
            before = after;
        }
        // Each press adds at most one stop, so 60 stops means the loop ran out without closing the
        // round.
        EXPECT_LT(stops.size(), 60) << "Tab never came round";
        // Tab-separated fields: screen, language, width, the starting focus, then the stops joined
        // by " > ".
        notes.write(QStringLiteral("%1\t%2\t%3\tstart: %4\ttab: %5\n")
                        .arg(QString::fromLatin1(s.screen), language)
                        .arg(size.width())
                        .arg(start, stops.join(QStringLiteral(" > ")))
                        .toUtf8());
        // Closes the router and the flow before the next screen opens its own.
        router.reset();
        flow.reset();
    }
}

// Four instances: English and Italian, each at 390 and at 1280 pixels wide.
INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, FormsKeyboardWalkTest,
                         ::testing::Combine(::testing::Values("en", "it"),
                                            ::testing::Values(QSize(390, 696), QSize(1280, 800))),
                         [](const auto &info) {
                             // Gives test names such as en_390 or it_1280 from the language and
                             // the width.
                             return std::string(std::get<0>(info.param)) + '_' +
                                    std::to_string(std::get<1>(info.param).width());
                         });

// Tab never stops on a password's eye and Enter never shows a password: from
// each form's first password, Tab goes round the whole form, and Enter back
// in the field refuses what is missing, every password still hidden.
TEST_F(FormsKeyboardTest, NoPasswordShowsInClearByTabOrEnter)
{
    // Each case holds the form, its opener, its password fields by object name, and the route that
    // must still show after Enter.
    const struct {
        const char *form;
        std::function<void()> open;
        QList<const char *> passwords; // the first is typed in
        QString route;
    } cases[] = {
        {"sign-in", [&] { open({LoginRoute()}); }, {"password"}, LoginRoute::name},
        {"registration", [&] { open({RegisterRoute()}); }, {"password", "confirmPassword"}, RegisterRoute::name},
        {"reset password",
         [&] { open({ResetPasswordRoute(QStringLiteral("reset-code"))}); },
         {"password", "confirmPassword"},
         ResetPasswordRoute::name},
        {"board password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         {"password"},
         ControlBoardsConfigurationSetPasswordRoute::name},
        {"write summary",
         [&] {
             // The lock is chosen after the summary shows, so its password field appears on the
             // open summary.
             openWriteSummary();
             flow->document()->chooseLock(MemoryConfigurationDocument::LockChoice::lock);
         },
         {"password"},
         MemoryConfigurationSummaryRoute::name},
    };
    // True only if every listed field exists and still masks its text; a missing field counts as
    // not hidden.
    const auto allHidden = [this](const QList<const char *> &names) {
        for (const char *name : names) {
            const QLineEdit *edit = lineEditOf(router->currentScreen(), name);
            if (!edit || edit->echoMode() != QLineEdit::Password)
                return false;
        }
        return true;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        c.open();
        ASSERT_FALSE(HasFatalFailure());
        // The walk starts in the first password, whatever the form did with the keyboard as it
        // opened.
        QLineEdit *first = lineEditOf(router->currentScreen(), c.passwords.constFirst());
        ASSERT_TRUE(first && waitUntil([first] { return first->isVisible(); }));
        first->setFocus(Qt::TabFocusReason);
        // Only the first password is filled, with three characters, and the other fields stay
        // empty, so Enter has something to refuse.
        QTest::keyClicks(first, QStringLiteral("abc"));

        int presses = 0;
        // After each Tab a focus must exist, it must not be an eye button, and every password must
        // still be masked.
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(QApplication::focusWidget());
            EXPECT_FALSE(qobject_cast<PasswordEyeButton *>(QApplication::focusWidget()))
                << "Tab stopped on an eye after " << presses;
            ASSERT_TRUE(allHidden(c.passwords));
        } while (QApplication::focusWidget() != first && ++presses < 40);
        // Forty presses without reaching the first password again fail the form.
        ASSERT_EQ(QApplication::focusWidget(), first) << "Tab did not come round to the password";

        // Enter in the first password must refuse: the same route, no confirmation dialog, and the
        // passwords still masked.
        QTest::keyClick(first, Qt::Key_Return);
        // Lets any dialog or navigation that the key started appear before the checks.
        QCoreApplication::processEvents();
        EXPECT_TRUE(allHidden(c.passwords));
        EXPECT_EQ(router->currentRouteName(), c.route);
        EXPECT_EQ(dialog<ConfirmDialog>(), nullptr);
        router.reset();
        flow.reset();
    }
}

// Every form that edits stored data asks the same question before a change
// is dropped, with "Cancel" to stay; staying keeps what was typed, leaving
// stores nothing.
TEST_F(FormsKeyboardTest, EveryFormThatEditsStoredDataAsksTheSameQuestionBeforeDroppingAChange)
{
    // The stored records whose names must be unchanged after the form is left.
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    const qint64 memory = storeMemory(QStringLiteral("Garage north"));
    // Each case holds the form, its opener, its route, the text typed over its first field, and a
    // check that nothing was stored.
    const struct {
        const char *form;
        std::function<void()> open;
        QString route;
        QString typed;
        std::function<bool()> unchanged;
    } cases[] = {
        {"memory_edit",
         [&] {
             open({HomeRoute(), MemoriesEditRoute(static_cast<int>(memory))});
         },
         MemoriesEditRoute::name, "Garage south", [&] { return memoryName(memory) == "Garage north"; }},
        {"board_entry_edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
         },
         ControlBoardsEntriesEditRoute::name, "North gate", [&] { return entryName(entry) == "Gate 1"; }},
        {"parameter_editor",
         [&] {
             // The working-time editor; unchanged means byte 6 still holds the seeded 0x1e after
             // the form is left.
             openOverSummary([&](const DeviceVisit &visit) {
                 return ControlBoardsConfigurationParamsEditRoute(visit, workingTime());
             });
         },
         ControlBoardsConfigurationParamsEditRoute::name, "45", [&] { return workingTimeOnTheBoard() == 0x1e; }},
    };
    // Both languages, each with its bundled table; the question's texts are compared through
    // kelvora::tr in that language.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        Translations::instance().setTable(language, test::bundledTable(language));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.form) + " " + language.toStdString());
            c.open();
            ASSERT_FALSE(HasFatalFailure());
            // Its first field once the form shows what is stored.
            QLineEdit *field = nullptr;
            // Waits until the first text field shows stored content, so the change is made over
            // what is stored.
            ASSERT_TRUE(waitUntil([&] {
                const auto *first = router->currentScreen()->findChild<CustomTextField *>();
                field = first && first->lineEdit()->isVisible() && !first->lineEdit()->text().isEmpty()
                            ? first->lineEdit()
                            : nullptr;
                return field != nullptr;
            }));
            // The click puts the keyboard in the field, and Ctrl+A selects all of it, so the typed
            // text replaces the stored text.
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, c.typed);
            // What the field shows after typing, kept to check that Cancel leaves it alone.
            const QString typed = field->text();
            // Escape over a change must ask, not leave.
            QTest::keyClick(field, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; }))
                << "Escape dropped the change";
            ConfirmDialog *asking = dialog<ConfirmDialog>();
            // The question and both buttons must be the translated unsaved-changes texts, the same
            // for every form.
            EXPECT_EQ(asking->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
                      kelvora::tr(QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes")));
            EXPECT_EQ(asking->cancelButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.cancel")));
            EXPECT_EQ(asking->confirmButton()->label(), kelvora::tr(QStringLiteral("miscellaneous.buttons.confirm")));
            pictures(QStringLiteral("leave_unsaved_%1_%2").arg(QString::fromLatin1(c.form), language));

            // Cancel must keep the form and its typed text.
            QTest::mouseClick(dialog<ConfirmDialog>()->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() == nullptr; }));
            // The answer reaches its asker from the event loop.
            QCoreApplication::processEvents();
            EXPECT_EQ(router->currentRouteName(), c.route);
            EXPECT_EQ(field->text(), typed);

            // The bar's back arrow asks the same.
            QTest::mouseClick(router->currentScreen()->findChild<BaseSecondaryAppBar *>()->backButton(),
                              Qt::LeftButton);
            // This time the back arrow's question is confirmed, which must leave the form without
            // saving.
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; }));
            QTest::mouseClick(dialog<ConfirmDialog>()->confirmButton(), Qt::LeftButton);
            // Passes once the router settles on any route other than the form's.
            EXPECT_TRUE(waitUntil([&] { return router->isIdle() && router->currentRouteName() != c.route; }))
                << "still on " << router->currentRouteName().toStdString();
            // Nothing from the typed change was stored or written.
            EXPECT_TRUE(c.unchanged());
            router.reset();
        }
    }
}

// Closing the window over a form whose typed content is meant to be saved,
// sent or written asks the question the forms ask before a change is dropped:
// "Cancel" keeps the window and what was typed, the other answer closes it. A
// sign-in or a search closes at once.
TEST_F(FormsKeyboardTest, ClosingTheWindowOverTypedContentAsksTheQuestionOfTheForms)
{
    // The entry that the entry edit case opens.
    const qint64 entry = storeEntry(QStringLiteral("Gate 1"));
    // asks tells whether closing the window over typed text must bring up the question.
    const struct {
        const char *form;
        std::function<void()> open;
        bool asks;
    } cases[] = {
        {"save_configuration",
         [&] { openOverSummary([](const DeviceVisit &visit) { return ControlBoardsConfigurationSaveRoute(visit); }); },
         true},
        {"registration", [&] { open({RegisterRoute()}); }, true},
        {"board_password",
         [&] {
             openOverSummary(
                 [](const DeviceVisit &visit) { return ControlBoardsConfigurationSetPasswordRoute(visit); });
         },
         true},
        {"board_entry_edit",
         [&] {
             open({HomeRoute(), ControlBoardsEntriesEditRoute(static_cast<int>(entry))});
             // Waits until the stored name fills the field, so the typing goes in after it.
             ASSERT_TRUE(waitUntil([&] {
                 const auto *edit = screen<ControlBoardsEntriesEditScreen>();
                 return edit && !edit->nameField()->text().isEmpty();
             }));
         },
         true},
        {"sign_in", [&] { open({LoginRoute()}); }, false},
        {"search", [&] { open({ControlBoardsEntriesListRoute()}); }, false},
    };
    // Both languages, each with its bundled table; the question's text is compared in that
    // language.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        Translations::instance().setTable(language, test::bundledTable(language));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.form) + " " + language.toStdString());
            c.open();
            ASSERT_FALSE(HasFatalFailure());
            QLineEdit *typed = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                // Any visible line edit with the keyboard: the form's first field or the search.
                typed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                return typed && typed->isVisible();
            })) << "no field takes the keyboard";
            // The same text is typed into every form's field, whatever that field expects.
            QTest::keyClicks(typed, QStringLiteral("North gate"));
            const QString text = typed->text();
            QWidget *window = router->view();
            // Puts the app's close guard on the window, for this router, after the typing.
            new WindowCloseGuard(window, router.get(), nullptr);

            // Forms that do not ask must close at once: QWidget::close returns true and no dialog
            // shows.
            if (!c.asks) {
                EXPECT_TRUE(window->close()) << "asked";
                EXPECT_EQ(dialog<ConfirmDialog>(), nullptr);
                router.reset();
                continue;
            }
            // For forms that ask, the first close is refused while the question shows.
            EXPECT_FALSE(window->close()) << "closed without a question";
            // Without a question the rest of the case has nothing to answer, so it closes the
            // router and goes on.
            if (!waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; })) {
                ADD_FAILURE() << "no question";
                router.reset();
                continue;
            }
            EXPECT_EQ(dialog<ConfirmDialog>()->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
                      kelvora::tr(QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes")));
            pictures(QStringLiteral("close_unsaved_%1_%2").arg(QString::fromLatin1(c.form), language));
            // Cancel must keep the window shown and the typed text.
            QTest::mouseClick(dialog<ConfirmDialog>()->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() == nullptr; }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(typed->text(), text);

            // Closing again must ask again; Confirm then hides the window.
            EXPECT_FALSE(window->close());
            ASSERT_TRUE(waitUntil([this] { return dialog<ConfirmDialog>() != nullptr; }));
            QTest::mouseClick(dialog<ConfirmDialog>()->confirmButton(), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([window] { return !window->isVisible(); }));
            router.reset();
        }
    }
}

} // namespace
} // namespace kelvora
