#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>

#include "core/presentation/widgets/row_list_view.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// A row of wrapped text, as high as its lines at the view's width; counts
// how often each row was measured.
class WrappedTextDelegate final : public QStyledItemDelegate {
public:
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measured[index.row()];
        return {option.rect.width(), heightFor(index.data().toString(), option.rect.width())};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->drawText(option.rect, Qt::TextWordWrap, index.data().toString());
    }

    static int heightFor(const QString &text, int width)
    {
        return QFontMetrics(QFont()).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() + 8;
    }

    mutable QHash<int, int> measured;
};

const QString kLong = QStringLiteral("A long name that wraps onto more lines when the list is narrow");

class RowListViewTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(600, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void append(const QStringList &names)
    {
        const int at = model.rowCount();
        model.insertRows(at, int(names.size()));
        for (int i = 0; i < names.size(); ++i)
            model.setData(model.index(at + i), names.at(i));
    }

    QRect rowRect(int row) const { return view.visualRect(model.index(row)); }

    // Every row as high as its text needs at the view's width, each under the one before.
    void expectRowsFitTheirText(const char *when) const
    {
        int top = -view.verticalScrollBar()->value();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QRect rect = rowRect(row);
            EXPECT_EQ(rect.top(), top) << when << ", row " << row;
            EXPECT_EQ(rect.height(),
                      WrappedTextDelegate::heightFor(model.index(row).data().toString(), view.viewport()->width()))
                << when << ", row " << row;
            top = rect.bottom() + 1;
        }
        EXPECT_EQ(view.verticalScrollBar()->maximum(),
                  std::max(0, top + view.verticalScrollBar()->value() - view.viewport()->height()))
            << when;
    }

    QStringListModel model;
    WrappedTextDelegate delegate;
    RowListView view;
};

// A page at the end measures its own rows only; a new width, a changed row
// and rows taken out or put in the middle measure what they change, and every
// row keeps the height its text needs.
TEST_F(RowListViewTest, EachRowIsMeasuredOnceAndAgainOnlyWhenItsDataOrTheWidthChanges)
{
    for (int page = 0; page < 5; ++page) {
        QStringList names;
        for (int i = 0; i < 10; ++i)
            names << ((page * 10 + i) % 4 == 1 ? kLong : QStringLiteral("Gate %1").arg(page * 10 + i));
        delegate.measured.clear();
        append(names);
        QCoreApplication::processEvents();
        for (int row = 0; row < page * 10; ++row)
            EXPECT_FALSE(delegate.measured.contains(row)) << "page " << page << " measured row " << row << " again";
    }
    expectRowsFitTheirText("after five pages");

    const int wideHeight = rowRect(1).height();
    view.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_GT(rowRect(1).height(), wideHeight) << "the long name wraps to more lines, and its row grows";
    expectRowsFitTheirText("narrow");
    view.resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(rowRect(1).height(), wideHeight);

    struct Change {
        const char *what;
        std::function<void(QStringListModel &)> apply;
        QList<int> measured;
    };
    const QList<Change> changes = {
        {"a short row gets a long name", [](QStringListModel &m) { m.setData(m.index(2), kLong); }, {2}},
        {"a long row gets a short name", [](QStringListModel &m) { m.setData(m.index(5), QStringLiteral("G")); }, {5}},
        {"two rows go from the middle", [](QStringListModel &m) { m.removeRows(10, 2); }, {}},
        {"a row comes in the middle",
         [](QStringListModel &m) {
             m.insertRows(20, 1);
             m.setData(m.index(20), kLong);
         },
         {20}},
    };
    for (const Change &change : changes) {
        delegate.measured.clear();
        change.apply(model);
        QCoreApplication::processEvents();
        QList<int> measured = delegate.measured.keys();
        std::sort(measured.begin(), measured.end());
        EXPECT_EQ(measured, change.measured) << change.what;
        expectRowsFitTheirText(change.what);
    }

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    expectRowsFitTheirText("scrolled to the end");
    const int last = model.rowCount() - 1;
    EXPECT_EQ(view.indexAt(QPoint(10, rowRect(last).center().y())).row(), last);
    EXPECT_FALSE(view.indexAt(QPoint(10, rowRect(last).bottom() + 1)).isValid());
}

// Rows as high as the first: one row is measured, however many come, and
// the others follow it.
TEST_F(RowListViewTest, RowsAsHighAsTheFirstMeasureOnlyTheFirst)
{
    view.setUniformRowHeights(true);
    for (int page = 0; page < 3; ++page) {
        QStringList names;
        for (int i = 0; i < 500; ++i)
            names << QStringLiteral("Remote %1").arg(page * 500 + i);
        delegate.measured.clear();
        append(names);
        EXPECT_LE(delegate.measured.size(), 1) << "page " << page;
        EXPECT_FALSE(delegate.measured.contains(1)) << "page " << page;
    }
    const int height = rowRect(0).height();
    EXPECT_EQ(rowRect(1499).top() - rowRect(0).top(), 1499 * height);
    delegate.measured.clear();
    model.setData(model.index(0), kLong);
    view.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.measured.keys(), QList<int>{0});
    EXPECT_GT(rowRect(1499).height(), height) << "every row follows the first";
}

// The keys move by rows and by pages of the rows' own heights.
TEST_F(RowListViewTest, KeysMoveByRowsAndByPagesOfTheRowsHeights)
{
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << (i % 3 == 0 ? kLong : QStringLiteral("Gate %1").arg(i));
    append(names);
    view.setFocus();
    view.setCurrentIndex(model.index(0));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 1);
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.currentIndex().row(), 0) << "the first row stays";

    // A page: the row that shows a viewport lower, and every step in view.
    int pageDowns = 0;
    while (view.currentIndex().row() < 39) {
        const int before = view.currentIndex().row();
        // In the column's own coordinates: the view scrolls.
        const int target = rowRect(before).top() + view.verticalScrollBar()->value() + view.viewport()->height() -
                           rowRect(before).height();
        QTest::keyClick(&view, Qt::Key_PageDown);
        ++pageDowns;
        const int row = view.currentIndex().row();
        EXPECT_GT(row, before);
        EXPECT_LE(rowRect(row - 1).top(), target + view.verticalScrollBar()->value()) << "not past a page";
        EXPECT_TRUE(view.viewport()->rect().contains(rowRect(row))) << row;
    }
    EXPECT_LT(pageDowns, 40) << "a page moves by more than a row";
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_LT(view.currentIndex().row(), 39);
    EXPECT_TRUE(view.viewport()->rect().contains(rowRect(view.currentIndex().row())));
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), 39);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

// Rows with more to come, counting how often the view asked for them.
class MoreToComeModel final : public QStringListModel {
public:
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid(); }
    void fetchMore(const QModelIndex &) override { ++asked; }

    int asked = 0;
};

// Rows that came while the view was hidden ask for more as it shows, before
// any event runs, when they leave room under them; rows past its end do not.
TEST_F(RowListViewTest, RowsShownShortOfTheViewAskForMoreAsItShows)
{
    const struct {
        int rows;
        int asked;
    } cases[] = {{3, 1}, {60, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        MoreToComeModel more;
        RowListView shown;
        shown.setModel(&more);
        shown.setItemDelegate(&delegate);
        shown.resize(600, 300);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        shown.hide();
        more.asked = 0;
        more.setStringList(QStringList(c.rows, QStringLiteral("Gate")));
        shown.show();
        EXPECT_EQ(more.asked, c.asked);
    }
}

} // namespace
} // namespace kelvora
