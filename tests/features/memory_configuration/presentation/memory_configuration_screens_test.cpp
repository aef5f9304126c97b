/*
 * Drives the memory configuration screens through the application's router against a simulated
 * Bluetooth board that carries a receiver memory, a second board reached through the cloud
 * double's relay, a real database and the English texts. The fixture's SetUp wires all of these,
 * and TearDown takes them apart in reverse. Each test signs in, may attach a
 * SimulatedReceiverMemory to the Bluetooth board or store memories, and then calls open(), which
 * puts the operation choice alone on the stack. From there, createMemory and learn walk the
 * information and learning screens. Assertions read the orchestrator bloc and the document owned
 * by the flow of the operation choice screen, which stays at the bottom of the stack for the whole
 * test.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/routing/route_screens.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/ble_client.h"
#include "core/platform/screen_wake_lock.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/storage/secure_storage_service.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_info_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_add_screen.h"
#include "features/memory_configuration/presentation/widgets/found_remotes_counter.h"
#include "features/memory_configuration/presentation/widgets/found_remotes_list.h"
#include "features/memory_configuration/presentation/widgets/operation_choice_card.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "features/memory_configuration/utils/remote_radio_frame.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/english_texts.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/memory_services_support.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/seeded_user.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;

// Device id handed to the operation choice on the internet path; SetUp attaches relayBoard to the
// cloud relay under this same name, so internet flows talk to relayBoard instead of the Bluetooth
// board.
const QString kGateway = QStringLiteral("GW-7");
// Status payloads given to SimulatedReceiverMemory together with size 30; the two differ only in
// their last byte, and the import tests use kStatus30Locked.
const QByteArray kStatus30(QByteArray("\x01\x00\x00", 3));
const QByteArray kStatus30Locked(QByteArray("\x01\x00\x01", 3));

// Bytes one remote press puts on the air, fed to memory->press; key defaults to 4, so every press
// in these tests differs only by its code.
QByteArray frame(quint32 code, int key = 4)
{
    return RemoteRadioFrame{code, key, 1}.toBytes();
}

// Keeps list order, so comparisons also check order: remotes with codes 2097153 then 1048577 give
// {"2097153", "1048577"}, and an empty list gives an empty QStringList.
QStringList codesOf(const QList<Remote> &remotes)
{
    QStringList codes;
    for (const Remote &r : remotes)
        codes.append(r.code);
    return codes;
}

// The first memory screens behind the application's own route bindings, over
// a simulated board with a receiver memory (and the relay to a second board
// behind a gateway), a real database, the cloud double and the English texts.
class MemoryConfigurationScreensTest : public test::KelvoraTest {
protected:
    // Order matters here: the cloud double is started and installed before the services are
    // registered, so they reach it, and each test gets its own database file under tempPath. An
    // ASSERT failing inside SetUp stops the test before its body runs.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        test::registerMemoryConfigurationServices(tempPath(QStringLiteral("screens.sqlite")));
        ble = std::make_unique<test::SimulatedBluetooth>();
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        // Internet-path flows addressed to kGateway reach relayBoard through this attachment.
        cloud.relay().attach(kGateway, relayBoard);
        wakeLock = std::make_shared<test::FakeScreenWakeLock>();
        // Installs a process-wide instance; TearDown puts nullptr back so no later test sees this
        // fake.
        ScreenWakeLock::setInstance(wakeLock);

        // Tests compare literal English strings such as "Name is required." and "Press the
        // remote...", so the texts are switched here and restored in TearDown.
        englishTexts.use();
    }

    void TearDown() override
    {
        // The router goes first, so the screens and flows that use the boards are destroyed before
        // the boards are waited on and released below.
        router.reset();
        // Waits until both boards are neither busy nor connected, so no operation started by a
        // screen is still running when memory and ble are reset. EXPECT rather than ASSERT lets
        // the rest of the cleanup run even if a board never settles.
        for (test::SimulatedBoard *board : {ble->board.get(), relayBoard.get()})
            EXPECT_TRUE(waitUntil([board] { return !board->isBusy() && !board->isConnected(); }));
        englishTexts.restore();
        ScreenWakeLock::setInstance(nullptr);
        // memory holds a reference to *ble->board, given when it was constructed, so it must be
        // reset before ble.
        memory.reset();
        ble.reset();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Overlays changes on the fixture user (for example {"role", "technician"}), seeds that user
    // in the cloud double, and records its email as current. With withMemoryType false, no memory
    // type is pulled, so the info screen's set-up of a new memory and storeMemory's
    // findOneBySize(30) have no size-30 type to find.
    void signIn(const QJsonObject &changes = {}, bool withMemoryType = true)
    {
        const QJsonObject user = test::changed(test::jsonObject(test::kUserJson), changes);
        test::seedCurrentUser(cloud, user, false);
        if (withMemoryType)
            runTask(serviceLocator().get<MemoryTypeService>().pullOne(
                MemoryTypeApiDTO::fromJson(test::jsonObject(test::kMemoryTypeJson))));
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(user.value("email").toString()));
    }

    // Opens the flow as the board summary does.
    void open(ConnectionType path = ConnectionType::bluetooth, bool isConnected = true, QSize size = {390, 696})
    {
        // The summary route is mapped to a plain QLabel named remotesSummaryStandIn, so tests
        // check only that the route was reached.
        AppRouter::Options options = test::routerOptions();
        options.screens = boundScreens();
        // The remotes summary comes with its own screens; a stand-in shows that it was reached.
        options.screens.insert(MemoryConfigurationRemotesSummaryRoute::name, [](const PageRouteInfo &) {
            auto *screen = new QLabel(QStringLiteral("summary"));
            screen->setObjectName(QStringLiteral("remotesSummaryStandIn"));
            return screen;
        });
        // With animation off, pushes and pops finish without waiting on transitions; settledOn
        // still waits for isIdle.
        options.animated = false;
        ASSERT_TRUE(test::showRouter(router, options, size));
        // Bluetooth opens the flow on the simulated board's id, internet on kGateway, which
        // selects which board the flow uses.
        const QString device = path == ConnectionType::bluetooth ? ble->deviceId() : kGateway;
        // replaceAll drops whatever was stacked, so the case loop in the first test starts every
        // case with only the operation choice.
        router->replaceAll({MemoryConfigurationOperationChoiceRoute(device, path, isConnected)});
        ASSERT_TRUE(settledOn({MemoryConfigurationOperationChoiceRoute::name}));
    }

    // Compares the whole stack, not just its top, so a leftover screen below makes the wait fail.
    bool settledOn(const QStringList &stack) const
    {
        return waitUntil([&] { return router->isIdle() && router->stackRouteNames() == stack; });
    }
    bool settledOnTop(const QString &name) const
    {
        return waitUntil([&] { return router->isIdle() && router->currentRouteName() == name; });
    }
    // qobject_cast yields nullptr when the current screen is of another type, so callers check the
    // result before use.
    template <class Screen> Screen *top() const { return qobject_cast<Screen *>(router->currentScreen()); }
    // Searched among the view's children rather than taken from the top, so it is found while
    // other routes sit above it; bloc() and holder() both depend on this.
    MemoryConfigurationOperationChoiceScreen *choice() const
    {
        return router->view()->findChild<MemoryConfigurationOperationChoiceScreen *>();
    }
    MemoryConfigurationOrchestratorBloc *bloc() const { return choice()->flow()->orchestrator(); }
    // The memory of the flow the operation choice started.
    MemoryConfigurationDocument &holder() const { return *choice()->flow()->document(); }

    // Gathers every CustomToast under the window, including toasts still shown from earlier steps.
    QStringList toastMessages() const
    {
        QStringList messages;
        for (CustomToast *toast : router->view()->window()->findChildren<CustomToast *>())
            messages.append(toast->message());
        return messages;
    }
    // Waits for the window to settle before grabbing it, then writes <name>.png under
    // screenshotDir.
    void picture(const QString &name) const
    {
        ASSERT_TRUE(test::settleForPicture(router->view()->window()));
        ASSERT_TRUE(test::savePicture(router->view()->window()->grab(),
                                      screenshotDir() + u'/' + name + QStringLiteral(".png")));
    }

    // Choose create, name the memory and go on to learning.
    MemoryConfigurationRemotesAddScreen *createMemory(const QString &name = QStringLiteral("Gate"))
    {
        choice()->create();
        EXPECT_TRUE(settledOnTop(MemoryConfigurationInfoRoute::name));
        auto *info = top<MemoryConfigurationInfoScreen>();
        QTest::keyClicks(info->nameField()->lineEdit(), name);
        info->nextButton()->click();
        EXPECT_TRUE(settledOnTop(MemoryConfigurationRemotesAddRoute::name));
        return top<MemoryConfigurationRemotesAddScreen>();
    }

    // Learns the remotes by pressing them near the board.
    void learn(MemoryConfigurationRemotesAddScreen *screen, const QList<quint32> &codes)
    {
        screen->addButton()->click();
        ASSERT_TRUE(waitUntil([&] { return bloc()->state().addRemoteStatus == AddRemoteStatus::inProgress; }));
        // Pressed again until heard, as a user would: the status can turn to
        // in progress just before the board's notifications are switched on.
        for (quint32 code : codes) {
            // Found remotes carry decimal string codes, so 555 is looked up as "555".
            const QString text = QString::number(code);
            QElapsedTimer sincePress;
            // Each unheard press is repeated after 500 ms, and the whole wait is bounded by 15
            // seconds per code.
            memory->press(frame(code));
            sincePress.start();
            ASSERT_TRUE(waitUntil(
                [&] {
                    if (codesOf(bloc()->state().foundRemotes).contains(text))
                        return true;
                    if (sincePress.elapsed() > 500) {
                        memory->press(frame(code));
                        sincePress.restart();
                    }
                    return false;
                },
                std::chrono::seconds(15)));
        }
        // Waits for the status to drop back to initial, so callers see learning fully stopped and
        // the next button settled.
        screen->stopButton()->click();
        ASSERT_TRUE(waitUntil([&] { return bloc()->state().addRemoteStatus == AddRemoteStatus::initial; }));
    }

    // Writes a memory straight through MemoryService with a fixed address, the size-30 memory type
    // and the signed-in user, so it needs signIn with a memory type first. Each code becomes a
    // remote named "R <code>" with one button at order 1, channel 1; an empty list stores a memory
    // with no remotes. Returns the created id.
    qint64 storeMemory(const QString &name, const QList<QString> &remoteCodes)
    {
        Memory m;
        m.name = name;
        m.address = QStringLiteral("Via Roma 1");
        m.memoryType = runTask(serviceLocator().get<MemoryTypeService>().findOneBySize(30));
        m.user = runTask(serviceLocator().get<UserService>().findMe());
        QList<Remote> remotes;
        for (const QString &code : remoteCodes) {
            Remote r;
            r.code = code;
            r.name = QStringLiteral("R ") + code;
            RemoteButton button;
            button.order = 1;
            button.channel = 1;
            r.remoteButtons = QList<RemoteButton>{button};
            remotes.append(r);
        }
        m.remotes = remotes;
        return runTask(serviceLocator().get<MemoryService>().create(m));
    }

    // Fields shared across one test; memory stays null unless the test creates it, as the internet
    // tests do not.
    test::CloudDouble cloud;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::unique_ptr<test::SimulatedReceiverMemory> memory;
    std::shared_ptr<test::FakeScreenWakeLock> wakeLock;
    std::unique_ptr<AppRouter> router;
    test::EnglishTexts englishTexts;
};

// Four cases on one fixture; open() resets the stack on each pass. The stored memory "Stored"
// gives the edit case one item to pick, and only a connected Bluetooth create gets an import
// button.
TEST_F(MemoryConfigurationScreensTest, TheChoicesFollowThePathAndTheImportButtonFollowsTheChoiceAndTheBoard)
{
    signIn();
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // what labels failures through SCOPED_TRACE; hasCreate and importButton are the expected
    // presence of the create card and of the import button on the learning screen.
    const struct {
        const char *what;
        ConnectionType path;
        bool isConnected;
        bool create;
        bool hasCreate;
        bool importButton;
    } cases[] = {
        {"bluetooth, memory attached, create", ConnectionType::bluetooth, true, true, true, true},
        {"bluetooth, no memory attached, create", ConnectionType::bluetooth, false, true, true, false},
        {"bluetooth, edit", ConnectionType::bluetooth, true, false, true, false},
        {"internet", ConnectionType::internet, true, false, false, false},
    };
    storeMemory(QStringLiteral("Stored"), {QStringLiteral("77")});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.path, c.isConnected);
        EXPECT_EQ(choice()->createCard() != nullptr, c.hasCreate);
        EXPECT_NE(choice()->editCard(), nullptr);
        // Over the internet only the edit card exists, so this case stops after checking the
        // cards.
        if (c.path == ConnectionType::internet) {
            picture(QStringLiteral("memory_operation_choice_internet"));
            continue;
        }
        MemoryConfigurationRemotesAddScreen *add = nullptr;
        if (c.create) {
            add = createMemory();
        } else {
            choice()->edit();
            ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
            auto *list = top<MemoryConfigurationListScreen>();
            // Waits for the single stored memory before selecting it.
            ASSERT_TRUE(waitUntil([&] { return list->controller()->itemCount() == 1; }));
            list->select(list->controller()->item(0));
            ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesAddRoute::name));
            add = top<MemoryConfigurationRemotesAddScreen>();
        }
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->importButton() != nullptr, c.importButton);
    }
}

// An empty name keeps the user on the info screen with an error and no memory in the document,
// while an empty address becomes nullopt on the created memory.
TEST_F(MemoryConfigurationScreensTest, TheInformationScreenRefusesAnEmptyNameAndAcceptsAnEmptyAddress)
{
    signIn();
    open();
    picture(QStringLiteral("memory_operation_choice"));
    choice()->create();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationInfoRoute::name));
    auto *info = top<MemoryConfigurationInfoScreen>();
    info->nextButton()->click();
    ASSERT_TRUE(waitUntil([&] { return info->nameField()->errorText().has_value(); }));
    EXPECT_EQ(router->currentRouteName(), MemoryConfigurationInfoRoute::name);
    // On failure the streamed text shows the actual error, or "none".
    EXPECT_EQ(info->nameField()->errorText(), std::optional<QString>("Name is required."))
        << info->nameField()->errorText().value_or("none").toStdString();
    EXPECT_FALSE(holder().memory().has_value());
    picture(QStringLiteral("memory_info_required"));

    QTest::keyClicks(info->nameField()->lineEdit(), QStringLiteral("Condominium"));
    // Two presses while the holder is set up still open one learning screen.
    info->nextButton()->click();
    // A click followed at once by a direct next() is the double submit; the holdsFor below checks
    // for 50 ms that only one learning route was pushed.
    info->next();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesAddRoute::name));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] {
        return router->stackRouteNames().count(MemoryConfigurationRemotesAddRoute::name) == 1;
    }));
    ASSERT_TRUE(holder().memory().has_value());
    EXPECT_EQ(holder().memory()->name, "Condominium");
    EXPECT_EQ(holder().memory()->address, std::nullopt);
    // Size 30 comes from the memory type pulled in signIn.
    EXPECT_EQ(holder().memory()->memoryType.size, 30);
}

// With no memory type pulled, set-up of the new memory fails: a toast appears, the route stays on
// info, and the next button is usable again.
TEST_F(MemoryConfigurationScreensTest, AFailedSetUpOfTheNewMemoryShowsTheErrorAndStays)
{
    signIn({}, false); // no memory type of size 30 before the first synchronisation
    open();
    choice()->create();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationInfoRoute::name));
    auto *info = top<MemoryConfigurationInfoScreen>();
    QTest::keyClicks(info->nameField()->lineEdit(), QStringLiteral("Gate"));
    info->nextButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !toastMessages().isEmpty(); }));
    EXPECT_EQ(router->currentRouteName(), MemoryConfigurationInfoRoute::name);
    EXPECT_FALSE(info->isSubmitting());
    EXPECT_TRUE(info->nextButton()->isEnabled());
}

// Covers the learning screen's button states: next is disabled while the memory has no remote and
// while learning runs, and import is disabled during learning. Back and Escape are both ignored
// while learning, and a back after stopping empties the found remotes.
TEST_F(MemoryConfigurationScreensTest, LearningEnablesNextOnlyWhenIdleWithARemoteAndBackIsIgnoredMeanwhile)
{
    signIn();
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    open();
    auto *add = createMemory();
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->nextButton()->isEnabled()) << "a new memory needs a remote";
    picture(QStringLiteral("memory_remotes_add_empty"));

    add->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().addRemoteStatus == AddRemoteStatus::inProgress; }));
    EXPECT_TRUE(add->addButton()->isHidden());
    EXPECT_FALSE(add->stopButton()->isHidden());
    EXPECT_FALSE(add->importButton()->isEnabled()) << "no import while learning";
    // A press before the board's notifications are on is never heard.
    ASSERT_TRUE(waitUntil([&] { return ble->board->isNotifying(BluetoothCharacteristicType::rcTransmission); }));
    // Pressed only after notifications are on, so both presses count and the counter reaches
    // exactly 2.
    memory->press(frame(1048577));
    memory->press(frame(2097153));
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().foundRemotes.size() == 2; }));
    EXPECT_EQ(add->counter()->count(), "2");
    // The found list shows the latest press first: 2097153 was pressed second and is listed first.
    EXPECT_EQ(codesOf(add->foundList()->view()->remoteModel()->remotes()), QStringList({"2097153", "1048577"}));
    EXPECT_FALSE(add->nextButton()->isEnabled()) << "not while learning";
    picture(QStringLiteral("memory_remotes_add_learning"));
    // Both the app bar back and Escape are tried, then holdsFor checks for 50 ms that the learning
    // screen is still current.
    add->appBar()->backButton()->click();
    QTest::keyClick(add, Qt::Key_Escape);
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return router->currentScreen() == add; }))
        << "back is ignored while learning";

    add->stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return add->nextButton()->isEnabled(); }));
    EXPECT_TRUE(add->importButton()->isEnabled());

    // Back empties the found remotes; a fresh create after it shows none.
    add->appBar()->backButton()->click();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationInfoRoute::name));
    EXPECT_TRUE(bloc()->state().foundRemotes.isEmpty());
}

// popUntilRouteWithName skips the learning screen's back, so the bloc keeps its found remotes
// (asserted non-empty). The next create must still show counter "0", no rows, the new name and a
// disabled next.
TEST_F(MemoryConfigurationScreensTest, AFreshCreateAfterAnAbandonedPassShowsNoOldRemotes)
{
    signIn();
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    open();
    learn(createMemory(QStringLiteral("First")), {555});
    // Abandoned: the user goes back to the choice without leaving learning by its back.
    router->popUntilRouteWithName(MemoryConfigurationOperationChoiceRoute::name);
    ASSERT_TRUE(settledOn({MemoryConfigurationOperationChoiceRoute::name}));
    EXPECT_FALSE(bloc()->state().foundRemotes.isEmpty());

    auto *add = createMemory(QStringLiteral("Second"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->counter()->count(), "0");
    EXPECT_EQ(add->foundList()->view()->remoteModel()->rowCount(), 0);
    EXPECT_EQ(holder().memory()->name, "Second");
    EXPECT_FALSE(add->nextButton()->isEnabled());
}

// A technician on a memory with the locked status and a six-character board password, padded with
// two zero bytes to eight, gets a PIN sheet on import. Slots 2 and 5 hold records with codes 321
// and 654, which come back in slot order.
TEST_F(MemoryConfigurationScreensTest, ImportOfALockedMemoryAsksForItsPinAndShowsTheProgress)
{
    signIn({{"role", "technician"}});
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30Locked);
    memory->content().password = QByteArray("Ab12cd\0\0", 8);
    memory->setSlot(2, MemorySlotRecord{2, 321, 4, 1, 7}.toBytes());
    memory->setSlot(5, MemorySlotRecord{5, 654, 4, 1, 7}.toBytes());
    open();
    auto *add = createMemory();
    ASSERT_NE(add->importButton(), nullptr);
    // Counts the sheet only while visible, so a hidden sheet left from the first attempt reads as
    // absent.
    const auto sheet = [this] {
        auto *found = router->view()->findChild<PasswordBottomSheet *>(QStringLiteral("passwordBottomSheet"));
        return found && found->isVisible() ? found : nullptr;
    };

    // Closed without the PIN: the import fails with its toast and can be tried again.
    add->importButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(add->importButton()->isLoading());
    picture(QStringLiteral("memory_remotes_add_pin"));
    // Escape closes the sheet without a PIN, and the import fails with the translated
    // password_verification_failed toast.
    QTest::keyClick(router->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        return toastMessages().contains(
            Translations::instance().translate(QStringLiteral("failures.password_verification_failed")));
    }));
    ASSERT_TRUE(waitUntil([&] { return !add->isImporting(); }));
    EXPECT_EQ(bloc()->state().importMemoryStatus, ImportMemoryStatus::failure);
    EXPECT_TRUE(add->importButton()->isEnabled());
    EXPECT_FALSE(add->importButton()->isLoading());

    // The right PIN imports, the label counting the slots read.
    QStringList labels;
    // Records the import button's label after each bloc state change, to see the progress text.
    QObject::connect(bloc(), &StateHolderBase::stateChanged, add, [&] { labels.append(add->importButton()->label()); });
    add->importButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    QTest::keyClicks(sheet()->pinField(), QStringLiteral("Ab12cd"));
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().importMemoryStatus == ImportMemoryStatus::success; }));
    EXPECT_EQ(codesOf(bloc()->state().foundRemotes), QStringList({"321", "654"}));
    // Progress reads slots read over the memory size: 1/30 after the first slot and 30/30 at the
    // end, never 0/0. Afterwards the label returns to its idle text.
    EXPECT_TRUE(labels.contains(QStringLiteral("1/30"))) << labels.join(u' ').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("30/30")));
    EXPECT_FALSE(labels.contains(QStringLiteral("0/0")));
    EXPECT_EQ(add->importButton()->label(), QStringLiteral("Import from the board"));
    EXPECT_TRUE(add->nextButton()->isEnabled());
    // Adding and importing are never both possible at once.
    EXPECT_FALSE(add->addButton()->isEnabled() && add->isImporting());
}

// The default user imports from a locked memory with no PIN sheet ever created, and the single
// record in slot 0 yields code 99.
TEST_F(MemoryConfigurationScreensTest, APasswordOfOtherThanSixCharactersImportsWithoutAsking)
{
    // An administrator's password is empty.
    signIn();
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30Locked);
    memory->setSlot(0, MemorySlotRecord{0, 99, 4, 1, 7}.toBytes());
    open();
    auto *add = createMemory();
    add->importButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().importMemoryStatus == ImportMemoryStatus::success; }));
    EXPECT_EQ(router->view()->findChild<PasswordBottomSheet *>(), nullptr);
    EXPECT_EQ(codesOf(bloc()->state().foundRemotes), QStringList({"99"}));
}

// Two stored memories; a remote search overrides the typed "Gat". The press of 4242 replaces the
// search text with the code and narrows the list to Garage, the memory holding that remote. Back
// is ignored during the search, and a double select pushes one learning screen.
TEST_F(MemoryConfigurationScreensTest, TheListSearchesByARemotePressedNearTheBoardAndIgnoresBackMeanwhile)
{
    signIn();
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    storeMemory(QStringLiteral("Garage"), {QStringLiteral("4242")});
    storeMemory(QStringLiteral("Gate"), {QStringLiteral("1000")});
    open();
    choice()->edit();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
    auto *list = top<MemoryConfigurationListScreen>();
    ASSERT_TRUE(waitUntil([&] { return list->controller()->status() == PagingStatus::completed; }));
    EXPECT_EQ(list->controller()->itemCount(), 2);
    picture(QStringLiteral("memory_list"));

    QTest::keyClicks(list->searchField()->lineEdit(), QStringLiteral("Gat"));
    ASSERT_NE(list->remoteSearchButton(), nullptr);
    list->remoteSearchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().findRemoteStatus == FindRemoteStatus::inProgress; }));
    EXPECT_TRUE(list->remoteSearchButton()->isLoading());
    EXPECT_EQ(list->remoteSearchButton()->label(), "Press the remote...");
    list->appBar()->backButton()->click();
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return router->currentScreen() == list; }))
        << "back is ignored while searching";
    picture(QStringLiteral("memory_list_searching"));

    // Presses before notifications are on are never heard, so the press waits for them.
    ASSERT_TRUE(waitUntil([&] { return ble->board->isNotifying(BluetoothCharacteristicType::rcTransmission); }));
    memory->press(frame(4242));
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().findRemoteStatus == FindRemoteStatus::success; }));
    EXPECT_EQ(list->searchText()->text(), "4242") << "the code replaces what was typed";
    ASSERT_TRUE(waitUntil([&] {
        return list->controller()->status() == PagingStatus::completed && list->controller()->itemCount() == 1;
    }));
    EXPECT_EQ(list->controller()->item(0).name, "Garage");

    // A second tap while the memory loads changes nothing: one screen is pushed.
    list->select(list->controller()->item(0));
    list->select(list->controller()->item(0));
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesAddRoute::name));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] {
        return router->stackRouteNames().count(MemoryConfigurationRemotesAddRoute::name) == 1;
    }));
    EXPECT_EQ(holder().memory()->name, "Garage");
    auto *add = top<MemoryConfigurationRemotesAddScreen>();
    // A stored memory already has remotes, so next is enabled at once, and editing offers no
    // import.
    EXPECT_TRUE(add->nextButton()->isEnabled()) << "a stored memory can go on with no new remote";
    EXPECT_EQ(add->importButton(), nullptr);
}

// Over the internet the list has neither the radio search button nor its info label, and picking a
// memory goes straight to the summary route.
TEST_F(MemoryConfigurationScreensTest, OverTheInternetTheListHasNoRadioSearchAndGoesToTheSummary)
{
    signIn();
    storeMemory(QStringLiteral("Gate"), {QStringLiteral("1000")});
    open(ConnectionType::internet);
    choice()->edit();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
    auto *list = top<MemoryConfigurationListScreen>();
    EXPECT_EQ(list->remoteSearchButton(), nullptr);
    EXPECT_EQ(list->findChild<QLabel *>(QStringLiteral("remoteSearchInfo")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->controller()->itemCount() == 1; }));
    list->select(list->controller()->item(0));
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
}

// generation counts list refreshes. Typing "Ga" must not refresh within 200 ms, which needs
// debounceMs above 200; then exactly one refresh yields Garage and Gate. Holding for debounceMs
// plus 100 ms shows no second refresh for the burst. A search of only spaces, submitted with
// Return, lists all three memories.
TEST_F(MemoryConfigurationScreensTest, TypingRefreshesTheListOnceAfterAPauseAndBlanksListEverything)
{
    signIn();
    storeMemory(QStringLiteral("Garage"), {});
    storeMemory(QStringLiteral("Gate"), {});
    storeMemory(QStringLiteral("Shop"), {});
    open(ConnectionType::internet);
    choice()->edit();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
    auto *list = top<MemoryConfigurationListScreen>();
    ASSERT_TRUE(waitUntil([&] { return list->controller()->status() == PagingStatus::completed; }));
    // Taken after the first load completes, so only refreshes caused by typing are counted.
    const quint64 before = list->controller()->generation();
    QTest::keyClicks(list->searchField()->lineEdit(), QStringLiteral("Ga"));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(200), [&] {
        return list->controller()->generation() == before;
    })) << "no refresh before the pause";
    ASSERT_TRUE(waitUntil([&] { return list->controller()->generation() == before + 1; }));
    ASSERT_TRUE(waitUntil([&] { return list->controller()->status() == PagingStatus::completed; }));
    EXPECT_EQ(list->controller()->itemCount(), 2);
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(MemoryConfigurationListScreen::debounceMs + 100), [&] {
        return list->controller()->generation() == before + 1;
    })) << "one refresh for the burst";

    // Clearing is also a text change; only the final state after Return is awaited.
    list->searchField()->lineEdit()->clear();
    QTest::keyClicks(list->searchField()->lineEdit(), QStringLiteral("   "));
    QTest::keyClick(list->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return list->controller()->status() == PagingStatus::completed && list->controller()->itemCount() == 3;
    }));
}

// Find the board, open its memory flow, create a memory, learn three
// remotes and reach the remotes summary.
TEST_F(MemoryConfigurationScreensTest, EndToEndFromDiscoveryToTheRemotesSummary)
{
    // Scans through the application's Bluetooth service, checks that the simulated board is found
    // by id and advertised name, then opens the flow, learns 11, 22 and 33, and reaches the
    // summary.
    signIn();
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    // The scan through the application's Bluetooth service finds the board
    // by its advertised name; its discovery screens come with their own work.
    QList<BleScanResult> found;
    // The board's scanResultsChanged is caught with ble->service as context, keeping the latest
    // result list.
    QObject::connect(ble->board.get(), &BleClient::scanResultsChanged, ble->service.get(),
                     [&found](const QList<BleScanResult> &results) { found = results; });
    runTask(ble->service->startScan());
    ASSERT_TRUE(waitUntil([&] { return !found.isEmpty(); }));
    runTask(ble->service->stopScan());
    EXPECT_EQ(found.first().remoteId, ble->deviceId());
    EXPECT_EQ(found.first().advertisedName, "Lumivane");
    open(ConnectionType::bluetooth, true);
    auto *add = createMemory(QStringLiteral("Condominium"));
    learn(add, {11, 22, 33});
    picture(QStringLiteral("memory_remotes_add_found"));
    add->nextButton()->click();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
    ASSERT_TRUE(holder().memory().has_value());
    // The document keeps learning order, 11, 22, 33, unlike the found list on screen, which shows
    // the latest press first.
    EXPECT_EQ(codesOf(holder().memory()->remotes.value_or(QList<Remote>())), QStringList({"11", "22", "33"}));
    EXPECT_TRUE(holder().remotesAdded());
}

// Pictures of each screen at 780 by 1000, using a long memory name for the list; router->pop
// returns to the operation choice between steps so choice() stays reachable.
TEST_F(MemoryConfigurationScreensTest, ScreensAtTheWideWindow)
{
    signIn();
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    storeMemory(QStringLiteral("Condominium gate of Via Garibaldi"), {QStringLiteral("4242")});
    open(ConnectionType::bluetooth, true, {780, 1000});
    picture(QStringLiteral("memory_operation_choice_wide"));
    choice()->create();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationInfoRoute::name));
    picture(QStringLiteral("memory_info_wide"));
    router->pop();
    choice()->edit();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
    auto *list = top<MemoryConfigurationListScreen>();
    ASSERT_TRUE(waitUntil([&] { return list->controller()->status() == PagingStatus::completed; }));
    picture(QStringLiteral("memory_list_wide"));
    router->pop();
    auto *add = createMemory();
    learn(add, {1048577, 2097153});
    picture(QStringLiteral("memory_remotes_add_wide"));
}

} // namespace
} // namespace kelvora
