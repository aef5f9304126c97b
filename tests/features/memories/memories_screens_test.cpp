/*
 * Drives the memories list, detail and edit screens through the router with key presses, mouse
 * clicks and window resizes, then checks what they show and what ends up stored.
 * MemoriesScreensTest adds helpers to the MemoryScreensTest fixture. listedNames and listSettled
 * read the list screen's paging controller, type and clearSearch send keys to the search field's
 * line edit, and firstPageRequests counts refreshes caught by a QSignalSpy on pageRequested. Each
 * test stores its memories first and then opens a route stack. Pages load asynchronously, so every
 * assertion waits in waitUntil until the controller has settled.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>

#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/search_field.h"
#include "features/memories/presentation/memory_type_text.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"
#include "features/memories/presentation/screens/memories_edit_screen.h"
#include "features/memories/presentation/screens/memories_list_screen.h"
#include "features/memories/presentation/widgets/memory_load_view.h"
#include "features/memories/presentation/widgets/saved_memory_card.h"
#include "support/database_support.h"
#include "support/memory_screens_fixture.h"

namespace kelvora {
namespace {

using test::runTask;
using test::waitUntil;

class MemoriesScreensTest : public test::MemoryScreensTest {
protected:
    // Returns the controller's items in their current order, or an empty list when the screen on
    // top is not a MemoriesListScreen.
    QStringList listedNames() const
    {
        QStringList names;
        auto *list = screen<MemoriesListScreen>();
        if (!list)
            return names;
        for (int i = 0; i < list->controller().itemCount(); ++i)
            names.append(list->controller().item(i).name);
        return names;
    }

    // True only while a list screen is showing, no page request is pending and the first page is
    // not still loading. Every wait uses it as a guard, so counts are read after a page has been
    // applied, not halfway through.
    bool listSettled() const
    {
        auto *list = screen<MemoriesListScreen>();
        return list && !list->controller().isRequestPending() &&
               list->controller().status() != PagingStatus::loadingFirstPage;
    }

    // As the user does it, so that the field's controller follows.
    void clearSearch()
    {
        QLineEdit *edit = screen<MemoriesListScreen>()->searchField()->lineEdit();
        // Selecting everything and pressing one Backspace empties the field in a single edit. On a
        // field that is already empty, it changes nothing.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }

    // Counts only requests for page key 1, that is, refreshes from the top; pages fetched by
    // scrolling are left out. A spy holding keys 1, 2, 1 gives 2.
    int firstPageRequests(const QSignalSpy &pages) const
    {
        int n = 0;
        for (const QList<QVariant> &args : pages)
            n += args.at(0).value<PageRequest>().pageKey == 1 ? 1 : 0;
        return n;
    }

    // Each character goes in as its own key click, so the field sees one edit per character. This
    // is what lets the debounce check tell three quick keys apart from three refreshes.
    void type(const QString &text)
    {
        QLineEdit *edit = screen<MemoriesListScreen>()->searchField()->lineEdit();
        edit->setFocus();
        for (const QChar c : text)
            QTest::keyClick(edit, c.toLatin1());
    }
};

// Fourteen memories belong to the signed-in user: two named ones plus twelve barriers. The
// fifteenth is stored for `other`.
TEST_F(MemoriesScreensTest, ListsOnlyTheSignedInUsersMemoriesAndSearchesOnceAfterTheLastKey)
{
    store(memoryOf(QStringLiteral("Gate north"), QStringLiteral("Via Roma 1, Milano"), {}));
    store(memoryOf(QStringLiteral("Garage"), std::nullopt, {}, 120));
    // Stored under `other`, so it must not appear in the list at any point.
    store(memoryOf(QStringLiteral("Gate of another technician"), std::nullopt, {}, 30, other));
    // The index is zero-padded to two digits, giving "Barrier 00" to "Barrier 11". Odd indexes get
    // an address and even ones none.
    for (int i = 0; i < 12; ++i)
        store(memoryOf(QStringLiteral("Barrier %1").arg(i, 2, 10, QLatin1Char('0')),
                       i % 2 ? std::optional<QString>(QStringLiteral("Industrial park, gate %1").arg(i)) : std::nullopt,
                       {}, 250));

    open({MemoriesListRoute()});
    // A page of ten fills the window; the rest comes when the list is scrolled to its end.
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() == 10; }));
    snap(QStringLiteral("memories_list"));
    auto *list = screen<MemoriesListScreen>();
    QScrollBar *bar = list->list()->view()->verticalScrollBar();
    // Scrolling to the bar's maximum makes the view ask for the next page. The total then reaches
    // 14, which is 2 + 12 own memories.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() == 14; }));
    EXPECT_FALSE(listedNames().contains("Gate of another technician"));

    // The spy is attached only after the list has loaded, so it records nothing but the requests
    // the search causes.
    QSignalSpy pages(&list->controller(), &PagingControllerBase::pageRequested);
    type(QStringLiteral("Gat"));
    // The keys were all sent before this point. For debounceMs less 150 ms after the last key, not
    // a single page may be requested.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(MemoriesListScreen::debounceMs - 150), [&] {
        return pages.isEmpty();
    })) << "no refresh while typing";
    // "Gat" matches "Gate north" only: "Garage" does not contain it, and the other technician's
    // gate stays hidden.
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames() == QStringList{"Gate north"}; }));
    EXPECT_EQ(firstPageRequests(pages), 1) << "three keys within the pause make one refresh";

    // Only blanks: the empty search, so everything of the user again; done refreshes at once.
    QLineEdit *edit = list->searchField()->lineEdit();
    // The clear starts its own pause. The spy is emptied after it, so only what the blanks and
    // Return cause is counted.
    clearSearch();
    pages.clear();
    type(QStringLiteral("   "));
    QTest::keyClick(edit, Qt::Key_Return);
    // Ten rows, not fourteen, because a blank search lists everything again but only the first
    // page of ten is fetched.
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() == 10; }));
    // If the pause left over from typing fired after Return, a second first-page request would
    // show up within this window.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(MemoriesListScreen::debounceMs + 100), [&] {
        return firstPageRequests(pages) == 1;
    })) << "done refreshes at once and cancels the pending pause";

    clearSearch();
    // A search with no match must leave the list's status widget named "noItemsFound".
    type(QStringLiteral("nothing like this"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return listSettled(); }));
    ASSERT_TRUE(list->list()->statusWidget());
    EXPECT_EQ(list->list()->statusWidget()->objectName(), "noItemsFound");
    snap(QStringLiteral("memories_list_empty"));

    // In the larger window the view may fetch further pages while it still has room, so only a
    // lower bound of ten is checked.
    router->view()->resize(780, 1000);
    clearSearch();
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() >= 10; }));
    snap(QStringLiteral("memories_list_wide"));
}

// A blank address, as a pull of an earlier build stored it, is no address:
// the card draws no empty address line and the detail shows "-".
TEST_F(MemoriesScreensTest, ABlankStoredAddressIsShownAsNoAddress)
{
    // The address is blanked straight in the table on the database worker, bypassing the service,
    // so that an empty string really sits in storage.
    const qint64 blank = store(memoryOf(QStringLiteral("Gate pulled"), std::nullopt, {}));
    store(memoryOf(QStringLiteral("Gate without"), std::nullopt, {}));
    test::onWorker(serviceLocator().get<AppDatabase>(), [blank](SqliteConnection &c) {
        c.exec(QStringLiteral("UPDATE memory SET address = '' WHERE id = %1").arg(blank));
    });
    open({MemoriesListRoute()});
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() == 2; }));
    auto *list = screen<MemoriesListScreen>();
    // Both rows must read as no address: the one blanked in storage and the one stored without an
    // address.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list->controller().item(i).address, std::nullopt) << list->controller().item(i).name.toStdString();
    // Reading through the service also turns the blank into no address, not only the list mapping.
    const Memory held = runTask(serviceLocator().get<MemoryService>().findOne(blank));
    EXPECT_EQ(held.address, std::nullopt);
}

// The list's rows stay a sound model while pages come (also when a view asks
// for the next page while rows go in), a search narrows them, a search finds
// nothing and the list is read again.
TEST_F(MemoriesScreensTest, TheListsRowsStayASoundModelThroughPagesSearchesAndRefreshes)
{
    // Fourteen barriers without addresses, the same names "Barrier 00" to "Barrier 13" as above.
    for (int i = 0; i < 14; ++i)
        store(memoryOf(QStringLiteral("Barrier %1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt, {}));
    open({MemoriesListRoute()});
    auto *list = screen<MemoriesListScreen>();
    QAbstractItemModel *model = list->list()->view()->model();
    // The tester itself asks for more rows whenever it may: every page comes.
    const QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Completed status means every page has arrived, so a row count that matches is the whole
    // result.
    const auto allListed = [&](int rows) {
        return listSettled() && list->controller().status() == PagingStatus::completed && listedNames().size() == rows;
    };
    ASSERT_TRUE(waitUntil([&] { return allListed(14); }));
    EXPECT_EQ(model->rowCount(), 14);

    QLineEdit *edit = list->searchField()->lineEdit();
    // "Barrier 1" matches Barrier 10 to 13, which gives four rows; "Barrier 01" does not contain
    // it.
    type(QStringLiteral("Barrier 1"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return allListed(4); }));
    EXPECT_EQ(model->rowCount(), 4);

    clearSearch();
    type(QStringLiteral("nothing like this"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return listSettled() && list->controller().status() == PagingStatus::noItemsFound; }));
    EXPECT_EQ(model->rowCount(), 0);

    clearSearch();
    // clearSearch only empties the field; the explicit refresh reads the list again, and all
    // fourteen rows must come back.
    list->refresh();
    ASSERT_TRUE(waitUntil([&] { return allListed(14); }));
    EXPECT_EQ(model->rowCount(), 14);
}

// Opened from the menu over home: its back arrow returns there.
// A card whose name or address wraps to more lines in a narrower window gets
// the room for them, and gives it back when the window widens again.
TEST_F(MemoriesScreensTest, ACardThatWrapsInANarrowerWindowKeepsItsWholeHeight)
{
    // The name and address are long enough to wrap onto more lines in the narrow window.
    store(memoryOf(QStringLiteral("Gate of the north courtyard behind the warehouse"),
                   QStringLiteral("Via Giuseppe Garibaldi 122, 20121 Milano MI, presso il cortile interno"), {}));
    store(memoryOf(QStringLiteral("Garage"), std::nullopt, {}));
    open({MemoriesListRoute()}, {780, 1000});
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() == 2; }));
    auto *list = screen<MemoriesListScreen>();
    PagedItemView *view = list->list()->view();
    // The test needs the view's delegate to be SavedMemoryCardDelegate so it can measure card
    // rectangles, so it stops here if it is not.
    auto *cards = qobject_cast<SavedMemoryCardDelegate *>(view->itemDelegate());
    ASSERT_TRUE(cards);
    // The row is looked up by name because the controller sets the order.
    const int longRow = int(listedNames().indexOf(QStringLiteral("Gate of the north courtyard behind the warehouse")));
    const auto rowHeight = [&](int row) { return view->visualRect(view->model()->index(row, 0)).height(); };
    // For each row, the card drawn inside its visual rect must be at least as tall as
    // SavedMemoryCard::heightFor gives for its name, type text and address at that card width.
    const auto expectWholeCards = [&](const char *when) {
        for (int row = 0; row < 2; ++row) {
            const MemorySimple &memory = list->controller().item(row);
            const QRect card = cards->cardRect(view->visualRect(view->model()->index(row, 0)));
            const SavedMemoryCardContent content{memory.name, memoryTypeText(memory.memoryType), memory.address};
            EXPECT_GE(card.height(), SavedMemoryCard::heightFor(content, card.width())) << when << ", row " << row;
        }
    };
    expectWholeCards("wide");
    const int wide = rowHeight(longRow);

    // The viewport sits inside the window, so its width ends up below the window's 390. Waiting
    // for it, and then processing events, lets the rows lay out again before anything is measured.
    router->view()->resize(390, 696);
    ASSERT_TRUE(waitUntil([&] { return view->viewport()->width() < 390; }));
    QApplication::processEvents();
    expectWholeCards("narrow");
    EXPECT_GT(rowHeight(longRow), wide) << "its texts take more lines";
    snap(QStringLiteral("memories_list_wrapped_narrow"));

    router->view()->resize(780, 1000);
    ASSERT_TRUE(waitUntil([&] { return view->viewport()->width() > 600; }));
    QApplication::processEvents();
    expectWholeCards("wide again");
    // After widening again, the row must return to exactly its first height, not keep the extra
    // room.
    EXPECT_EQ(rowHeight(longRow), wide);
}

TEST_F(MemoriesScreensTest, ListHasABackArrowToTheScreenBelow)
{
    standIns << HomeRoute::name;
    open({HomeRoute(), MemoriesListRoute()});
    QAbstractButton *back = screen<MemoriesListScreen>()->appBar()->backButton();
    // The button is clicked only once it is visible, so the click reaches a shown widget.
    ASSERT_TRUE(waitUntil([&] { return back->isVisible(); }));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return showing(HomeRoute::name); }));
}

TEST_F(MemoriesScreensTest, ACardOpensTheDetailWithItsFiguresAndTheListIsReadAgainOnReturn)
{
    // Five remotes, two of them virtual, which is where the "2" virtual remotes figure below comes
    // from.
    QList<Remote> remotes{physical("11", "Kitchen"), physical("12", "Car"), virtualRemote("900"), physical("13", "Van"),
                          virtualRemote("901")};
    const qint64 id = store(memoryOf(QStringLiteral("Gate north"), std::nullopt, remotes));
    open({MemoriesListRoute()});
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listedNames().size() == 1; }))
        << int(screen<MemoriesListScreen>()->controller().status()) << " " << listedNames().join(",").toStdString();
    auto *list = screen<MemoriesListScreen>();
    // Attached before the detail opens. When the detail closes, the list must ask for its first
    // page exactly once.
    QSignalSpy pages(&list->controller(), &PagingControllerBase::pageRequested);
    QAbstractItemView *view = list->list()->view();
    const QRect row = view->visualRect(view->model()->index(0, 0));
    // A click at the centre of row 0, in viewport coordinates, opens that memory's detail.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(waitUntil([&] { return showing(MemoriesDetailRoute::name); }));
    auto *detail = screen<MemoriesDetailScreen>();
    ASSERT_TRUE(waitUntil([&] { return detail->bloc()->state().status == DetailStatus::success; }));
    // Expected text for each field, keyed by its translation key. The address shows "-" because
    // none was stored. Used space 5 matches the five remotes, and free space 25 is the size 30
    // less those five.
    const struct {
        const char *key;
        QString value;
    } figures[] = {
        {"models.memory.name", "Gate north"},    {"models.memory.address", "-"},
        {"models.memory_type.size", "30 • M30"}, {"models.memory.virtual_remotes", "2"},
        {"models.memory.free_space", "25"},      {"models.memory.used_space", "5"},
    };
    for (const auto &f : figures)
        EXPECT_EQ(detail->fieldValue(QString::fromLatin1(f.key)), f.value) << f.key;
    snap(QStringLiteral("memories_detail"));
    router->view()->resize(1280, 800);
    // The resize only takes effect in the layout after events are processed, so the wide snapshot
    // waits for that.
    QCoreApplication::processEvents();
    snap(QStringLiteral("memories_detail_wide"));

    router->pop();
    EXPECT_TRUE(waitUntil([&] { return showing(MemoriesListRoute::name) && firstPageRequests(pages) == 1; }))
        << "the list is read again on return";
    (void)id;
}

TEST_F(MemoriesScreensTest, EditingSavesNameAndClearedAddressAndOnlyASaveReloadsTheDetail)
{
    const qint64 id =
        store(memoryOf(QStringLiteral("Gate north"), QStringLiteral("Via Roma 1"), {physical("11", "Kitchen")}));
    // The detail is opened directly above the list, skipping the click.
    open({MemoriesListRoute(), MemoriesDetailRoute(int(id))});
    auto *detail = screen<MemoriesDetailScreen>();
    ASSERT_TRUE(waitUntil([&] { return detail->bloc()->state().status == DetailStatus::success; }));
    EXPECT_EQ(detail->fieldValue("models.memory.address"), "Via Roma 1");
    // Any reload of the detail changes the bloc's state, so an empty spy means nothing was read
    // again.
    QSignalSpy loads(detail->bloc(), &StateHolderBase::stateChanged);

    // Back without saving: no reload.
    QTest::mouseClick(detail->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoriesEditRoute::name); }));
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return showing(MemoriesDetailRoute::name); }));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return loads.isEmpty(); }));

    QTest::mouseClick(detail->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoriesEditRoute::name); }));
    auto *edit = screen<MemoriesEditScreen>();
    // Save becomes enabled only once the edit screen has loaded the memory, which is why the
    // fields are read after this wait.
    ASSERT_TRUE(waitUntil([&] { return edit->saveButton()->isEnabled(); }));
    EXPECT_EQ(edit->nameField()->text(), "Gate north");
    EXPECT_EQ(edit->addressField()->text(), "Via Roma 1");
    snap(QStringLiteral("memories_edit"));

    // An empty name is refused with the required message and nothing is stored.
    edit->nameField()->setValue(QString());
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    EXPECT_EQ(edit->nameField()->errorText(), en("miscellaneous.validations.required", {{"field", "Name"}}));
    // A state still at initial shows that the invalid form sent no save.
    EXPECT_EQ(edit->editBloc()->state().status, EditStatus::initial);
    snap(QStringLiteral("memories_edit_invalid"));

    edit->nameField()->setValue(QStringLiteral("Gate south"));
    edit->addressField()->setValue(QString());
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(MemoriesDetailRoute::name); }));
    EXPECT_TRUE(
        toastMessages().contains(en("features.memories.presentation.screens.edit.toasts.success.memory_saved")));
    // The detail reloads asynchronously after the save, so the new name is waited for.
    ASSERT_TRUE(waitUntil([&] { return detail->fieldValue("models.memory.name") == "Gate south"; }));
    EXPECT_EQ(detail->fieldValue("models.memory.address"), "-");

    const Memory stored = runTask(serviceLocator().get<MemoryService>().findOne(id));
    EXPECT_EQ(stored.name, "Gate south");
    // None, not a blank text: the saved-memory card draws no divider and pin.
    EXPECT_EQ(stored.address, std::nullopt) << "an emptied address is none";
    // Only one memory is stored, so the first item of findAll is this one, read along the list
    // path.
    EXPECT_EQ(runTask(serviceLocator().get<MemoryService>().findAll({})).value(0).address, std::nullopt);
    ASSERT_TRUE(stored.remotes);
    EXPECT_EQ(stored.remotes->size(), 1) << "remotes are left as they were";
}

TEST_F(MemoriesScreensTest, AMemoryThatCannotBeLoadedOffersARetryAndKeepsSaveDisabled)
{
    // No memory with id 4242 was stored, so the edit screen's load fails.
    open({MemoriesListRoute(), MemoriesEditRoute(4242)});
    auto *edit = screen<MemoriesEditScreen>();
    ASSERT_TRUE(waitUntil([&] { return edit->detailBloc()->state().status == DetailStatus::failure; }));
    EXPECT_FALSE(edit->saveButton()->isEnabled());
    // On failure the load view switches to its retry widget.
    EXPECT_EQ(edit->loadView()->currentWidget(), static_cast<QWidget *>(edit->loadView()->retry()));
    snap(QStringLiteral("memories_edit_failure"));
}

} // namespace
} // namespace kelvora
