/*
 * Lays out a single column of the root index's rows and caches each row's delegate height in
 * m_heights. m_tops holds their running sums, so locating a row is a binary search and painting
 * touches only damaged rows. Model signals and the overrides for inserts, data changes, moves,
 * layout changes and reset call relayout with the range to remeasure. relayout measures, resizes
 * the scroll range and repaints. The scroll offset is the vertical bar's value, and a new viewport
 * width remeasures every row.
 */
#include "core/presentation/widgets/row_list_view.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace kelvora {

RowListView::RowListView(QWidget *parent) : QAbstractItemView(parent) {}

void RowListView::setUniformRowHeights(bool uniform)
{
    m_uniform = uniform;
    // With uniform on, row 0 is measured and the others copy it.
    relayout(0, rowCount() - 1);
}

void RowListView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    if (!model)
        return;
    // Rows that leave or move shift every row after them.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent, int first, int last) {
        // Removals under other parents, or past the rows cached, leave the cache as it is.
        if (parent != rootIndex() || first >= m_heights.size())
            return;
        // The count is clamped to the cache. Example: 5 rows cached, rows 3 to 9 removed, so 2
        // entries go.
        m_heights.remove(first, std::min(last + 1, int(m_heights.size())) - first);
        // last < first measures nothing again but re-places every row from first, closing the gap.
        relayout(first, first - 1);
    });
    // A move or layout change can reorder rows, so the cached heights no longer match them.
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { relayout(0, rowCount() - 1); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { relayout(0, rowCount() - 1); });
    relayout(0, rowCount() - 1);
}

int RowListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

void RowListView::measure(int first, int last)
{
    const int rows = rowCount();
    // Rows already cached, capped at the model's count in case it shrank.
    const int known = int(std::min(m_heights.size(), qsizetype(rows)));
    // Resizing keeps the cached prefix and fills new rows with 0. m_tops stays one longer than
    // m_heights, with m_tops[0] at 0.
    m_heights.resize(rows);
    m_tops.resize(rows + 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Delegates measure at the viewport's width, so wrapped text gives its true height.
    option.rect = viewport()->rect();
    first = std::clamp(first, 0, rows);
    // Rows as high as the first take its height: it is measured first.
    if (m_uniform && known == 0)
        first = 0;
    for (int row = first; row < rows; ++row) {
        if (m_uniform && row > 0) {
            m_heights[row] = m_heights[0];
        } else if (row <= last || row >= known) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            const QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
            // No delegate gives 0, and negative hints are raised to 0.
            m_heights[row] = delegate ? std::max(0, delegate->sizeHint(option, index).height()) : 0;
        }
        m_tops[row + 1] = m_tops[row] + m_heights[row];
    }
    // sizeHintForRow and resizeEvent compare against this width.
    m_measuredWidth = viewport()->width();
}

void RowListView::relayout(int first, int last)
{
    measure(first, last);
    updateGeometries();
    viewport()->update();
}

int RowListView::rowAt(int y) const
{
    if (y < 0 || y >= contentHeight())
        return -1;
    // upper_bound finds the first top above y, and the row before it holds y. Example: tops
    // {0,50,50,120}, y 50 gives row 2, skipping the empty row 1.
    return int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), y) - m_tops.cbegin()) - 1;
}

QRect RowListView::visualRect(const QModelIndex &index) const
{
    // Rows not cached yet have no place and get an empty rect.
    if (!index.isValid() || index.parent() != rootIndex() || index.row() >= m_heights.size())
        return {};
    return {0, m_tops[index.row()] - verticalOffset(), viewport()->width(), m_heights[index.row()]};
}

void RowListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= m_heights.size())
        return;
    const int top = m_tops[index.row()];
    const int height = m_heights[index.row()];
    const int room = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    int value = bar->value();
    switch (hint) {
    case EnsureVisible:
        // A row above the view, or taller than it, goes to the top; a row below ends at the
        // bottom. Example: value 200, room 300, top 500, height 80 gives 280.
        if (top < value || height > room)
            value = top;
        else if (top + height > value + room)
            value = top + height - room;
        break;
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + height - room;
        break;
    case PositionAtCenter:
        value = top + (height - room) / 2;
        break;
    }
    // Out-of-range values, as from PositionAtBottom on the first rows, are bounded by the scroll
    // bar.
    bar->setValue(value);
}

QModelIndex RowListView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAt(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

int RowListView::sizeHintForRow(int row) const
{
    // A cached height counts only if it was measured at the present width.
    if (row >= 0 && row < m_heights.size() && m_measuredWidth == viewport()->width())
        return m_heights[row];
    return QAbstractItemView::sizeHintForRow(row);
}

void RowListView::doItemsLayout()
{
    relayout(0, rowCount() - 1);
    QAbstractItemView::doItemsLayout();
}

void RowListView::reset()
{
    // The cache is emptied before the base reset, so no stale height outlives the model's rows.
    m_heights.clear();
    m_tops = {0};
    QAbstractItemView::reset();
    relayout(0, rowCount() - 1);
}

QModelIndex RowListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no usable current row, any move lands on the first row.
    if (!current.isValid() || current.row() >= m_heights.size())
        return model()->index(0, 0, rootIndex());
    const int row = current.row();
    const int top = m_tops[row];
    const int height = m_heights[row];
    const int room = viewport()->height();
    int target = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp: {
        // The row that shows where the current one's top was a page up.
        const int found = rowAt(std::max(0, top - room + 2 * height - 1));
        target = found < 0 || found >= row ? row - 1 : found;
        break;
    }
    case MovePageDown: {
        const int found = rowAt(top + room - height);
        // Past the content's end the move goes to the last row; otherwise it goes at least one row
        // down.
        target = found < 0 ? rows - 1 : std::max(found, row + 1);
        break;
    }
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // The clamp turns -1 and rows into the first and last row.
    return model()->index(std::clamp(target, 0, rows - 1), 0, rootIndex());
}

int RowListView::horizontalOffset() const
{
    return 0;
}

int RowListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool RowListView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void RowListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || rowCount() == 0)
        return;
    const int offset = verticalOffset();
    const int first = rowAt(std::max(0, rect.top() + offset));
    int last = rowAt(rect.bottom() + offset);
    if (first < 0)
        return;
    // A rectangle reaching below the content takes every row to the end; one starting below it
    // selects nothing.
    if (last < 0)
        last = rowCount() - 1;
    selectionModel()->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())), command);
}

QRegion RowListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
        // Each range becomes one band from its top row to its bottom row, cut to the viewport.
        region += QRect(top.topLeft(), bottom.bottomRight()).intersected(viewport()->rect());
    }
    return region;
}

void RowListView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const int room = viewport()->height();
    bar->setPageStep(room);
    // One wheel step is the first row's height, at least 1 px, or 20 px with no rows.
    bar->setSingleStep(m_heights.isEmpty() ? 20 : std::max(1, m_heights.first()));
    // The range is the content minus the viewport, not less than 0.
    bar->setRange(0, std::max(0, contentHeight() - room));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void RowListView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int offset = verticalOffset();
    int row = rowAt(std::max(0, area.top() + offset));
    // An area starting below the content has nothing to paint.
    if (row < 0)
        return;
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() && current.isValid();
    const int width = viewport()->width();
    // The loop stops at the first row starting below the damaged area.
    for (const int rows = int(m_heights.size()); row < rows && m_tops[row] - offset <= area.bottom(); ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option = base;
        option.rect = QRect(0, m_tops[row] - offset, width, m_heights[row]);
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (!(model()->flags(index) & Qt::ItemIsEnabled))
            option.state &= ~QStyle::State_Enabled;
        // Only the current row shows focus, and only while the view has it.
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

void RowListView::resizeEvent(QResizeEvent *event)
{
    // Text wraps by width: a new width measures every row again.
    if (viewport()->width() != m_measuredWidth)
        measure(0, rowCount() - 1);
    // measure neither resizes the scroll range nor repaints; that is left to the handling that
    // follows.
    QAbstractItemView::resizeEvent(event);
}

void RowListView::showEvent(QShowEvent *event)
{
    QAbstractItemView::showEvent(event);
    // Rows that came while hidden and do not fill the view ask for the next
    // page now: asked a turn later, the list would pass for complete between.
    const int rows = rowCount();
    if (rows > 0 && model()->canFetchMore(rootIndex()) &&
        visualRect(model()->index(rows - 1, 0, rootIndex())).intersects(viewport()->rect()))
        model()->fetchMore(rootIndex());
}

void RowListView::scrollContentsBy(int dx, int dy)
{
    // Only pixels move: offsets are read from the scroll bar, so nothing else needs updating.
    viewport()->scroll(dx, dy);
}

void RowListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // New rows get zero heights and only they are measured, while the rows after them are placed
    // again. Inserts under other parents or past the cache skip this.
    if (parent == rootIndex() && start <= m_heights.size()) {
        m_heights.insert(start, end - start + 1, 0);
        relayout(start, end);
    }
    QAbstractItemView::rowsInserted(parent, start, end);
}

void RowListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // The changed rows are measured again, since their height may have changed with their data.
    if (topLeft.isValid() && topLeft.parent() == rootIndex())
        relayout(topLeft.row(), bottomRight.row());
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

} // namespace kelvora
