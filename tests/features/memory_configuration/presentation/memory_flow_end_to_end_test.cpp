/*
 * Drives the memory configuration flow end to end through the router and the real screens. One
 * simulated board sits behind Bluetooth and another behind a cloud relay gateway. Helpers find the
 * orchestrator bloc through the operation choice screen, learn a remote by pressing it on a
 * simulated receiver, confirm the write summary and open the saved memory's detail from the main
 * menu. Each test compares three things: what the screens showed, what boardRemotes decodes by
 * hand from the receiver's slots, and what MemoryService stored. TearDown destroys the router
 * first, then waits for both boards to go idle, then releases the receiver and the Bluetooth
 * double.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>

#include "core/presentation/screens/remote_button_association_screen.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_menu.h"
#include "core/presentation/widgets/custom_small_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/remote_button_configuration_card.h"
#include "core/utils/async.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"
#include "features/memories/presentation/screens/memories_list_screen.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_info_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_add_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_edit_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_summary_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_setup_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/memory_configuration/presentation/widgets/add_virtual_remotes_dialog.h"
#include "features/memory_configuration/presentation/widgets/operation_choice_card.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"
#include "features/memory_configuration/presentation/widgets/remotes_list.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_radio_frame.h"
#include "support/cloud_relay.h"
#include "support/memory_screens_fixture.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;

// Gateway id under which relayBoard is attached to the cloud relay; internet routes are opened
// with it.
const QString kGateway = QStringLiteral("GW-7");
// Status bytes handed to every simulated receiver together with its slot count of 30.
const QByteArray kStatus30(QByteArray("\x01\x00\x00", 3));

// Code -> channel, read from the slots' bytes by hand so that a codec fault
// on both sides does not cancel out: code at bytes 2-4 (low first), the key
// nibbles of channels 1 to 4 in bytes 5 and 6, high nibble first.
QMap<QString, int> boardRemotes(const test::SimulatedReceiverMemory &memory, int slotCount)
{
    // Code to channel for every slot with a non-zero code; if two slots hold the same code, the
    // later slot wins.
    QMap<QString, int> held;
    for (int i = 0; i < slotCount; ++i) {
        const QByteArray b = memory.slot(i);
        // Little-endian 24-bit code: bytes 0x41, 0x01, 0x00 give 0x41 | 0x01 << 8 = 65 + 256 =
        // 321.
        const quint32 code = quint8(b[2]) | quint32(quint8(b[3])) << 8 | quint32(quint8(b[4])) << 16;
        // A zero code marks an empty slot.
        if (code == 0)
            continue;
        const int nibbles[] = {quint8(b[5]) >> 4, quint8(b[5]) & 0xf, quint8(b[6]) >> 4, quint8(b[6]) & 0xf};
        int channel = 1;
        // Walking from channel 4 down to 1, each non-zero nibble overwrites the result, so the
        // lowest channel with a key wins. For example, nibbles {0, 5, 0, 2} give 4, then 2. All
        // zero nibbles leave channel 1.
        for (int c = 3; c >= 0; --c)
            channel = nibbles[c] ? c + 1 : channel;
        held.insert(QString::number(code), channel);
    }
    return held;
}

// Code -> channel of the first button, as the remote lists show them.
QMap<QString, int> shownRemotes(const QList<Remote> &remotes)
{
    QMap<QString, int> shown;
    for (const Remote &r : remotes)
        shown.insert(r.code, r.remoteButtons && !r.remoteButtons->isEmpty() ? r.remoteButtons->first().channel : 1);
    return shown;
}

// The memory flow walked as a technician walks it, from the operation choice
// the board summary opens to the saved memories browser the main menu opens,
// on the application's own screen bindings: over Bluetooth to a simulated
// board, and over the cloud double's relay to a board behind a gateway.
class MemoryFlowEndToEndTest : public test::MemoryScreensTest {
protected:
    void SetUp() override
    {
        MemoryScreensTest::SetUp();
        // Each test gets a fresh Bluetooth double and a fresh relay board, attached under kGateway
        // before any route opens.
        ble = std::make_unique<test::SimulatedBluetooth>();
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        cloud.relay().attach(kGateway, relayBoard);
    }
    void TearDown() override
    {
        // The router goes first so that no screen or bloc issues further board commands. Then both
        // boards must finish their work before the receiver, built on one of them, and the
        // Bluetooth double that owns the other board are released.
        router.reset();
        for (test::SimulatedBoard *board : {ble->board.get(), relayBoard.get()})
            EXPECT_TRUE(waitUntil([board] { return !board->isBusy(); }));
        receiver.reset();
        ble.reset();
        MemoryScreensTest::TearDown();
    }

    MemoryConfigurationOrchestratorBloc *bloc() const
    {
        // Returns null when no operation choice screen is in the router's view. Helpers that call
        // bloc()-> therefore need that screen still on the stack, under whatever screen is pushed
        // on top.
        auto *choice = router->view()->findChild<MemoryConfigurationOperationChoiceScreen *>();
        return choice ? choice->flow()->orchestrator() : nullptr;
    }
    bool settledOnTop(const QString &name) const
    {
        // Ten seconds covers route transitions that wait on board or service replies.
        return waitUntil([&] { return showing(name); }, 10s);
    }

    static void tap(RemotesList *list, const QString &code)
    {
        // Finds the row by code because the shown order differs from the input order. A missing
        // code clicks nothing, and a duplicated code is clicked at each of its rows.
        for (int row = 0; row < list->shownRemotes().size(); ++row)
            if (list->shownRemotes().at(row).code == code)
                QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(row).center());
    }

    // Learns a remote as a user does: pressed again until the board hears it,
    // since learning can report running just before notifications are on.
    void learn(MemoryConfigurationRemotesAddScreen *add, quint32 code)
    {
        add->addButton()->click();
        // Presses only count once the bloc reports learning in progress.
        ASSERT_TRUE(waitUntil([&] { return bloc()->state().addRemoteStatus == AddRemoteStatus::inProgress; }));
        const QString text = QString::number(code);
        QElapsedTimer sincePress;
        sincePress.start();
        // The same frame is re-sent every 500 ms until the code shows up among the found remotes,
        // for up to 15 s.
        receiver->press(RemoteRadioFrame{code, 4, 1}.toBytes());
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const Remote &r : bloc()->state().foundRemotes)
                    if (r.code == text)
                        return true;
                if (sincePress.elapsed() > 500) {
                    receiver->press(RemoteRadioFrame{code, 4, 1}.toBytes());
                    sincePress.restart();
                }
                return false;
            },
            15s));
        // Learning is stopped, and its status must return to initial before the caller moves on.
        add->stopButton()->click();
        ASSERT_TRUE(waitUntil([&] { return bloc()->state().addRemoteStatus == AddRemoteStatus::initial; }));
    }

    // Write summary: read the status, write, confirm, and back at the choice.
    void writeToBoard()
    {
        ASSERT_TRUE(settledOnTop(MemoryConfigurationSummaryRoute::name));
        auto *summary = screen<MemoryConfigurationSummaryScreen>();
        // The main button is checked and pressed only after the board's type has been fetched
        // successfully.
        ASSERT_TRUE(waitUntil([&] { return bloc()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }, 10s));
        EXPECT_EQ(summary->mainButton()->label(), en("miscellaneous.buttons.write_on_device"));
        QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
        ConfirmDialog *confirm = nullptr;
        // The assignment inside the condition keeps the dialog once it appears, so its confirm
        // button can be clicked.
        ASSERT_TRUE(waitUntil([&] { return (confirm = router->view()->findChild<ConfirmDialog *>()) != nullptr; }));
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // Thirty seconds leaves room for writing every slot before the flow returns to the
        // operation choice.
        ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationOperationChoiceRoute::name); }, 30s));
        EXPECT_TRUE(toastMessages().contains(
            en("features.memory_configuration.presentation.screens.summary.toasts.success.memory_saved")));
    }

    // Opens the saved memories browser from the main menu and the detail of
    // the memory by that name; the figures it shows by their label keys.
    QMap<QString, QString> browseTo(const QString &name)
    {
        QMap<QString, QString> figures;
        // The menu is shown without waiting on it. The next wait needs both the menu in the view
        // and an idle router before a tile is clicked.
        runDetached(CustomMenu::show(router->currentScreen()));
        CustomMenu *menu = nullptr;
        // Each failed step returns the figures gathered so far, which is none. The caller's
        // EXPECTs then see empty values instead of touching a screen that is not there.
        if (!waitUntil([&] { return (menu = router->view()->findChild<CustomMenu *>()) && router->isIdle(); }))
            return figures;
        QTest::mouseClick(menu->findChild<ActionListTile *>(QStringLiteral("menuMemories")), Qt::LeftButton);
        if (!settledOnTop(MemoriesListRoute::name))
            return figures;
        auto *list = screen<MemoriesListScreen>();
        int row = -1;
        // The result of waitUntil is not used; row is checked instead. If several items share the
        // name, the last one wins.
        waitUntil([&] {
            for (int i = 0; i < list->controller().itemCount(); ++i)
                if (list->controller().item(i).name == name)
                    row = i;
            return row >= 0;
        });
        if (row < 0)
            return figures;
        QAbstractItemView *view = list->list()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
        if (!settledOnTop(MemoriesDetailRoute::name))
            return figures;
        auto *detail = screen<MemoriesDetailScreen>();
        if (!waitUntil([&] { return detail->bloc()->state().status == DetailStatus::success; }))
            return figures;
        // Keys are the detail screen's label keys and the values are the text it shows for them.
        for (const char *key :
             {"models.memory.name", "models.memory.address", "models.memory_type.size", "models.memory.virtual_remotes",
              "models.memory.free_space", "models.memory.used_space"})
            figures.insert(QString::fromLatin1(key), detail->fieldValue(QString::fromLatin1(key)));
        return figures;
    }

    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::unique_ptr<test::SimulatedReceiverMemory> receiver;
};

// Create a memory, import the two remotes the receiver holds, learn a third,
// move one to another channel, write it all back and find it in the browser.
TEST_F(MemoryFlowEndToEndTest, OverBluetoothImportLearnWriteAndBrowse)
{
    // A 30-slot receiver on the Bluetooth board, seeded with remotes 321 and 654 in slots 3 and 8.
    // The test later expects 321 on channel 2.
    receiver = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, kStatus30);
    receiver->setSlot(3, MemorySlotRecord{3, 321, 4, 2, 7}.toBytes());
    receiver->setSlot(8, MemorySlotRecord{8, 654, 4, 1, 9}.toBytes());
    open({MemoryConfigurationOperationChoiceRoute(ble->deviceId(), ConnectionType::bluetooth, true)});
    auto *choice = screen<MemoryConfigurationOperationChoiceScreen>();
    ASSERT_TRUE(choice && choice->createCard());
    QTest::mouseClick(choice->createCard()->tile(), Qt::LeftButton);

    ASSERT_TRUE(settledOnTop(MemoryConfigurationInfoRoute::name));
    auto *info = screen<MemoryConfigurationInfoScreen>();
    QTest::keyClicks(info->nameField()->lineEdit(), QStringLiteral("Condominium"));
    QTest::keyClicks(info->addressField()->lineEdit(), QStringLiteral("Via Roma 1"));
    info->nextButton()->click();

    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesAddRoute::name));
    auto *add = screen<MemoryConfigurationRemotesAddScreen>();
    ASSERT_TRUE(add->importButton());
    add->importButton()->click();
    // The import reads the two seeded remotes; learning 777 afterwards brings the found remotes to
    // three.
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().importMemoryStatus == ImportMemoryStatus::success; }, 10s));
    learn(add, 777);
    ASSERT_EQ(bloc()->state().foundRemotes.size(), 3);
    add->nextButton()->click();

    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
    auto *remotes = screen<MemoryConfigurationRemotesSummaryScreen>();
    // QMap keys come back sorted as strings, so this checks which codes are present, not the order
    // on screen.
    EXPECT_EQ(shownRemotes(remotes->list()->shownRemotes()).keys(), (QList<QString>{"321", "654", "777"}));
    EXPECT_EQ(shownRemotes(remotes->list()->shownRemotes()).value("321"), 2) << "imported with its channel";
    tap(remotes->list(), QStringLiteral("777"));
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesEditRoute::name));
    auto *edit = screen<MemoryConfigurationRemotesEditScreen>();
    edit->nameField()->setValue(QStringLiteral("Van"));
    // The first button tile opens the channel association screen, where row 3 picks channel 3. The
    // edit card must show 3 before saving.
    QTest::mouseClick(edit->buttonCard()->list()->tiles().first(), Qt::LeftButton);
    ASSERT_TRUE(settledOnTop(RemoteButtonAssociationRoute::name));
    QTest::mouseClick(screen<RemoteButtonAssociationScreen>()->row(3), Qt::LeftButton);
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesEditRoute::name));
    ASSERT_TRUE(waitUntil([&] { return edit->buttonCard()->channelNumber() == 3; }));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
    // The row follows the edit once the edit screen's result is in.
    ASSERT_TRUE(waitUntil([&] { return shownRemotes(remotes->list()->shownRemotes()).value("777") == 3; }));
    // Captured after the edit lands, so the later comparisons expect 777 on channel 3.
    const QMap<QString, int> shown = shownRemotes(remotes->list()->shownRemotes());
    remotes->nextButton()->click();

    ASSERT_TRUE(settledOnTop(MemoryConfigurationSetupRoute::name));
    auto *setup = screen<MemoryConfigurationSetupScreen>();
    EXPECT_EQ(setup->remotesCount(), 3);
    EXPECT_FALSE(setup->linkButton()->isVisible()) << "a memory not yet stored links nothing";
    setup->nextButton()->click();
    writeToBoard();

    // Decodes the slots independently of the app's codec and compares them with what the summary
    // screen showed.
    EXPECT_EQ(boardRemotes(*receiver, 30), shown) << "the board holds what the screens showed";
    const QMap<QString, QString> figures = browseTo(QStringLiteral("Condominium"));
    EXPECT_EQ(figures.value("models.memory.address"), "Via Roma 1");
    EXPECT_EQ(figures.value("models.memory_type.size"), "30 • M30");
    // Three remotes used out of 30 slots leaves 27 free.
    EXPECT_EQ(figures.value("models.memory.used_space"), "3");
    EXPECT_EQ(figures.value("models.memory.free_space"), "27");
    EXPECT_EQ(figures.value("models.memory.virtual_remotes"), "0");
    snap(QStringLiteral("memory_flow_bluetooth_browser_detail"));
    // Exactly one memory is stored, and its remotes match the screens, channels included.
    const QList<MemorySimple> stored = runTask(serviceLocator().get<MemoryService>().findAll({}));
    ASSERT_EQ(stored.size(), 1);
    const Memory memory = runTask(serviceLocator().get<MemoryService>().findOne(stored.first().id));
    EXPECT_EQ(shownRemotes(memory.remotes.value_or(QList<Remote>())), shown);
}

// Over the internet a stored memory is edited: a remote moves channel, the
// cloud makes a virtual remote, and the memory goes to the board through the
// relay; the browser shows the new figures.
TEST_F(MemoryFlowEndToEndTest, OverTheRelayEditAddAVirtualRemoteWriteAndBrowse)
{
    // This receiver sits on the relay board, so the write has to travel through the gateway.
    receiver = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, kStatus30);
    // Stored with std::nullopt as the second argument, where the Bluetooth test typed an address;
    // the detail later shows "-".
    store(memoryOf(QStringLiteral("Shop door"), std::nullopt,
                   {physical(QStringLiteral("4242"), QStringLiteral("Front")),
                    physical(QStringLiteral("5151"), QStringLiteral("Back"), 1, 2)}));
    // The Bluetooth journal length is taken now, to check afterwards that it did not grow.
    const auto bluetoothOps = ble->board->journal().size();
    open({MemoryConfigurationOperationChoiceRoute(kGateway, ConnectionType::internet, true)});
    auto *choice = screen<MemoryConfigurationOperationChoiceScreen>();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->createCard(), nullptr) << "nothing is learnt over the internet";
    QTest::mouseClick(choice->editCard()->tile(), Qt::LeftButton);

    ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
    auto *list = screen<MemoryConfigurationListScreen>();
    ASSERT_TRUE(waitUntil([&] { return list->controller()->itemCount() == 1; }));
    // Selects the only stored memory. Over the internet this lands directly on the remotes
    // summary.
    list->select(list->controller()->item(0));

    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
    auto *remotes = screen<MemoryConfigurationRemotesSummaryScreen>();
    tap(remotes->list(), QStringLiteral("5151"));
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesEditRoute::name));
    auto *edit = screen<MemoryConfigurationRemotesEditScreen>();
    // Sets channel 4 on the edit screen directly instead of going through the association screen.
    edit->setChannel(4);
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
    remotes->nextButton()->click();

    ASSERT_TRUE(settledOnTop(MemoryConfigurationSetupRoute::name));
    auto *setup = screen<MemoryConfigurationSetupScreen>();
    EXPECT_FALSE(setup->linkButton()->isVisible()) << "no linking over the internet";
    QTest::mouseClick(setup->addButton(), Qt::LeftButton);
    AddVirtualRemotesDialog *dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = router->view()->findChild<AddVirtualRemotesDialog *>()) != nullptr; }));
    dialog->countField()->setValue(QStringLiteral("1"));
    QTest::mouseClick(dialog->insertButton(), Qt::LeftButton);
    // Waits for the cloud to return the virtual remote. The shown map then holds 4242, 5151 and
    // the new virtual one.
    ASSERT_TRUE(waitUntil([&] { return setup->virtualRemotesCount() == 1; }));
    const QMap<QString, int> shown = shownRemotes(setup->list()->shownRemotes());
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.value("5151"), 4);
    setup->nextButton()->click();
    writeToBoard();

    EXPECT_EQ(boardRemotes(*receiver, 30), shown) << "the board behind the gateway holds what the screens showed";
    // More than 30 commands through the gateway covers the 30-slot receiver.
    EXPECT_GT(cloud.relay().gateway(kGateway)->commandCount(), 30) << "every slot went through the relay";
    EXPECT_EQ(ble->board->journal().size(), bluetoothOps) << "nothing went over Bluetooth";
    const QMap<QString, QString> figures = browseTo(QStringLiteral("Shop door"));
    EXPECT_EQ(figures.value("models.memory.address"), "-");
    // Two physical remotes plus one virtual make 3 used, leaving 27 of 30 free.
    EXPECT_EQ(figures.value("models.memory.used_space"), "3");
    EXPECT_EQ(figures.value("models.memory.free_space"), "27");
    EXPECT_EQ(figures.value("models.memory.virtual_remotes"), "1");
    snap(QStringLiteral("memory_flow_relay_browser_detail"));
}

// The device id a route record holds is its own: the record shares one string
// with the caller (as the board summary's record does), and destroying the
// router after a write over the relay releases each reference once.
TEST_F(MemoryFlowEndToEndTest, AfterARelayWriteThroughTheScreensTheRouterGoesCleanly)
{
    receiver = std::make_unique<test::SimulatedReceiverMemory>(*relayBoard, 30, kStatus30);
    store(memoryOf(QStringLiteral("Yard"), std::nullopt, {physical(QStringLiteral("4242"), QStringLiteral("Front"))}));
    // Copying and appending an empty string yields a string equal to kGateway; it is the caller's
    // copy, handed to the route.
    const QString gateway = QString(kGateway).append(QString()); // one string, shared with the records
    open({MemoryConfigurationOperationChoiceRoute(gateway, ConnectionType::internet, true)});
    QTest::mouseClick(screen<MemoryConfigurationOperationChoiceScreen>()->editCard()->tile(), Qt::LeftButton);
    ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
    auto *list = screen<MemoryConfigurationListScreen>();
    ASSERT_TRUE(waitUntil([&] { return list->controller()->itemCount() == 1; }));
    list->select(list->controller()->item(0));
    ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
    screen<MemoryConfigurationRemotesSummaryScreen>()->nextButton()->click();
    ASSERT_TRUE(settledOnTop(MemoryConfigurationSetupRoute::name));
    screen<MemoryConfigurationSetupScreen>()->nextButton()->click();
    writeToBoard();
    // The single stored remote reached the relay board's receiver.
    EXPECT_EQ(boardRemotes(*receiver, 30).keys(), QList<QString>{"4242"});

    // Destroying the router releases the route records while the caller still holds its copy,
    // which must still read as the gateway id afterwards.
    router.reset();
    EXPECT_EQ(gateway, kGateway);
    EXPECT_TRUE(waitUntil([this] { return !relayBoard->isBusy(); }));
}

// Two receivers met on one site: a second memory flow opened above the first
// one's write summary (as a link would) loads its own memory; once its screens
// are closed, the first flow writes its own remotes to its own receiver and
// stores its own memory, and the second memory and receiver stay as they were.
TEST_F(MemoryFlowEndToEndTest, TwoMemoryFlowsOpenAtOnceEachWriteAndStoreOnlyTheirOwnMemory)
{
    // Ids of both stored memories, used to check each one separately after the write.
    const qint64 gateA = store(memoryOf(QStringLiteral("Gate A"), std::nullopt,
                                        {physical(QStringLiteral("100"), QStringLiteral("Front")),
                                         physical(QStringLiteral("200"), QStringLiteral("Back"))}));
    const qint64 gateB = store(
        memoryOf(QStringLiteral("Gate B"), std::nullopt, {physical(QStringLiteral("900"), QStringLiteral("Van"))}));
    // Each case picks which path opens the first flow; the other path opens the second flow on
    // top.
    const struct {
        const char *what;
        ConnectionType first;
    } cases[] = {{"Bluetooth receiver under the relay's", ConnectionType::bluetooth},
                 {"relay receiver under the Bluetooth one", ConnectionType::internet}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no router and with fresh receivers for both boards.
        router.reset();
        test::SimulatedReceiverMemory bluetoothReceiver(*ble->board, 30, kStatus30);
        test::SimulatedReceiverMemory relayReceiver(*relayBoard, 30, kStatus30);
        const bool bluetoothFirst = c.first == ConnectionType::bluetooth;
        const auto choiceOf = [&](ConnectionType path) {
            return path == ConnectionType::bluetooth
                       ? MemoryConfigurationOperationChoiceRoute(ble->deviceId(), ConnectionType::bluetooth, true)
                       : MemoryConfigurationOperationChoiceRoute(kGateway, ConnectionType::internet, true);
        };
        // From the operation choice on top to the remotes of the stored memory by that name.
        const auto editStored = [&](ConnectionType path, const QString &name) {
            auto *choice = screen<MemoryConfigurationOperationChoiceScreen>();
            ASSERT_TRUE(choice);
            QTest::mouseClick(choice->editCard()->tile(), Qt::LeftButton);
            ASSERT_TRUE(settledOnTop(MemoryConfigurationListRoute::name));
            auto *list = screen<MemoryConfigurationListScreen>();
            // Both stored memories must be listed before one is picked by name.
            ASSERT_TRUE(waitUntil([&] { return list->controller()->itemCount() == 2; }));
            for (int i = 0; i < list->controller()->itemCount(); ++i)
                if (list->controller()->item(i).name == name)
                    list->select(list->controller()->item(i));
            if (path == ConnectionType::bluetooth) {
                ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesAddRoute::name));
                auto *add = screen<MemoryConfigurationRemotesAddScreen>();
                ASSERT_TRUE(waitUntil([&] { return add->nextButton()->isEnabled(); }));
                add->nextButton()->click();
            }
            ASSERT_TRUE(settledOnTop(MemoryConfigurationRemotesSummaryRoute::name));
        };

        open({choiceOf(c.first)});
        // Guarded pointers, so the test can see which choice screen has been destroyed.
        const QPointer<QWidget> firstChoice = router->currentScreen();
        editStored(c.first, QStringLiteral("Gate A"));
        screen<MemoryConfigurationRemotesSummaryScreen>()->nextButton()->click();
        ASSERT_TRUE(settledOnTop(MemoryConfigurationSetupRoute::name));
        screen<MemoryConfigurationSetupScreen>()->nextButton()->click();
        ASSERT_TRUE(settledOnTop(MemoryConfigurationSummaryRoute::name));
        // Stack depth at the first flow's write summary; the second flow is popped back down to
        // exactly this depth.
        const qsizetype depth = router->stackRouteNames().size();

        // The other receiver's flow above the write summary, then closed.
        router->push(choiceOf(bluetoothFirst ? ConnectionType::internet : ConnectionType::bluetooth));
        ASSERT_TRUE(settledOnTop(MemoryConfigurationOperationChoiceRoute::name));
        const QPointer<QWidget> secondChoice = router->currentScreen();
        editStored(bluetoothFirst ? ConnectionType::internet : ConnectionType::bluetooth, QStringLiteral("Gate B"));
        while (router->stackRouteNames().size() > depth)
            router->pop();
        ASSERT_TRUE(settledOnTop(MemoryConfigurationSummaryRoute::name));
        // The second flow's choice screen must be gone and the first one still alive, so bloc()
        // finds the first flow's orchestrator.
        ASSERT_TRUE(waitUntil([&] { return !secondChoice && firstChoice; }));

        writeToBoard();
        test::SimulatedReceiverMemory &own = bluetoothFirst ? bluetoothReceiver : relayReceiver;
        test::SimulatedReceiverMemory &other = bluetoothFirst ? relayReceiver : bluetoothReceiver;
        // Gate A's two remotes, both on channel 1, are on the first flow's receiver only.
        EXPECT_EQ(boardRemotes(own, 30), (QMap<QString, int>{{"100", 1}, {"200", 1}}));
        EXPECT_TRUE(boardRemotes(other, 30).isEmpty()) << "the other receiver was never written";
        MemoryService &memories = serviceLocator().get<MemoryService>();
        // Still two memories: the write updated Gate A and did not add a memory.
        EXPECT_EQ(runTask(memories.findAll({})).size(), 2) << "no memory stored as a new one";
        EXPECT_EQ(shownRemotes(runTask(memories.findOne(gateA)).remotes.value_or(QList<Remote>())).keys(),
                  (QList<QString>{"100", "200"}));
        EXPECT_EQ(shownRemotes(runTask(memories.findOne(gateB)).remotes.value_or(QList<Remote>())).keys(),
                  QList<QString>{"900"});
        // The router is destroyed and both boards drained before this iteration's receivers go out
        // of scope.
        router.reset();
        for (test::SimulatedBoard *board : {ble->board.get(), relayBoard.get()})
            ASSERT_TRUE(waitUntil([board] { return !board->isBusy(); }));
    }
}

} // namespace
} // namespace kelvora
