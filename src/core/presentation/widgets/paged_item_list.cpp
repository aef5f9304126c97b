#include "core/presentation/widgets/paged_item_list.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/paging_controller.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"

namespace kelvora {

// The scrolled rows of a list of item widgets. The status stands after the
// rows inside the scrolled part, so a later page's progress scrolls with them.
class PagedRowsArea final : public QScrollArea {
public:
    PagedRowsArea(PagingControllerBase *controller, QWidget *parent) : QScrollArea(parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("pagedList"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_content = new QWidget;
        m_content->setObjectName(QStringLiteral("pagedListContent"));
        auto *layout = new QVBoxLayout(m_content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch();
        setWidget(m_content);
        m_content->installEventFilter(this);

        m_scrollBar = new QScrollBar(Qt::Vertical, this);
        m_scrollBar->setObjectName(QStringLiteral("pagedListScrollBar"));
        m_scrollBar->hide();
        QScrollBar *own = QScrollArea::verticalScrollBar();
        connect(own, &QScrollBar::rangeChanged, m_scrollBar, [this](int min, int max) {
            m_scrollBar->setRange(min, max);
            m_scrollBar->setPageStep(QScrollArea::verticalScrollBar()->pageStep());
            m_scrollBar->setVisible(max > min);
        });
        connect(own, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
        connect(m_scrollBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
        connect(own, &QScrollBar::valueChanged, this, [this] { checkNearEnd(); });
        connect(own, &QScrollBar::rangeChanged, this, [this] { scheduleCheck(); });
    }

    QWidget *content() const { return m_content; }
    const QList<QWidget *> &items() const { return m_items; }
    QVBoxLayout *column() const { return static_cast<QVBoxLayout *>(m_content->layout()); }

    // Builds the widgets of the items loaded since; a refresh starts anew.
    void syncItems(const PagedChildBuilderDelegate &builders)
    {
        if (m_controller->generation() != m_generation || m_controller->itemCount() < m_items.size()) {
            m_generation = m_controller->generation();
            qDeleteAll(m_items);
            m_items.clear();
        }
        for (int i = int(m_items.size()); i < m_controller->itemCount(); ++i) {
            QWidget *item = builders.item(m_content, m_controller->itemAt(i), i);
            column()->insertWidget(i, item);
            m_items.append(item);
        }
    }

    // In place of the rows the status fills the view; after them it takes its own height.
    void placeStatus(QWidget *status, bool fills)
    {
        column()->insertWidget(int(m_items.size()), status, fills ? 1 : 0);
    }

    void scheduleCheck()
    {
        if (m_checkScheduled)
            return;
        m_checkScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_checkScheduled = false;
            checkNearEnd();
        });
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QScrollArea::showEvent(event);
        scheduleCheck();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fitContent();
        placeScrollBar();
        scheduleCheck();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_content && event->type() == QEvent::LayoutRequest)
            fitContent();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The rows as high as they need for the view's width: the scroll area's
    // own resizing squeezes rows of wrapped text added while it shows.
    void fitContent()
    {
        const int width = viewport()->width();
        QLayout *layout = m_content->layout();
        const int needed =
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
        const QSize size(width, qMax(needed, viewport()->height()));
        if (m_content->size() != size)
            m_content->resize(size);
    }

    // Drawn over the rows' right padding rather than beside the viewport, so
    // the rows keep their width and their shadows when the list scrolls.
    void placeScrollBar()
    {
        const QRect area = viewport()->geometry();
        const int width = m_scrollBar->sizeHint().width();
        m_scrollBar->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
        m_scrollBar->raise();
    }

    void checkNearEnd()
    {
        if (!m_controller || !isVisible() || m_controller->status() != PagingStatus::ongoing ||
            m_controller->isRequestPending())
            return;
        // Positions are only known once pending layouts have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int visibleBottom = QScrollArea::verticalScrollBar()->value() + viewport()->height();
        int below = 0;
        for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
            if ((*it)->geometry().top() < visibleBottom)
                break;
            ++below;
        }
        if (below <= PagedItemList::prefetchItems)
            m_controller->requestNextPage();
    }

    QPointer<PagingControllerBase> m_controller;
    QWidget *m_content;
    QScrollBar *m_scrollBar;
    QList<QWidget *> m_items;
    quint64 m_generation = 0;
    bool m_checkScheduled = false;
};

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

PagedItemList::PagedItemList(PagingControllerBase *controller, std::shared_ptr<PagedChildBuilderDelegate> builders,
                             QWidget *parent)
    : QWidget(parent), m_rows(new PagedRowsArea(controller, this)), m_states(std::move(builders)),
      m_controller(controller)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_rows, 1);
    connect(controller, &PagingControllerBase::changed, this, &PagedItemList::sync);
    sync();
}

PagedItemList::~PagedItemList() = default;

QScrollBar *PagedItemList::verticalScrollBar() const
{
    return m_rows ? m_rows->verticalScrollBar() : m_view->verticalScrollBar();
}

QWidget *PagedItemList::viewport() const
{
    return m_rows ? m_rows->viewport() : m_view->viewport();
}

QWidget *PagedItemList::content() const
{
    return m_rows ? m_rows->content() : m_view->viewport();
}

QList<QWidget *> PagedItemList::itemWidgets() const
{
    return m_rows ? m_rows->items() : QList<QWidget *>();
}

void PagedItemList::setSpacing(int spacing)
{
    if (m_rows)
        m_rows->column()->setSpacing(spacing);
}

void PagedItemList::setPadding(QMargins padding)
{
    if (m_rows)
        m_rows->column()->setContentsMargins(padding);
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
    if (m_view && watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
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
    if (m_rows && m_controller)
        m_rows->syncItems(*m_states);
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
    if (m_view && kind == none)
        QTimer::singleShot(0, this, &PagedItemList::fillViewport);
    if (m_rows)
        m_rows->scheduleCheck();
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
    QWidget *parent = m_rows ? m_rows->content() : this;
    switch (kind) {
    case firstProgress:
        m_status = m_states->firstPageProgress(parent);
        break;
    case newProgress:
        m_status = m_states->newPageProgress(parent);
        break;
    case firstError:
        m_status = m_states->firstPageError(parent);
        break;
    case newError:
        m_status = m_states->newPageError(parent);
        break;
    case empty:
        m_status = m_states->noItemsFound(parent);
        break;
    case none:
        m_status = m_states->noMoreItems(parent);
        break;
    }
    // A first page's state takes the rows' place; a later page's goes under them.
    const bool replacesRows = kind == firstProgress || kind == firstError || kind == empty;
    if (m_view)
        m_view->setVisible(!replacesRows);
    if (m_status) {
        if (m_rows)
            m_rows->placeStatus(m_status, replacesRows);
        else
            static_cast<QVBoxLayout *>(layout())->addWidget(m_status, replacesRows ? 1 : 0);
        m_status->show();
    }
}

} // namespace kelvora
