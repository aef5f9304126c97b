/*
 * Exercises the list-style widgets of the presentation kit inside a fixed 390 by 696 window:
 * action lists, summary cards, the circular progress indicator, breadcrumbs, board cards, and a
 * paged item list driven by a PagingController. KitListsTest builds a fresh window with a vertical
 * layout in SetUp. Tests place widgets through add() and call show() before reading geometry,
 * because sizes and scroll ranges settle only once the window is exposed. PagedListTest extends
 * the fixture with a controller whose pageRequested signal is recorded in requests. Each paged
 * test answers those requests itself with appendPage, appendLastPage or setError, then checks what
 * the list shows.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/breadcrumb.h"
#include "core/presentation/widgets/control_board_card.h"
#include "core/presentation/widgets/custom_circular_progress_indicator.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paging_controller.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/summary_card.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::KelvoraTest;
using test::waitUntil;

class KitListsTest : public KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // The window is recreated for every test, and widgets placed in its layout become its
        // children, so they are deleted with it when the fixture goes.
        window = std::make_unique<QWidget>();
        // The phone-sized window fixes the widths that later geometry checks depend on, such as
        // the seventy-percent value width of a summary row.
        window->resize(390, 696);
        layout = new QVBoxLayout(window.get());
    }

    // Returns the widget with its own type so the test keeps a typed pointer; stretch lets a
    // widget such as the paged list take the spare height.
    template <class W> W *add(W *widget, int stretch = 0)
    {
        layout->addWidget(widget, stretch);
        return widget;
    }

    void show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The row's objectName is its title, which is what lets tests find its tile with findChild by
    // that title, as the disabled-rows test does with "icon".
    static ActionListItem item(const QString &title, std::function<void()> onTap = {}, bool enabled = true)
    {
        ActionListItem row;
        row.title = title;
        row.onTap = std::move(onTap);
        row.enabled = enabled;
        row.objectName = title;
        return row;
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;
};

// A single row gets all four corners rounded by 16 and no divider. With three rows, only the first
// row's top corners and the last row's bottom corners are rounded, and the n - 1 = 2 dividers use
// the given colour.
TEST_F(KitListsTest, ActionListRoundsOnlyTheOuterCornersAndDividesTheRows)
{
    auto *one = add(new ActionList({item(QStringLiteral("only"))}));
    auto *three =
        add(new ActionList({item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c"))}));
    show();
    const TileCorners single = one->tiles().at(0)->corners();
    EXPECT_EQ((std::array{single.topLeft, single.topRight, single.bottomLeft, single.bottomRight}),
              (std::array<qreal, 4>{16, 16, 16, 16}));
    EXPECT_EQ(one->dividerCount(), 0);

    ASSERT_EQ(three->tiles().size(), 3);
    // Each entry holds a row index, the radius expected on both top corners, and the radius
    // expected on both bottom corners.
    const struct {
        int row;
        qreal top;
        qreal bottom;
    } expected[] = {{0, 16, 0}, {1, 0, 0}, {2, 0, 16}};
    for (const auto &e : expected) {
        const TileCorners c = three->tiles().at(e.row)->corners();
        // Streaming the row index labels any failure with the row it came from.
        EXPECT_EQ(c.topLeft, e.top) << e.row;
        EXPECT_EQ(c.topRight, e.top) << e.row;
        EXPECT_EQ(c.bottomLeft, e.bottom) << e.row;
        EXPECT_EQ(c.bottomRight, e.bottom) << e.row;
    }
    EXPECT_EQ(three->dividerCount(), 2);
    EXPECT_EQ(three->dividerColor(), QColor::fromRgba(0xFFE0E4E8));
}

TEST_F(KitListsTest, DisabledRowsAreDimmedAndIgnoreTaps)
{
    int taps = 0;
    ActionListItem withIcon = item(QStringLiteral("icon"), [&] { ++taps; });
    withIcon.icon = AppIcon::Settings;
    // The disabled row comes first, the icon row second and the plain row third, so tiles().at(0)
    // and at(2) below pick them by position.
    auto *list = add(new ActionList({item(
                                         QStringLiteral("off"), [&] { ++taps; }, false),
                                     withIcon, item(QStringLiteral("plain"))}));
    show();
    ActionListTile *off = list->tiles().at(0);
    // A disabled tile is dimmed to half opacity, takes no focus, and a click on it leaves taps at
    // zero.
    EXPECT_EQ(off->opacity(), 0.5);
    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(off->focusPolicy(), Qt::NoFocus);

    ActionListTile *on = list->findChild<ActionListTile *>(QStringLiteral("icon"));
    // One click and one Return on the enabled row each call onTap, giving the count of 2. Focus is
    // set before the key press so the tile handles Return as the focused control.
    QTest::mouseClick(on, Qt::LeftButton);
    on->setFocus();
    QTest::keyClick(on, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    // Icon (24) and the gap of 16 after the inner space of 16; without leading elements the title starts at 16.
    EXPECT_EQ(on->titleLeft(), 16 + 24 + 16);
    EXPECT_EQ(list->tiles().at(2)->titleLeft(), 16);
    // The default trailing element is the chevron.
    EXPECT_NE(list->tiles().at(2)->findChild<QWidget *>(QStringLiteral("tileTrailing")), nullptr);
}

// The nullopt value of the last row must render as an empty string rather than being left out.
TEST_F(KitListsTest, SummaryValueWrapsWithinSeventyPercent)
{
    add(new SummaryCard({{QStringLiteral("Firmware"), QStringLiteral("1.2.3"), {}},
                         {QStringLiteral("Address"),
                          QStringLiteral("A very long address that certainly does not fit on one single line"),
                          {}},
                         {QStringLiteral("Empty"), std::nullopt, {}}}));
    show();
    // The test relies on findChildren returning the rows in the order given, so index 1 is the
    // long address row.
    const QList<SummaryRowView *> rows = window->findChildren<SummaryRowView *>();
    ASSERT_EQ(rows.size(), 3);
    SummaryRowView *longRow = rows.at(1);
    // The long value is capped at 70% of the row width and wraps, so it is taller than one line of
    // its font. The label takes the remaining width less a 12-pixel gap.
    EXPECT_LE(longRow->valueView()->width(), int(longRow->width() * 0.7));
    EXPECT_GT(longRow->valueView()->height(), QFontMetrics(longRow->valueView()->font()).height());
    EXPECT_EQ(longRow->labelView()->width(), longRow->width() - longRow->valueView()->width() - 12);
    EXPECT_EQ(rows.at(2)->valueView()->text(), QString());
}

TEST_F(KitListsTest, ProgressRingShowsItsPercentageAndTurnsOnlyWhenIndeterminate)
{
    // A percentage of 42 gives the centre text "42%". Passing nullopt later clears the text, and
    // only a true first argument starts the animation, whatever the value.
    auto *ring = add(new CustomCircularProgressIndicator(false, 0.42, 42));
    show();
    EXPECT_EQ(ring->centreText(), QStringLiteral("42%"));
    EXPECT_FALSE(ring->isAnimating());
    ring->update(false, 0.42, std::nullopt);
    EXPECT_EQ(ring->centreText(), QString());
    ring->update(true, 0, std::nullopt);
    EXPECT_TRUE(ring->isAnimating());
    ring->update(true, 0.5, std::nullopt);
    EXPECT_TRUE(ring->isAnimating());
    ring->update(false, 1.0, 100);
    EXPECT_FALSE(ring->isAnimating());
    // The ring keeps at least 180 pixels of width in the layout.
    EXPECT_GE(ring->width(), 180);
}

TEST_F(KitListsTest, BreadcrumbShowsTheEndOfALongPath)
{
    auto *single = add(new Breadcrumb({QStringLiteral("firmware")}));
    QStringList parts;
    for (int i = 0; i < 12; ++i)
        parts << QStringLiteral("folder-%1").arg(i);
    auto *path = add(new Breadcrumb(parts));
    show();
    // A single part has no chevron and is drawn DemiBold; twelve parts have the 11 chevrons
    // between them.
    EXPECT_TRUE(single->findChildren<QWidget *>(QStringLiteral("breadcrumbChevron")).isEmpty());
    EXPECT_EQ(single->findChild<QLabel *>(QStringLiteral("breadcrumbPart0"))->font().weight(), QFont::DemiBold);
    EXPECT_EQ(path->findChildren<QWidget *>(QStringLiteral("breadcrumbChevron")).size(), 11);
    // Twelve parts are wider than the window, so the breadcrumb scrolls itself. That happens after
    // layout, hence the wait until the value leaves zero, after which it must sit at the maximum.
    ASSERT_TRUE(waitUntil([&] { return path->horizontalScrollBar()->value() > 0; }));
    EXPECT_EQ(path->horizontalScrollBar()->value(), path->horizontalScrollBar()->maximum());
}

TEST_F(KitListsTest, BoardCardShowsASpinnerWhileLoading)
{
    auto *card = add(new ControlBoardCard(QStringLiteral("Gate"), QStringLiteral("Model"), QStringLiteral("Road 1")));
    QSignalSpy taps(card, &QAbstractButton::clicked);
    show();
    // Loading swaps the chevron for a spinner but does not block input: the card still emits
    // clicked for the click.
    EXPECT_TRUE(card->findChild<QWidget *>(QStringLiteral("cardChevron"))->isVisible());
    card->setLoading(true);
    EXPECT_TRUE(card->findChild<QWidget *>(QStringLiteral("cardSpinner"))->isVisible());
    EXPECT_FALSE(card->findChild<QWidget *>(QStringLiteral("cardChevron"))->isVisible());
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(taps.count(), 1);
}

// A paged source of numbered rows, answered by the test.
class PagedListTest : public KitListsTest {
protected:
    // Builds the controller with its first page key and records every pageRequested in requests.
    // The delegate makes 60-pixel labels named row<index>, shows "No items" when empty, and
    // refreshes the controller on retry. Showing the list issues the first request, which tests
    // read as requests.at(0).
    void build(int firstPageKey = 1)
    {
        controller = std::make_unique<PagingController<int>>(firstPageKey);
        // The window is the connection context, so the lambda stops being called once the window
        // is gone.
        QObject::connect(controller.get(), &PagingControllerBase::pageRequested, window.get(),
                         [this](const PageRequest &request) { requests.append(request); });
        auto delegate = std::make_shared<StandardPagedChildBuilderDelegate<int>>(
            [](QWidget *parent, const int &value, int index) {
                auto *row = new QLabel(QStringLiteral("row %1").arg(value), parent);
                row->setObjectName(QStringLiteral("row%1").arg(index));
                row->setFixedHeight(60);
                return static_cast<QWidget *>(row);
            },
            QStringLiteral("No items"), [this] { controller->refresh(); });
        // Stretch 1 lets the list fill the window height, which decides how many 60-pixel rows fit
        // before prefetching starts.
        list = add(new PagedItemList(controller.get(), delegate), 1);
        show();
    }

    // Returns count consecutive values starting at first; for example, page(20, 5) gives 20 to 24.
    static QList<int> page(int first, int count)
    {
        QList<int> values;
        for (int i = 0; i < count; ++i)
            values << first + i;
        return values;
    }

    std::unique_ptr<PagingController<int>> controller;
    PagedItemList *list = nullptr;
    QList<PageRequest> requests;
};

TEST_F(PagedListTest, LoadsFurtherPagesAsTheUserNearsTheEnd)
{
    build();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).pageKey, 1);
    EXPECT_NE(list->findChild<QWidget *>(QStringLiteral("firstPageProgress")), nullptr);

    // Twenty rows of 60 are far more than the view shows: nothing more is asked for.
    ASSERT_TRUE(controller->appendPage(requests.at(0), page(0, 20), 2));
    // holdsFor requires the condition to stay true for the whole 20 ms, showing that no further
    // request was made.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return requests.size() == 1; }));
    EXPECT_EQ(list->itemWidgets().size(), 20);

    // Scrolled so that three rows remain below: the next page is asked for, once.
    const int rowsBelowWanted = PagedItemList::prefetchItems;
    // With content height H and viewport height V, the value H - V - 60 * prefetchItems leaves
    // exactly prefetchItems rows below the view, which reaches the threshold and requests key 2.
    list->verticalScrollBar()->setValue(list->content()->height() - list->viewport()->height() - 60 * rowsBelowWanted);
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests.at(1).pageKey, 2);
    EXPECT_NE(list->findChild<QWidget *>(QStringLiteral("newPageProgress")), nullptr);
    // Scrolling further while the key 2 request is in flight must not issue a duplicate.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return requests.size() == 2; }));

    // appendLastPage ends paging, so the status becomes completed, the status widget goes away,
    // and reaching the bottom asks for nothing more.
    ASSERT_TRUE(controller->appendLastPage(requests.at(1), page(20, 5)));
    EXPECT_EQ(controller->status(), PagingStatus::completed);
    EXPECT_EQ(list->itemWidgets().size(), 25);
    EXPECT_EQ(controller->item(24), 24);
    EXPECT_EQ(list->statusWidget(), nullptr);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return requests.size() == 2; }));
}

TEST_F(PagedListTest, ShortFirstPageAsksForTheNextAtOnce)
{
    build();
    // Two rows of 60 do not fill the viewport, so the list asks for key 2 without any scrolling.
    ASSERT_TRUE(controller->appendPage(requests.at(0), page(0, 2), 2));
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests.at(1).pageKey, 2);
}

TEST_F(PagedListTest, FirstPageFailureOffersRetryThatReloadsFromTheFirstPage)
{
    build();
    // The first-page error shows a RetryError with the translated text for an unknown failure, not
    // the failure's own message "down".
    ASSERT_TRUE(controller->setError(requests.at(0), std::make_shared<UnknownFailure>(QStringLiteral("down"))));
    auto *retry = list->findChild<RetryError *>(QStringLiteral("firstPageError"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->message(), kelvora::tr(QStringLiteral("failures.unknown")));
    // The retry runs controller->refresh() through the delegate, which requests key 1 again at
    // once; that is why the count is asserted without waiting.
    QTest::mouseClick(retry->retryButton(), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).pageKey, 1);
    ASSERT_TRUE(controller->appendLastPage(requests.at(1), page(0, 3)));
    EXPECT_EQ(list->itemWidgets().size(), 3);
    EXPECT_EQ(list->findChild<RetryError *>(QStringLiteral("firstPageError")), nullptr);
}

TEST_F(PagedListTest, FurtherPageFailureKeepsTheRowsAndShowsRetryAfterThem)
{
    build();
    ASSERT_TRUE(controller->appendPage(requests.at(0), page(0, 2), 2));
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 2; }));
    ASSERT_TRUE(controller->setError(requests.at(1), std::make_shared<UnknownFailure>(QStringLiteral("down"))));
    EXPECT_EQ(controller->status(), PagingStatus::subsequentPageError);
    EXPECT_EQ(list->itemWidgets().size(), 2);
    auto *retry = list->findChild<RetryError *>(QStringLiteral("newPageError"));
    ASSERT_NE(retry, nullptr);
    // The retry sits below the last loaded row, so the rows already shown keep their place above
    // it.
    EXPECT_GT(retry->geometry().top(), list->itemWidgets().last()->geometry().bottom());
    // The screens' retry refreshes the whole list.
    retry->retryButton()->setFocus();
    QTest::keyClick(retry->retryButton(), Qt::Key_Return);
    // This retry also refreshes, so the list drops its rows and asks for key 1 again; further
    // requests are allowed by the lower bound.
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests.last().pageKey, 1);
    EXPECT_TRUE(list->itemWidgets().isEmpty());
}

TEST_F(PagedListTest, EmptyListShowsItsTextAndStaleAnswersAreIgnored)
{
    build();
    const PageRequest stale = requests.at(0);
    // A refresh makes every earlier request stale and issues a new request for the first key.
    controller->refresh();
    ASSERT_EQ(requests.size(), 2);
    // The answer to the request from before the refresh must not land.
    EXPECT_FALSE(controller->appendPage(stale, page(100, 5), 2));
    EXPECT_EQ(controller->itemCount(), 0);
    // An empty last page for the first key yields noItemsFound and the delegate's empty text.
    ASSERT_TRUE(controller->appendLastPage(requests.at(1), {}));
    EXPECT_EQ(controller->status(), PagingStatus::noItemsFound);
    auto *empty = list->findChild<QLabel *>(QStringLiteral("noItemsFound"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No items"));
}

} // namespace
} // namespace kelvora
