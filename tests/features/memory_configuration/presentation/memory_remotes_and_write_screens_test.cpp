/*
 * Drives the later screens of the memory configuration flow with Qt test clicks and key presses,
 * then checks what they show, what the held memory document becomes, what the simulated receiver
 * memory holds and what the database stores. Each test first calls hold to stage a memory document
 * and a receiver with a chosen slot count and attach status. It then calls openFlow to open the
 * operation choice screen, copy the staged memory into its flow's document and push the screen
 * under test above it. From then on, holder, bloc and visit reach the open flow's document,
 * orchestrator and device visit through the operation choice screen. So hold must come after SetUp
 * and before openFlow.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include "app/routing/memory_screens.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_alert.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/custom_small_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/remote_button_configuration_card.h"
#include "core/utils/error_utils.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_edit_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_link_virtual_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_summary_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_setup_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/memory_configuration/presentation/widgets/add_virtual_remotes_dialog.h"
#include "features/memory_configuration/presentation/widgets/memory_type_selector.h"
#include "features/memory_configuration/presentation/widgets/remote_card.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"
#include "features/memory_configuration/presentation/widgets/remotes_list.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "support/fake_connectivity_source.h"
#include "support/memory_screens_fixture.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;

// Status bytes that hold gives the simulated receiver when it is attached with any slot count
// other than 120; this file passes them on unread.
const QByteArray kStatus30(QByteArray("\x01\x00\x00", 3));

// Keeps list order and duplicates, so tests can compare order as well as content; an empty list
// gives an empty QStringList.
QStringList codesOf(const QList<Remote> &remotes)
{
    QStringList codes;
    for (const Remote &r : remotes)
        codes.append(r.code);
    return codes;
}

// The memory flow's later screens over the flow's real orchestrator, a
// simulated board with its receiver memory, the cloud double and a real
// database; the operation choice under them is a stand-in.
class MemoryRemotesAndWriteScreensTest : public test::MemoryScreensTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the router, service locator and screen overrides exist
        // before the Bluetooth simulation and the screen bindings are made.
        MemoryScreensTest::SetUp();
        // Each test gets a fresh simulated Bluetooth; hold builds the receiver memory on its
        // board, so hold only works after this line.
        ble = std::make_unique<test::SimulatedBluetooth>();
        MemoryConfigurationTimings timings;
        // Acknowledgement timeouts of 300 ms keep refused or unanswered link and slot writes from
        // stalling a test for long.
        timings.linkAckTimeout = 300ms;
        timings.slotAckTimeout = 300ms;
        // The services factory is a lambda, so it reads the connectivity member when a flow is
        // built, not here; a test can set connectivity after SetUp and before openFlow, as the
        // offline test does.
        bindMemoryScreens(
            screenOverrides,
            [this] {
                MemoryConfigurationFlow::Services services = registeredMemoryFlowServices();
                // Overwrites the registered source with the test's own, which stays null unless a
                // test sets one.
                services.connectivity = connectivity;
                return services;
            },
            timings);
    }
    void TearDown() override
    {
        // The router is reset first, so no screen or flow still refers to the receiver or board
        // when those go; the receiver goes before ble because it was built on ble's board.
        router.reset();
        receiver.reset();
        ble.reset();
        MemoryScreensTest::TearDown();
    }

    MemoryConfigurationOperationChoiceScreen *choice() const
    {
        // Null when no router exists, for example after hold has reset it and before openFlow;
        // otherwise the first operation choice screen found under the router's view.
        return router ? router->view()->findChild<MemoryConfigurationOperationChoiceScreen *>() : nullptr;
    }
    // The memory of the open flow; before one opens, the memory its flow will start with.
    MemoryConfigurationDocument &holder() const { return choice() ? *choice()->flow()->document() : *staged; }
    // Dereferences choice() without a null check, so it is only for use while a flow is open.
    const DeviceVisit &visit() const { return choice()->flow()->visit(); }

    // Holds a memory with these remotes; the board's receiver memory has `slots` places.
    void hold(QList<Remote> remotes, int size = 30, bool attached = true, int slotCount = 30)
    {
        // Dropping the router closes any open flow, so holder() falls back to the new staged
        // document until openFlow runs.
        router.reset();
        // A new document on each call keeps edits and found remotes from one flow out of the next.
        staged = test::newMemoryDocument();
        staged->open(memoryOf(QStringLiteral("Gate north"), QStringLiteral("Via Roma 1"), std::move(remotes), size));
        // The status follows the arguments: one value when not attached, another when attached
        // with 120 slots, and kStatus30 otherwise. For example, hold(remotes, 120, true, 30)
        // builds a 30-slot receiver with kStatus30 while the memory itself says 120.
        const QByteArray status = !attached          ? QByteArray(3, '\0')
                                  : slotCount == 120 ? QByteArray("\x02\x00\x00", 3)
                                                     : kStatus30;
        // Replacing the receiver destroys the previous one; the board stays the same for the whole
        // test.
        receiver = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, slotCount, status);
        // Saved for openFlow, which starts the operation choice with this device, path and attach
        // flag; tests on the internet path overwrite it after hold.
        start = {ble->deviceId(), ConnectionType::bluetooth, attached};
    }

    // The flow's screen above the operation choice that started the flow,
    // whose memory is the one held.
    void openFlow(const std::function<PageRouteInfo(const DeviceVisit &)> &top, QSize size = {390, 696})
    {
        // The operation choice opens first with the start values and creates the flow whose
        // document the staged memory is copied into.
        open({MemoryConfigurationOperationChoiceRoute(start.device, start.path, start.attached)}, size);
        MemoryConfigurationDocument &document = *choice()->flow()->document();
        // Only a staged memory is copied; staged is dereferenced, so hold must have run before
        // this.
        if (staged->memory())
            document.open(*staged->memory());
        // Merging the document's own remotes as found gives the new document the remotes-added
        // state the staged one had, which decides whether the setup screen offers linking.
        if (staged->remotesAdded())
            document.mergeFound(document.remotes());
        // The pushed route is built from the flow's visit, so top can only run once the flow
        // exists.
        router->push(top(visit()));
        // Two routes mean the operation choice plus the pushed screen. On timeout the assertion
        // returns only from this helper: the caller goes on, but the test is already marked
        // failed.
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->stackRouteNames().size() == 2; }));
    }
    MemoryConfigurationOrchestratorBloc *bloc() const
    {
        // Like visit, it dereferences the operation choice screen unchecked, so it needs an open
        // flow.
        return router->view()->findChild<MemoryConfigurationOperationChoiceScreen *>()->flow()->orchestrator();
    }

    // Null whenever no confirm dialog is under the view, which answer uses to wait for it to open
    // and close.
    ConfirmDialog *dialog() const { return router->view()->findChild<ConfirmDialog *>(); }
    void answer(bool confirm)
    {
        // Waits for the dialog first, because it may appear only after a posted event.
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
        // Both branches are cast to QWidget so the conditional has a single type for mouseClick.
        QTest::mouseClick(confirm ? static_cast<QWidget *>(dialog()->confirmButton())
                                  : static_cast<QWidget *>(dialog()->cancelButton()),
                          Qt::LeftButton);
        // Returns only once the dialog is gone, so the next step sees the result of the answer; a
        // timeout fails the test.
        ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    }

    static void tickAll(RemotesList *list, const QStringList &codes)
    {
        // Clicks the centre of every row whose code is listed, so one code held by two rows ticks
        // both. Tests call it after entering selection mode, where a click ticks the row instead
        // of opening it.
        for (int row = 0; row < list->shownRemotes().size(); ++row)
            if (codes.contains(list->shownRemotes().at(row).code))
                QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(row).center());
    }

    template <class Route> static std::function<PageRouteInfo(const DeviceVisit &)> routeOf()
    {
        // Wraps a route type whose constructor takes only the visit into the factory openFlow
        // expects.
        return [](const DeviceVisit &visit) { return Route(visit); };
    }

    // The held memory's codes in order; an absent remotes list reads as empty. memory() is
    // dereferenced, so a memory must be held.
    QStringList heldCodes() const { return codesOf(holder().memory()->remotes.value_or(QList<Remote>())); }

    // Counts how many of the first 30 receiver slots MemorySlotRecord does not read as empty;
    // slots past 30 on a 120-slot receiver are never counted.
    int writtenSlots() const
    {
        int written = 0;
        for (int slot = 0; slot < 30; ++slot)
            written += MemorySlotRecord::isEmpty(receiver->slot(slot)) ? 0 : 1;
        return written;
    }
    // Through the drop-down's keys, as a user picks, so that it shows the choice.
    static void pickLock(MemoryConfigurationSummaryScreen *summary, int choice)
    {
        QComboBox *combo = summary->lockField()->comboBox();
        // Down raises the index by one and Up lowers it by one, so from any starting index the two
        // loops end on the requested choice.
        while (combo->currentIndex() < choice)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > choice)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    // Counts every memory the service returns for a default argument, waiting on the task before
    // returning.
    int storedMemories() const { return int(runTask(serviceLocator().get<MemoryService>().findAll({})).size()); }

    // Owns the simulated board that receiver is built on, so it must outlive receiver.
    std::unique_ptr<test::SimulatedBluetooth> ble;
    // Rebuilt by each hold call; tests set its content fields (acknowledgements, password, lock,
    // refused slots) directly.
    std::unique_ptr<test::SimulatedReceiverMemory> receiver;
    // The memory the next flow starts with.
    std::shared_ptr<MemoryConfigurationDocument> staged;
    // How the operation choice under the screens starts the flow.
    struct {
        // Device id given to the operation choice route; hold sets it to the simulated Bluetooth
        // device.
        QString device;
        ConnectionType path = ConnectionType::bluetooth;
        // Given to the route as the attached flag; hold sets it from the same argument that picks
        // the receiver status.
        bool attached = true;
    } start;
    // None: the platform's.
    std::shared_ptr<ConnectivitySource> connectivity;
};

// What a label puts on the screen, as a screen reader reads it off: markup it took as rich
// text is gone from it.
QString shownText(QLabel *label)
{
    // Asks Qt's accessibility layer for the label's name, which is the text as shown and not the
    // raw markup.
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(label);
    // Gives an empty string when Qt has no accessible interface for the label.
    return shown ? shown->text(QAccessible::Name) : QString();
}

// The texts of `root`'s labels that hold `typed`, as they are shown.
QStringList shownTexts(QWidget *root, const QString &typed)
{
    // Matches on each label's raw text, so every label whose text contains the typed value is read
    // as shown; labels without it are skipped.
    QStringList shown;
    const auto labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->text().contains(typed))
            shown.append(shownText(label));
    return shown;
}

// Names, addresses and remote names typed here or coming from the cloud are shown as typed,
// markup and all, never drawn bold or cut at a "<".
TEST_F(MemoryRemotesAndWriteScreensTest, MarkupInANameAnAddressAndARemoteNameShowsAsTyped)
{
    // Each value mixes tags with text, so a label that took it as rich text would show it shorter
    // than typed.
    const QString name = QStringLiteral("<b>Gate</b> north");
    const QString address = QStringLiteral("Via Roma 1 <b>x</b>");
    const QString remoteName = QStringLiteral("<b>Bianchi</b>");
    // Stored first, so the detail screen loads it from the database by id.
    const qint64 id = store(memoryOf(name, address, {physical("11", remoteName)}));
    open({MemoriesDetailRoute(id)}, {1280, 800});
    auto *detail = screen<MemoriesDetailScreen>();
    ASSERT_TRUE(detail);
    // Labels are compared only after the detail bloc reports success and the view settles, since
    // the load fills them.
    ASSERT_TRUE(waitUntil([&] { return detail->bloc()->state().status == DetailStatus::success; }));
    ASSERT_TRUE(test::settleForPicture(router->view()));
    for (const QString &typed : {name, address}) {
        SCOPED_TRACE(typed.toStdString());
        const QStringList shown = shownTexts(detail, typed);
        // If no label held the value, the loop below would pass with nothing checked; so at least
        // one label must hold it.
        EXPECT_FALSE(shown.isEmpty());
        for (const QString &text : shown)
            EXPECT_EQ(text.toStdString(), typed.toStdString());
    }

    // A remote's row in the lists is its card, drawn as the list's delegate draws it.
    RemoteCard card(remoteName);
    // Width 358 with the card's own preferred height; the grab paints the card so its labels are
    // laid out as the list draws them.
    card.resize(358, card.sizeHint().height());
    (void)card.grab();
    // Joined with a bar, so a second label holding the name would make the strings differ: exactly
    // one label must show it, as typed.
    EXPECT_EQ(shownTexts(&card, remoteName).join(u'|').toStdString(), remoteName.toStdString());
}

// 28 physical and 2 virtual remotes in 30 places: the summary lists only the physical ones, warns
// that the memory is full and keeps the virtual ones through a delete.
TEST_F(MemoryRemotesAndWriteScreensTest, RemotesSummaryHidesVirtualsCountsThemAndKeepsThemOnDelete)
{
    // Physical codes 100 to 127 plus the two virtual ones make 30, the memory size hold uses by
    // default.
    QList<Remote> remotes;
    for (int i = 0; i < 28; ++i)
        remotes.append(physical(QString::number(100 + i), QStringLiteral("Remote %1").arg(i)));
    remotes.append({virtualRemote("900"), virtualRemote("901")});
    hold(remotes);
    openFlow(routeOf<MemoryConfigurationRemotesSummaryRoute>());
    auto *summary = screen<MemoryConfigurationRemotesSummaryScreen>();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->list()->shownRemotes().size(), 28);
    EXPECT_TRUE(summary->fullAlert()->isVisible()) << "two virtual remotes fill the memory";
    snap(QStringLiteral("memory_remotes_summary_full"));

    // Delete two physical remotes: the virtual ones stay.
    QTest::mouseClick(summary->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(summary->selectionMode());
    // Ticks the rows with codes 100 and 101 while the list is in selection mode.
    tickAll(summary->list(), {"100", "101"});
    snap(QStringLiteral("memory_remotes_summary_selection"));
    QTest::mouseClick(summary->deleteButton(), Qt::LeftButton);
    // Cancelling the confirm leaves all 30 remotes held.
    answer(false);
    EXPECT_TRUE(summary->selectionMode()) << "cancel keeps the selection mode";
    EXPECT_EQ(heldCodes().size(), 30);
    QTest::mouseClick(summary->deleteButton(), Qt::LeftButton);
    // Confirming removes only the two ticked physical remotes: 30 - 2 = 28 held, with 900 and 901
    // still among them.
    answer(true);
    EXPECT_FALSE(summary->selectionMode());
    EXPECT_EQ(heldCodes().size(), 28);
    EXPECT_TRUE(heldCodes().contains("900") && heldCodes().contains("901"));
    EXPECT_FALSE(heldCodes().contains("100"));
    EXPECT_FALSE(summary->fullAlert()->isVisible());

    // Back refreshes the found remotes with the physical ones.
    summary->back();
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationOperationChoiceRoute::name); }));

    // Without a physical remote: Next and delete disabled, nothing listed.
    hold({virtualRemote("900")});
    // hold has reset the router, so this opens a new flow over a memory whose only remote is
    // virtual, in a wider window.
    openFlow(routeOf<MemoryConfigurationRemotesSummaryRoute>(), {780, 1000});
    summary = screen<MemoryConfigurationRemotesSummaryScreen>();
    EXPECT_FALSE(summary->nextButton()->isEnabled());
    EXPECT_FALSE(summary->deleteButton()->isEnabled());
    EXPECT_TRUE(summary->list()->shownRemotes().isEmpty());
    snap(QStringLiteral("memory_remotes_summary_wide"));
}

// Remotes taken away on the setup screen are gone from the summary below it
// when the user comes back, and so is the "memory full" warning.
TEST_F(MemoryRemotesAndWriteScreensTest, RemotesSummaryBelowShowsWhatTheSetupScreenRemoved)
{
    QList<Remote> remotes;
    // Exactly 30 physical remotes fill a 30-place memory, so the full alert starts out visible.
    for (int i = 0; i < 30; ++i)
        remotes.append(physical(QString::number(100 + i), QStringLiteral("Remote %1").arg(i)));
    hold(remotes);
    openFlow(routeOf<MemoryConfigurationRemotesSummaryRoute>());
    auto *summary = screen<MemoryConfigurationRemotesSummaryScreen>();
    ASSERT_TRUE(summary);
    ASSERT_TRUE(summary->fullAlert()->isVisible());

    // Next pushes setup above the summary, which stays alive below it; the summary pointer still
    // refers to the same screen afterwards.
    QTest::mouseClick(summary->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationSetupRoute::name); }));
    auto *setup = screen<MemoryConfigurationSetupScreen>();
    // Delete enters selection; the confirm button asks, and answering yes removes 100 and 101 from
    // the held memory.
    QTest::mouseClick(setup->deleteButton(), Qt::LeftButton);
    tickAll(setup->list(), {"100", "101"});
    QTest::mouseClick(setup->confirmDeleteButton(), Qt::LeftButton);
    answer(true);
    ASSERT_EQ(heldCodes().size(), 28);

    // Back pops setup; the summary below must then read its list again from the held memory.
    QTest::mouseClick(setup->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationRemotesSummaryRoute::name); }));
    // Both sides are sorted, because only which codes are shown is compared, not their order.
    QStringList shown = codesOf(summary->list()->shownRemotes());
    QStringList held = heldCodes();
    shown.sort();
    held.sort();
    EXPECT_EQ(shown, held);
    EXPECT_FALSE(summary->fullAlert()->isVisible());
    snap(QStringLiteral("memory_remotes_summary_after_setup"));
}

// A stored remote with four buttons: the editor moves the first button to
// another channel, shows the other three as they are, and keeps them in the
// held memory, in the database and in what the receiver is written.
TEST_F(MemoryRemotesAndWriteScreensTest, RemoteEditorMovesOnlyTheFirstButtonAndKeepsTheOthers)
{
    // The first button's order and channel come from physical's last two arguments; the assertions
    // below expect button 1 on channel 1.
    Remote four = physical("100", "Kitchen", 1, 1);
    // Buttons 2 to 4 are appended, each on the channel equal to its order.
    for (int order = 2; order <= 4; ++order) {
        RemoteButton button;
        button.order = order;
        button.channel = order;
        four.remoteButtons->append(button);
    }
    // A nameless remote with an explicitly empty button list, for the editor's default case at the
    // end.
    Remote bare = physical("200", "");
    bare.remoteButtons = QList<RemoteButton>();
    hold({four, bare});
    // The remote is stored and then read back into staged through the cubit, so the held memory is
    // the database's copy; the assertion shows all four buttons survived the trip.
    const qint64 id = store(*holder().memory());
    MemoryListCubit loading(staged, serviceLocator().getShared<MemoryService>());
    runTask(loading.loadMemory(id));
    const Remote stored = holder().memory()->remotes->first();
    ASSERT_EQ(stored.remoteButtons->size(), 4);

    // Formats each button as order:channel in list order; a remote without buttons gives an empty
    // list.
    const auto buttonsOf = [](const Remote &remote) {
        QStringList buttons;
        for (const RemoteButton &button : remote.remoteButtons.value_or(QList<RemoteButton>()))
            buttons.append(QStringLiteral("%1:%2").arg(button.order).arg(button.channel));
        return buttons;
    };
    // Setting channel 3 changes only the first button, from 1:1 to 1:3; the others stay 2:2, 3:3
    // and 4:4.
    const QStringList moved{"1:3", "2:2", "3:3", "4:4"};
    // Each language and window size opens a new flow over the same copy of the stored remote, so
    // every editor starts on channel 1 and the edits are never saved inside the loop.
    for (const QString &language : {QStringLiteral("it"), QStringLiteral("en")}) {
        Translations::instance().setTable(language, bundledTable(language));
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            // The index given with the remote is its place in the held list: 0 for this one and 1
            // for bare below.
            openFlow([&](const DeviceVisit &visit) { return MemoryConfigurationRemotesEditRoute(visit, stored, 0); },
                     size);
            auto *edit = screen<MemoryConfigurationRemotesEditScreen>();
            EXPECT_EQ(edit->buttonCard()->buttonNumber(), 1);
            EXPECT_EQ(edit->buttonCard()->channelNumber(), 1);
            // The code can be seen but not edited.
            EXPECT_TRUE(edit->codeField()->lineEdit()->isReadOnly());
            ASSERT_TRUE(edit->otherButtons());
            const QList<ActionListTile *> others = edit->otherButtons()->tiles();
            ASSERT_EQ(others.size(), 3);
            for (ActionListTile *tile : others) {
                // Read-only: no chevron, and a tap opens nothing.
                EXPECT_EQ(tile->findChild<QWidget *>(QStringLiteral("tileTrailing")), nullptr);
                // Tapping a read-only tile must leave the edit screen on top.
                QTest::mouseClick(tile, Qt::LeftButton);
                EXPECT_TRUE(showing(MemoryConfigurationRemotesEditRoute::name));
            }
            edit->setChannel(3);
            // The edited remote reflects the new channel at once, before any save.
            EXPECT_EQ(buttonsOf(edit->remote()), moved);
            EXPECT_EQ(edit->buttonCard()->channelNumber(), 3);
            snap(QStringLiteral("memory_remote_edit_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()));
            // A short window scrolls; it never squeezes a row over its text.
            for (ActionListTile *tile : others)
                EXPECT_GE(tile->height(), tile->sizeHint().height());
        }
    }

    // After the loops this is the last flow opened, in English at 1280 by 800.
    auto *edit = screen<MemoryConfigurationRemotesEditScreen>();
    // The note on required fields stands under a field it speaks of: the required name.
    ASSERT_TRUE(edit->findChild<QLabel *>(QStringLiteral("formNote")));
    QStringList marked;
    // Collects captions ending in the required marker; the check expects only the name's caption
    // to carry it.
    for (const LabeledField *field : edit->findChildren<LabeledField *>())
        if (field->caption()->text().endsWith(QStringLiteral(" *")))
            marked.append(field->caption()->text());
    EXPECT_EQ(marked, QStringList{en("models.remote.name") + " *"});
    edit->nameField()->setValue(QStringLiteral("Kitchen door"));
    // Save returns to the operation choice and puts the edited remote into the held memory.
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationOperationChoiceRoute::name); }));
    const Remote saved = holder().memory()->remotes->first();
    EXPECT_EQ(saved.name, "Kitchen door");
    EXPECT_EQ(buttonsOf(saved), moved);

    // The save request goes straight to the orchestrator with the held memory, without going
    // through the write summary screen.
    bloc()->add(SaveMemoryConfigurationRequested{*holder().memory(), std::nullopt});
    ASSERT_TRUE(waitUntil(
        [&] { return bloc()->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success; }));
    // The database copy read back by id holds the moved channel and all four buttons.
    EXPECT_EQ(buttonsOf(runTask(serviceLocator().get<MemoryService>().findOne(id)).remotes->first()), moved);
    // The slot as it was written before, the first button's key now on channel 3.
    const MemorySlotRecord written = MemorySlotRecord::fromBytes(receiver->slot(0));
    EXPECT_EQ(written.code, 100u);
    EXPECT_EQ(written.key, 4);
    EXPECT_EQ(written.channel, 3);

    // A remote without buttons shows button 1 on the default channel and no
    // other buttons; an empty name is refused.
    router->push(MemoryConfigurationRemotesEditRoute(visit(), bare, 1));
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationRemotesEditRoute::name); }));
    edit = screen<MemoryConfigurationRemotesEditScreen>();
    // bare was pushed with index 1, its place in the held list; with no buttons the card starts at
    // button 1 on channel 1.
    EXPECT_EQ(edit->buttonCard()->buttonNumber(), 1);
    EXPECT_EQ(edit->buttonCard()->channelNumber(), 1);
    EXPECT_EQ(edit->otherButtons(), nullptr);
    // Saving with an empty name leaves the edit screen open and shows the required error naming
    // the field.
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    EXPECT_EQ(edit->nameField()->errorText(), en("miscellaneous.validations.required", {{"field", "Name"}}));
    EXPECT_TRUE(showing(MemoryConfigurationRemotesEditRoute::name));
    // On a buttonless remote, setting a channel creates button 1 on it, giving 1:2.
    edit->setChannel(2);
    EXPECT_EQ(buttonsOf(edit->remote()), QStringList{"1:2"});
}

// One code in two slots (a remote with two buttons) shows two rows; each is
// edited apart and neither overwrites the other.
TEST_F(MemoryRemotesAndWriteScreensTest, TwoRemotesOfOneCodeAreEditedApart)
{
    // Both remotes share code 100, so rows must be told apart by name rather than by code.
    hold({physical("100", "Top", 1, 1), physical("100", "Bottom", 2, 2)});
    openFlow(routeOf<MemoryConfigurationRemotesSummaryRoute>());
    auto *summary = screen<MemoryConfigurationRemotesSummaryScreen>();
    RemotesList *list = summary->list();
    int bottomRow = -1;
    // Picks the row named Bottom; the click below opens that row's editor.
    for (int row = 0; row < list->shownRemotes().size(); ++row)
        if (list->shownRemotes().at(row).name == QStringLiteral("Bottom"))
            bottomRow = row;
    ASSERT_GE(bottomRow, 0);
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(bottomRow).center());
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationRemotesEditRoute::name); }));
    auto *edit = screen<MemoryConfigurationRemotesEditScreen>();
    EXPECT_EQ(edit->nameField()->text(), "Bottom");
    edit->nameField()->setValue(QStringLiteral("Lower"));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationRemotesSummaryRoute::name); }));
    QStringList names;
    for (const Remote &r : *holder().memory()->remotes)
        names.append(r.name);
    // Only the second remote is renamed: the first keeps Top and the order stays as it was.
    EXPECT_EQ(names, (QStringList{"Top", "Lower"}));
}

TEST_F(MemoryRemotesAndWriteScreensTest, SetupEnablesNextOnlyForRemotesThatFitAndMakesVirtualsInTheCloud)
{
    // Next is enabled only for 1 to size physical remotes: 0 or 31 in 30 places refuse it, while
    // 30 and 3 allow it.
    const struct {
        const char *what;
        int physicals;
        int size;
        bool next;
    } cases[] = {
        {"no remote", 0, 30, false},
        {"overflow", 31, 30, false},
        {"exactly full", 30, 30, true},
        {"fits", 3, 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<Remote> remotes;
        for (int i = 0; i < c.physicals; ++i)
            remotes.append(physical(QString::number(100 + i), QStringLiteral("Remote %1").arg(i)));
        hold(remotes, c.size);
        openFlow(routeOf<MemoryConfigurationSetupRoute>());
        auto *setup = screen<MemoryConfigurationSetupScreen>();
        EXPECT_EQ(setup->nextButton()->isEnabled(), c.next);
        // Adding stays possible only while places are free, so 30 or 31 in 30 places disable it.
        EXPECT_EQ(setup->addButton()->isEnabled(), c.physicals < c.size);
        EXPECT_FALSE(setup->linkButton()->isVisible()) << "a new memory links nothing";
    }

    // A smaller type: negative free places, the warning, and no Next until a larger one.
    QList<Remote> many;
    // 40 physical remotes in a 120-place memory leave 80 free; switching to 30 places gives 30 -
    // 40 = -10.
    for (int i = 0; i < 40; ++i)
        many.append(physical(QString::number(100 + i), QStringLiteral("Remote %1").arg(i)));
    hold(many, 120);
    openFlow(routeOf<MemoryConfigurationSetupRoute>());
    auto *setup = screen<MemoryConfigurationSetupScreen>();
    // The type chips arrive after the screen opens, so the test waits for all three before
    // clicking.
    ASSERT_TRUE(waitUntil([&] { return setup->typeSelector()->chips().size() == 3; }));
    EXPECT_TRUE(setup->nextButton()->isEnabled());
    // Clicking the 30 chip sets the held memory's size straight away, with no confirmation.
    QTest::mouseClick(setup->typeSelector()->findChild<MemoryTypeSelectorChip *>("memoryTypeChip_30"), Qt::LeftButton);
    EXPECT_EQ(holder().memory()->memoryType.size, 30);
    EXPECT_FALSE(setup->nextButton()->isEnabled());
    EXPECT_TRUE(setup->fullIcon()->isVisible());
    EXPECT_EQ(setup->storage()->freeText(), en("models.memory.free_space") + " -10");
    snap(QStringLiteral("memory_setup_overflow"));
    // Deleting the old chips first keeps findChild from returning a chip that is already scheduled
    // for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the chips were drawn anew
    QTest::mouseClick(setup->typeSelector()->findChild<MemoryTypeSelectorChip *>("memoryTypeChip_120"), Qt::LeftButton);
    EXPECT_TRUE(setup->nextButton()->isEnabled());

    // Virtual remotes from the cloud: the dialog opens with the free places filled in.
    hold({physical("100", "Kitchen")});
    // One physical remote in 30 places leaves 29 free, the count the dialog starts with.
    openFlow(routeOf<MemoryConfigurationSetupRoute>());
    setup = screen<MemoryConfigurationSetupScreen>();
    QTest::mouseClick(setup->addButton(), Qt::LeftButton);
    AddVirtualRemotesDialog *add = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (add = router->view()->findChild<AddVirtualRemotesDialog *>()) != nullptr; }));
    EXPECT_EQ(add->countField()->text(), "29");
    snap(QStringLiteral("memory_setup_add_virtuals"));
    // Asks for 2 of the 29 free places; once they are created, the setup screen counts them as
    // virtual remotes.
    add->countField()->setValue(QStringLiteral("2"));
    QTest::mouseClick(add->insertButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return setup->virtualRemotesCount() == 2; }));
    // The physical remote stays first, with the two new virtual ones after it, three remotes in
    // all.
    EXPECT_EQ(heldCodes().first(), "100");
    EXPECT_EQ(setup->remotesCount(), 3);
    snap(QStringLiteral("memory_setup"));

    // Deleting here may take virtual remotes too.
    QTest::mouseClick(setup->deleteButton(), Qt::LeftButton);
    // The last held code belongs to a virtual remote, so deleting it leaves 1 virtual remote and 2
    // in all.
    tickAll(setup->list(), {heldCodes().last()});
    QTest::mouseClick(setup->confirmDeleteButton(), Qt::LeftButton);
    answer(true);
    EXPECT_EQ(setup->virtualRemotesCount(), 1);
    EXPECT_EQ(setup->remotesCount(), 2);
}

TEST_F(MemoryRemotesAndWriteScreensTest, VirtualCountDialogTakesOnlyAWholeNumberWithinTheFreePlaces)
{
    // The dialog built with 5 free places takes 1 to 5. It refuses 0 and 6 with the bound
    // messages, and anything that is not plain digits (empty, decimal, sign, exponent or spaces)
    // with the numeric message.
    const QString whole = en("miscellaneous.validations.numeric");
    const struct {
        const char *entry;
        std::optional<int> closesWith;
        std::optional<QString> says; // why it stays open
    } cases[] = {{"0", std::nullopt, en("validations.min", {{"value", "1"}})},
                 {"6", std::nullopt, en("validations.max", {{"value", "5"}})},
                 {"1.5", std::nullopt, whole},
                 {"", std::nullopt, whole},
                 {"abc", std::nullopt, whole},
                 {"1e1", std::nullopt, whole},
                 {"+2", std::nullopt, whole},
                 {" 3 ", std::nullopt, whole},
                 {"5", 5, std::nullopt},
                 {"1", 1, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // A new dialog for each case, starting at the free count of 5.
        AddVirtualRemotesDialog dialog(5);
        EXPECT_EQ(dialog.countField()->text(), "5");
        dialog.countField()->setValue(QString::fromLatin1(c.entry));
        // accepted() is the count the dialog would close with, or nullopt while the entry is
        // refused; errorText says why it was refused.
        EXPECT_EQ(dialog.accepted(), c.closesWith);
        EXPECT_EQ(dialog.countField()->errorText(), c.says);
    }
}

TEST_F(MemoryRemotesAndWriteScreensTest, LinkingRemovesTheLastVirtualRemoteOnlyWhenTheBoardTakesIt)
{
    // Two virtual remotes on either side of a physical one, in this order.
    hold({virtualRemote("900"), physical("100", "Kitchen"), virtualRemote("901")});
    holder().replaceRemotes(holder().remotes());
    openFlow(routeOf<MemoryConfigurationRemotesLinkVirtualRoute>());
    auto *link = screen<MemoryConfigurationRemotesLinkVirtualScreen>();
    // The link screen lists only the virtual remotes, in held order.
    EXPECT_EQ(codesOf(link->virtualRemotes()), (QStringList{"900", "901"}));
    snap(QStringLiteral("memory_link_virtual"));
    // Resized after the first picture to take a wide one of the same screen.
    router->view()->resize(780, 1000);
    snap(QStringLiteral("memory_link_virtual_wide"));

    // With this acknowledgement the link ends in failure and the held remotes stay as they were.
    receiver->content().linkAck = QByteArray(1, '\x01');
    QTest::mouseClick(link->startButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return bloc()->state().virtualRemoteLinkingStatus == VirtualRemoteLinkingStatus::failure; }));
    EXPECT_EQ(heldCodes(), (QStringList{"900", "100", "901"})) << "a refused link keeps the remote";

    // With the other acknowledgement the same button leads to a successful link.
    receiver->content().linkAck = QByteArray(1, '\0');
    QTest::mouseClick(link->startButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return bloc()->state().virtualRemoteLinkingStatus == VirtualRemoteLinkingStatus::success; }));
    // 900, 100, 901 becomes 100, 900: the physical remote now comes first, and 901, the last
    // virtual one, is gone.
    EXPECT_EQ(heldCodes(), (QStringList{"100", "900"})) << "physical first, the linked last one gone";
    // The receiver recorded at least one code sent for linking.
    ASSERT_FALSE(receiver->content().linkCodes.isEmpty());
}

TEST_F(MemoryRemotesAndWriteScreensTest, WriteSummaryWithoutAttachedMemoryOnlyStoresIt)
{
    // Not attached: the receiver gets the non-attached status and the flow starts with attached
    // set to false.
    hold({physical("100", "Kitchen"), virtualRemote("900")}, 30, false);
    openFlow(routeOf<MemoryConfigurationSummaryRoute>());
    auto *summary = screen<MemoryConfigurationSummaryScreen>();
    // Summary values are read only after the receiver's type has been fetched.
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
    EXPECT_EQ(summary->mainButton()->label(), en("miscellaneous.buttons.finish"));
    EXPECT_FALSE(summary->lockField()->isVisible());
    // One physical and one virtual remote in 30 places leave 30 - 2 = 28 free.
    EXPECT_EQ(summary->summaryValue("models.memory.free_space"), "28");
    EXPECT_EQ(summary->summaryValue("models.memory.virtual_remotes"), "1");
    snap(QStringLiteral("memory_summary_not_connected"));
    // The journal length before Finish; pressing Finish must not add to it.
    const auto boardOps = ble->board->journal().size();
    QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationOperationChoiceRoute::name); }));
    EXPECT_EQ(ble->board->journal().size(), boardOps) << "no board traffic beyond the status read";
    const QList<MemorySimple> stored = runTask(serviceLocator().get<MemoryService>().findAll({}));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().name, "Gate north");
}

TEST_F(MemoryRemotesAndWriteScreensTest, WriteSummaryRefusesAnotherSizeAndTakesOnlyASixCharacterPassword)
{
    // The memory says 120 places but the attached receiver has 30.
    hold({physical("100", "Kitchen")}, 120, true, 30);
    openFlow(routeOf<MemoryConfigurationSummaryRoute>());
    auto *summary = screen<MemoryConfigurationSummaryScreen>();
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
    EXPECT_EQ(summary->mainButton()->label(), en("miscellaneous.buttons.write_on_device"));
    const auto before = ble->board->journal().size();
    QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
    // The size mismatch is refused with a toast, before any confirm dialog or board traffic.
    ASSERT_TRUE(waitUntil([&] { return toastMessages().contains(en("failures.different_memory_type")); }));
    EXPECT_EQ(ble->board->journal().size(), before) << "nothing is sent";
    EXPECT_EQ(dialog(), nullptr);

    // Lock shows the password; no change restores the loaded state and hides it.
    pickLock(summary, int(MemoryConfigurationDocument::LockChoice::lock));
    // Picking lock through the keys marks the memory blocked and shows the password field.
    EXPECT_TRUE(summary->passwordShown());
    EXPECT_TRUE(holder().memory()->isBlocked);
    // Only the six-character entry Ab12cd passes; five or seven characters, a dash or an empty
    // entry fail validation.
    const struct {
        const char *entry;
        bool valid;
    } passwords[] = {{"", false}, {"abc12", false}, {"abc1234", false}, {"abc-12", false}, {"Ab12cd", true}};
    for (const auto &p : passwords) {
        summary->passwordField()->setValue(QString::fromLatin1(p.entry));
        EXPECT_EQ(summary->passwordField()->validate(), p.valid) << p.entry;
    }
    snap(QStringLiteral("memory_summary_lock"));
    // chooseLock sets the choice without the combo's keys.
    summary->chooseLock(MemoryConfigurationDocument::LockChoice::noChange);
    EXPECT_FALSE(summary->passwordShown());
    EXPECT_FALSE(holder().lockChanged());
    EXPECT_FALSE(holder().memory()->isBlocked) << "no change restores the lock state it was loaded with";
    summary->chooseLock(MemoryConfigurationDocument::LockChoice::unlock);
    EXPECT_FALSE(summary->passwordShown());
    EXPECT_TRUE(holder().lockChanged());
}

TEST_F(MemoryRemotesAndWriteScreensTest, WriteSummaryWritesEverySlotAndReturnsToTheOperationChoice)
{
    // Two physical remotes on an attached 30-slot receiver, so two slots get written.
    hold({physical("100", "Kitchen", 1, 2), physical("101", "Car", 1, 1)});
    openFlow(routeOf<MemoryConfigurationSummaryRoute>(), {780, 1000});
    auto *summary = screen<MemoryConfigurationSummaryScreen>();
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
    snap(QStringLiteral("memory_summary_wide"));
    // Lock with a valid password, so the write also locks the receiver.
    summary->chooseLock(MemoryConfigurationDocument::LockChoice::lock);
    summary->passwordField()->setValue(QStringLiteral("Ab12cd"));
    QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
    // The main button asks for confirmation before writing.
    answer(true);
    // Up to 10 s for both slots to be written and the flow to return.
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationOperationChoiceRoute::name); }, 10s));
    EXPECT_TRUE(toastMessages().contains(
        en("features.memory_configuration.presentation.screens.summary.toasts.success.memory_saved")));
    EXPECT_TRUE(receiver->content().locked);
    // Only the first six bytes of the receiver's password are compared with what was typed.
    EXPECT_EQ(receiver->content().password.left(6), QByteArray("Ab12cd"));
    EXPECT_EQ(writtenSlots(), 2);
}

// A technician writing to a receiver locked with a PIN must give that PIN.
TEST_F(MemoryRemotesAndWriteScreensTest, WriteSummaryAsksForTheLockedMemorysPinAndWritesNothingWithoutIt)
{
    // The signed-in user is given the technician role before the flow opens.
    addUser(test::changed(test::jsonObject(test::kUserJson), {{"role", "technician"}}));
    hold({physical("100", "Kitchen")});
    // The receiver is locked with an eight-byte password whose first six characters are Ab12cd.
    receiver->content().password = QByteArray("Ab12cd\0\0", 8);
    receiver->content().locked = true;
    openFlow(routeOf<MemoryConfigurationSummaryRoute>());
    auto *summary = screen<MemoryConfigurationSummaryScreen>();
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
    // Returns the sheet only while it is visible, so a hidden sheet counts as closed.
    const auto sheet = [this] {
        auto *found = router->view()->findChild<PasswordBottomSheet *>();
        return found && found->isVisible() ? found : nullptr;
    };

    // Closed without the PIN: the save fails with its toast, nothing written, the screen stays.
    QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
    // The PIN sheet appears after the write is confirmed.
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    snap(QStringLiteral("memory_summary_pin"));
    // Escape closes the sheet without any PIN being entered.
    QTest::keyClick(router->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return toastMessages().contains(en("failures.password_verification_failed")); }));
    EXPECT_EQ(bloc()->state().saveMemoryConfigurationStatus, SaveMemoryConfigurationStatus::failure);
    EXPECT_TRUE(showing(MemoryConfigurationSummaryRoute::name));
    EXPECT_FALSE(summary->isBusyNow());
    EXPECT_EQ(writtenSlots(), 0);
    EXPECT_EQ(storedMemories(), 0);

    // A wrong PIN keeps the sheet open with its error; the right one writes.
    QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    // A PIN that differs from the receiver's only in its last character.
    QTest::keyClicks(sheet()->pinField(), QStringLiteral("Ab12ce"));
    ASSERT_TRUE(sheet());
    // The sheet stays open with its error, and nothing is written.
    EXPECT_TRUE(sheet()->pinField()->hasError());
    EXPECT_EQ(writtenSlots(), 0);
    // PinField::length backspaces clear any characters entered before the right PIN is typed.
    for (int i = 0; i < PinField::length; ++i)
        QTest::keyClick(sheet()->pinField(), Qt::Key_Backspace);
    // Typing the full right PIN is enough: no button press follows, yet the write runs and the
    // flow returns.
    QTest::keyClicks(sheet()->pinField(), QStringLiteral("Ab12cd"));
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationOperationChoiceRoute::name); }, 10s));
    EXPECT_EQ(writtenSlots(), 1);
    EXPECT_EQ(storedMemories(), 1);
}

TEST_F(MemoryRemotesAndWriteScreensTest, AFailedWriteStaysOnTheSummaryWithItsErrorAndLosesNothing)
{
    hold({physical("100", "Kitchen"), physical("101", "Car")});
    // The receiver refuses slot 1, so the write cannot finish.
    receiver->content().refusedSlots = {1};
    openFlow(routeOf<MemoryConfigurationSummaryRoute>());
    auto *summary = screen<MemoryConfigurationSummaryScreen>();
    ASSERT_TRUE(waitUntil([&] { return bloc()->state().fetchEeTypeStatus == FetchEeTypeStatus::success; }));
    pickLock(summary, int(MemoryConfigurationDocument::LockChoice::lock));
    summary->passwordField()->setValue(QStringLiteral("Ab12cd"));
    QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
    answer(true);
    ASSERT_TRUE(waitUntil(
        [&] { return bloc()->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure; }, 10s));
    // The lock choice survives the failure, ready for the next try.
    EXPECT_EQ(summary->lockField()->value(), QVariant(int(MemoryConfigurationDocument::LockChoice::lock)));
    ASSERT_TRUE(bloc()->state().error);
    // The toast shows the English message for the error held in the orchestrator's state.
    ASSERT_TRUE(
        waitUntil([&] { return toastMessages().contains(en(ErrorUtils::getErrorMessage(bloc()->state().error))); }));
    snap(QStringLiteral("memory_summary_write_failed"));
    EXPECT_TRUE(showing(MemoryConfigurationSummaryRoute::name));
    EXPECT_FALSE(summary->isBusyNow());
    EXPECT_TRUE(summary->mainButton()->isEnabled());
    EXPECT_EQ(summary->mainButton()->label(), en("miscellaneous.buttons.write_on_device"));
    EXPECT_EQ(heldCodes(), (QStringList{"100", "101"}));
    EXPECT_TRUE(holder().memory()->isBlocked);
    EXPECT_TRUE(holder().lockChanged());
    EXPECT_TRUE(summary->passwordShown());
    EXPECT_EQ(summary->passwordField()->text(), "Ab12cd") << "the new password stays for the next try";
    EXPECT_EQ(storedMemories(), 0) << "a memory the board refused is not stored as written";
    // The receiver is not locked when a slot was refused.
    EXPECT_FALSE(receiver->content().locked);

    // Pressed again once the board takes every slot.
    receiver->content().refusedSlots.clear();
    // Pressing again retries with the same lock choice and password.
    QTest::mouseClick(summary->mainButton(), Qt::LeftButton);
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationOperationChoiceRoute::name); }, 10s));
    // Both slots are written this time, and the receiver ends up locked.
    EXPECT_EQ(writtenSlots(), 2);
    EXPECT_TRUE(receiver->content().locked);
    EXPECT_EQ(storedMemories(), 1);
}

TEST_F(MemoryRemotesAndWriteScreensTest, SetupOffersLinkingOnlyForAStoredMemoryThatJustLearntOverBluetooth)
{
    // Stored once; the stored cases give its id to the held memory.
    const qint64 id = store(memoryOf(QStringLiteral("Gate north"), std::nullopt, {physical("100", "Kitchen")}));
    // Linking is offered only when the memory is stored, learnt remotes in its last merge and is
    // reached over Bluetooth; each other case drops one of these conditions.
    const struct {
        const char *what;
        bool stored;
        bool learnt;
        ConnectionType path;
        bool offered;
    } cases[] = {
        {"a new memory", false, true, ConnectionType::bluetooth, false},
        {"no remote learnt in the last merge", true, false, ConnectionType::bluetooth, false},
        {"over the internet", true, true, ConnectionType::internet, false},
        {"stored, learnt, over Bluetooth", true, true, ConnectionType::bluetooth, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hold({physical("100", "Kitchen"), virtualRemote("900")});
        if (c.stored) {
            Memory stored = *holder().memory();
            stored.id = id;
            holder().open(stored);
        }
        // A merge that brought remotes, or one that brought none.
        holder().mergeFound(c.learnt ? holder().remotes() : QList<Remote>());
        // The internet case replaces start with another device id and the internet path.
        if (c.path == ConnectionType::internet)
            start = {QStringLiteral("GW-7"), c.path, true};
        openFlow(routeOf<MemoryConfigurationSetupRoute>());
        auto *setup = screen<MemoryConfigurationSetupScreen>();
        EXPECT_EQ(setup->linkButton()->isVisible(), c.offered);
    }

    // The offer opens the linking screen; back from it shows the setup again.
    auto *setup = screen<MemoryConfigurationSetupScreen>();
    // The loop's last case, the one with the offer, is still open here.
    ASSERT_TRUE(waitUntil([&] { return setup->typeSelector()->chips().size() == 3; }));
    // The chips arrive after the screen is laid out: the picture waits for the column to take them in.
    ASSERT_TRUE(waitUntil([&] {
        const MemoryTypeSelectorChip *chip = setup->typeSelector()->chips().first();
        return chip->isVisible() && chip->height() >= chip->sizeHint().height() &&
               chip->visibleRegion().boundingRect().height() >= chip->sizeHint().height();
    }));
    snap(QStringLiteral("memory_setup_link_offer"));
    router->view()->resize(780, 1000);
    snap(QStringLiteral("memory_setup_link_offer_wide"));
    QTest::mouseClick(setup->linkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationRemotesLinkVirtualRoute::name); }));
    // Leaving the link screen without linking leaves the one virtual remote in place.
    screen<MemoryConfigurationRemotesLinkVirtualScreen>()->appBar()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return showing(MemoryConfigurationSetupRoute::name); }));
    EXPECT_EQ(setup->virtualRemotesCount(), 1);
}

TEST_F(MemoryRemotesAndWriteScreensTest, SetupWarnsOfflineInsteadOfAskingForVirtualRemotes)
{
    // The source reports no connection at first; SetUp's factory hands it to the flow opened
    // below.
    auto network = std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::none});
    connectivity = network;
    hold({physical("100", "Kitchen")});
    openFlow(routeOf<MemoryConfigurationSetupRoute>());
    auto *setup = screen<MemoryConfigurationSetupScreen>();
    const auto addDialog = [this] { return router->view()->findChild<AddVirtualRemotesDialog *>(); };
    // Add checks connectivity and, with none, shows a warning toast instead of opening the count
    // dialog.
    QTest::mouseClick(setup->addButton(), Qt::LeftButton);
    const QString warning =
        en("features.memory_configuration.presentation.screens.setup.confirm.warning.internet_not_available");
    ASSERT_TRUE(waitUntil([&] { return toastMessages().contains(warning); }));
    ASSERT_TRUE(waitUntil([&] { return setup->typeSelector()->chips().size() == 3; }));
    snap(QStringLiteral("memory_setup_offline"));
    EXPECT_EQ(addDialog(), nullptr);
    EXPECT_EQ(setup->remotesCount(), 1);

    // Back online, the same button asks for the count.
    network->kinds = {ConnectionKind::wifi};
    // After the source switches to wifi, the same button opens the dialog.
    QTest::mouseClick(setup->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return addDialog() != nullptr; }));
    // One connectivity check for each press of the add button, so two in all.
    EXPECT_EQ(network->checks, 2);
}

} // namespace
} // namespace kelvora
