#include "core/presentation/widgets/paged_item_list.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/paging_controller.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"

namespace kelvora {

PagedItemList::PagedItemList(PagedItemView *view, std::shared_ptr<PagedChildBuilderDelegate> states, QWidget *parent)
    : QWidget(parent), m_view(view), m_states(std::move(states)), m_controller(view->pagedModel()->controller())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_view->setParent(this);
    column->addWidget(m_view, 1);
    m_view->viewport()->installEventFilter(this);
    if (m_controller)
        connect(m_controller, &PagingControllerBase::changed, this, &PagedItemList::sync);
    sync();
}

void PagedItemList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_controller)
        m_controller->start();
}

bool PagedItemList::eventFilter(QObject *watched, QEvent *event)
{
    // The rows' room is known only once the view is laid out.
    if (watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &PagedItemList::fillViewport);
    return QWidget::eventFilter(watched, event);
}

void PagedItemList::fillViewport()
{
    PagedListModel *model = m_view->pagedModel();
    const int rows = model->rowCount();
    if (!m_view->isVisible() || rows == 0 || !model->canFetchMore({}))
        return;
    // The list's own height: the view may not be laid out yet when it just
    // took the place of the first page's progress.
    const int room = qMax(height(), m_view->viewport()->height());
    int rowsHeight = 0;
    for (int row = 0; row < rows && rowsHeight <= room; ++row)
        rowsHeight += m_view->sizeHintForRow(row);
    if (rowsHeight <= room)
        model->fetchMore({});
}

void PagedItemList::sync()
{
    enum Kind { none, firstProgress, newProgress, firstError, newError, empty };
    Kind kind = none;
    if (m_controller) {
        switch (m_controller->status()) {
        case PagingStatus::loadingFirstPage:
            kind = firstProgress;
            break;
        case PagingStatus::ongoing:
            kind = m_controller->isRequestPending() ? newProgress : none;
            break;
        case PagingStatus::firstPageError:
            kind = firstError;
            break;
        case PagingStatus::subsequentPageError:
            kind = newError;
            break;
        case PagingStatus::noItemsFound:
            kind = empty;
            break;
        case PagingStatus::completed:
            break;
        }
    }
    // Rows that do not fill the view ask for the next page themselves: the
    // view asks only when scrolled, and it was hidden while they came.
    if (kind == none)
        QTimer::singleShot(0, this, &PagedItemList::fillViewport);
    if (kind == m_statusKind)
        return;
    m_statusKind = kind;
    if (m_status) {
        // Its own retry button may be what got us here: delete it later.
        m_status->hide();
        m_status->setParent(nullptr);
        m_status->deleteLater();
        m_status = nullptr;
    }
    switch (kind) {
    case firstProgress:
        m_status = m_states->firstPageProgress(this);
        break;
    case newProgress:
        m_status = m_states->newPageProgress(this);
        break;
    case firstError:
        m_status = m_states->firstPageError(this);
        break;
    case newError:
        m_status = m_states->newPageError(this);
        break;
    case empty:
        m_status = m_states->noItemsFound(this);
        break;
    case none:
        break;
    }
    // A first page's state takes the rows' place; a later page's goes under them.
    const bool replacesRows = kind == firstProgress || kind == firstError || kind == empty;
    m_view->setVisible(!replacesRows);
    if (m_status) {
        auto *column = static_cast<QVBoxLayout *>(layout());
        column->addWidget(m_status, replacesRows ? 1 : 0);
        m_status->show();
    }
}

} // namespace kelvora
