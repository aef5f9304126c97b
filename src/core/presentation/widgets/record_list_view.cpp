/*
 * A RowListView whose current row the keyboard moves, opens and marks with a ring, and which puts
 * the current row back where the user left it. currentChanged stores the row's place and its
 * RecordKeyRole key. focusInEvent, rowsInserted and reset then call restoreCurrent, which finds
 * that key again or falls back to the place. m_ring is switched on by keys and by focus reasons,
 * switched off by a mouse press, and read by paintEvent through showsRing. setVisible parks the
 * keyboard on the parent while the list is hidden.
 */
#include "core/presentation/widgets/record_list_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

RecordListView::RecordListView(QWidget *parent) : RowListView(parent)
{
    // Clicks and Tab both give the list the keyboard; setRowsActive can withdraw this.
    setFocusPolicy(Qt::StrongFocus);
    // The view keeps no selection: the current row, shown by the ring, is what the keys act on.
    setSelectionMode(QAbstractItemView::NoSelection);
    // A click comes out as the same signal the keys emit, so callers handle one path.
    connect(this, &QAbstractItemView::clicked, this, &RecordListView::rowActivated);
}

void RecordListView::setRingMargins(QMargins margins, int radius)
{
    m_ringMargins = margins;
    m_ringRadius = radius;
    viewport()->update();
}

void RecordListView::setRowsActive(bool active)
{
    m_active = active;
    // Dropping the focus policy does not take the keyboard away, so a focused list passes it on
    // itself.
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
    if (!active && hasFocus())
        focusNextChild();
}

bool RecordListView::showsRing() const
{
    // The ring needs all three: the keyboard leading, the focus, and a current row.
    return m_ring && hasFocus() && currentIndex().isValid();
}

QRect RecordListView::ringRect(const QModelIndex &index) const
{
    // Example: row (0,100,400,80) with 8 px margins all round gives (8,108,384,64); its right
    // edge, 391, is then capped at 400 - 1 - 8 = 391.
    QRect row = visualRect(index).marginsRemoved(m_ringMargins);
    // Rows keep the width they were laid out at; the viewport may be narrower.
    row.setRight(qMin(row.right(), viewport()->width() - 1 - m_ringMargins.right()));
    return row;
}

void RecordListView::restoreCurrent()
{
    // Only a lost current row is restored; a valid one is left where it is.
    if (!model() || currentIndex().isValid())
        return;
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return;
    // Back from a row's screen, or after the list reloaded: the same record,
    // wherever it went, else the row now in its place.
    int row = -1;
    if (m_lastKey.isValid()) {
        // The first row carrying the same key wins if keys repeat.
        for (int i = 0; i < rows && row < 0; ++i) {
            if (model()->index(i, 0, rootIndex()).data(RecordKeyRole) == m_lastKey)
                row = i;
        }
        // Its page may be still to come.
        if (row < 0 && rows <= m_lastRow && model()->canFetchMore(rootIndex())) {
            // Rows from this fetch arrive through rowsInserted, which calls restoreCurrent again
            // while the list has focus. Example: with 50 rows loaded and m_lastRow 57, the next
            // page is fetched; with 60 loaded, the search falls back to row 57.
            model()->fetchMore(rootIndex());
            return;
        }
    }
    if (row < 0)
        row = qBound(0, m_lastRow, rows - 1);
    // NoUpdate moves only the current row; currentChanged then stores the new place and key.
    selectionModel()->setCurrentIndex(model()->index(row, 0, rootIndex()), QItemSelectionModel::NoUpdate);
}

void RecordListView::bringIntoView(const QModelIndex &index)
{
    // A list as high as its rows scrolls inside its screen's scroll area.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area)
            continue;
        // Only the nearest scroll area is used: the loop returns there whether or not it holds the
        // list.
        if (area->widget() && area->widget()->isAncestorOf(this)) {
            const QRect row = visualRect(index);
            const QPoint centre = viewport()->mapTo(area->widget(), row.center());
            // The vertical margin is half the row plus 8 px, so an 80 px row is kept whole with 8
            // px to spare on each side.
            area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
        }
        return;
    }
}

void RecordListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with modifiers other than the keypad one is ignored, so the parent can take it.
        if (!current.isValid() || event->modifiers() & ~Qt::KeypadModifier) {
            event->ignore();
            return;
        }
        m_ring = true;
        emit rowActivated(current);
        event->accept();
        return;
    case Qt::Key_Space:
        if (m_spaceActivates && current.isValid()) {
            m_ring = true;
            emit rowActivated(current);
        }
        // Space is accepted even when it does nothing, so it does not go on to a parent.
        event->accept();
        return;
    default:
        break;
    }
    // Any other key, including the arrows the base class handles, brings the ring back; Escape and
    // Tab leave the list, so they do not.
    if (event->key() != Qt::Key_Escape && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        m_ring = true;
        viewport()->update();
    }
    RowListView::keyPressEvent(event);
}

void RecordListView::focusInEvent(QFocusEvent *event)
{
    // Whether a ring shows depends on why focus came, as kit::showsFocusRing decides.
    m_ring = kit::showsFocusRing(event->reason());
    restoreCurrent();
    RowListView::focusInEvent(event);
    // A click is not scrolled into view, so the clicked row does not jump under the pointer.
    if (currentIndex().isValid() && event->reason() != Qt::MouseFocusReason)
        bringIntoView(currentIndex());
}

void RecordListView::focusOutEvent(QFocusEvent *event)
{
    RowListView::focusOutEvent(event);
    // showsRing reads hasFocus, so the ring goes away on this repaint.
    viewport()->update();
}

void RecordListView::mousePressEvent(QMouseEvent *event)
{
    m_ring = false;
    RowListView::mousePressEvent(event);
}

void RecordListView::paintEvent(QPaintEvent *event)
{
    RowListView::paintEvent(event);
    if (!showsRing())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is drawn over what the delegates painted, in viewport coordinates.
    kit::paintFocusRing(painter, QRectF(ringRect(currentIndex())), m_ringRadius);
}

void RecordListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    RowListView::currentChanged(current, previous);
    if (current.isValid()) {
        // Place and key are what restoreCurrent looks for later.
        m_lastRow = current.row();
        m_lastKey = current.data(RecordKeyRole);
        // Scrolling only while focused keeps model changes from moving a list the user is not on.
        if (hasFocus())
            bringIntoView(current);
    }
    viewport()->update();
}

void RecordListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    RowListView::rowsInserted(parent, start, end);
    if (hasFocus())
        restoreCurrent();
}

void RecordListView::reset()
{
    RowListView::reset();
    if (hasFocus())
        restoreCurrent();
}

void RecordListView::setVisible(bool visible)
{
    if (!visible && hasFocus() && parentWidget()) {
        // Hiding a focused widget would otherwise send the keyboard on to the next control. The
        // QPointer clears if the parent goes away.
        m_keeper = parentWidget();
        m_keeper->setFocus(Qt::OtherFocusReason);
    }
    RowListView::setVisible(visible);
    if (!visible || !m_keeper)
        return;
    // Unless the user took the keyboard elsewhere meanwhile.
    if (QApplication::focusWidget() == m_keeper && isVisible())
        setFocus(Qt::OtherFocusReason);
    // Cleared once shown, so a later show does not take the keyboard back.
    m_keeper = nullptr;
}

} // namespace kelvora
