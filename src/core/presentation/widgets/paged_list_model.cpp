/*
 * Mirrors a paging controller's items as a flat list model, plus a view that owns that model and
 * its delegate. The model keeps its own row count and generation, and moves them on each changed
 * signal either as rows appended at the end or as a full reset. data gives only a row index and a
 * record key. fetchMore forwards to the controller's next-page request, and the view starts the
 * controller when shown.
 */
#include "core/presentation/widgets/paged_list_model.h"

#include "core/presentation/widgets/paging_controller.h"

namespace kelvora {

PagedListModel::PagedListModel(PagingControllerBase *controller, QObject *parent)
    : QAbstractListModel(parent), m_controller(controller), m_rows(controller->itemCount()),
      m_generation(controller->generation())
{
    connect(controller, &PagingControllerBase::changed, this, &PagedListModel::sync);
}

const std::any &PagedListModel::itemAt(int row) const
{
    return m_controller->itemAt(row);
}

int PagedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    if (role == RecordListView::RecordKeyRole)
        return m_controller ? m_controller->keyAt(index.row()) : QVariant();
    return role == ItemRole ? QVariant(index.row()) : QVariant();
}

bool PagedListModel::canFetchMore(const QModelIndex &parent) const
{
    // fetchMore repeats these checks, so a view calling it again while a request is out sends no
    // second request.
    return !parent.isValid() && m_controller && m_controller->status() == PagingStatus::ongoing &&
           m_controller->nextPageKey() && !m_controller->isRequestPending();
}

void PagedListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_controller->requestNextPage();
}

void PagedListModel::sync()
{
    // A change announced while rows are being announced (a view asking for
    // more from inside the signal) waits: the same rows would go in twice.
    if (m_syncing) {
        m_changedWhileSyncing = true;
        return;
    }
    m_syncing = true;
    do {
        m_changedWhileSyncing = false;
        const int count = m_controller ? m_controller->itemCount() : 0;
        const quint64 generation = m_controller ? m_controller->generation() : 0;
        // A page only ever adds rows at the end; anything else starts the list anew.
        if (generation == m_generation && count > m_rows) {
            // E.g. 20 rows and a count of 30 in the same generation inserts rows 20 to 29.
            beginInsertRows({}, m_rows, count - 1);
            m_rows = count;
            endInsertRows();
        } else if (generation != m_generation || count != m_rows) {
            // A new generation, or fewer items than rows, resets the view, which then reads every
            // row again.
            beginResetModel();
            m_rows = count;
            m_generation = generation;
            endResetModel();
        }
    } while (m_changedWhileSyncing);
    m_syncing = false;
}

PagedItemView::PagedItemView(PagedListModel *model, QStyledItemDelegate *delegate, QWidget *parent)
    : RecordListView(parent), m_model(model)
{
    m_model->setParent(this);
    delegate->setParent(this);
    setModel(m_model);
    setItemDelegate(delegate);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view takes one row's size for all rows, so each row gets that height.
    setUniformRowHeights(true);
}

void PagedItemView::showEvent(QShowEvent *event)
{
    RecordListView::showEvent(event);
    if (PagingControllerBase *controller = m_model->controller())
        controller->start();
}

} // namespace kelvora
