/*
 * Shows a paging controller's items as one widget each, built by the delegate inside a scroll
 * area, with a status widget for progress, error, empty or end placed right after them. sync runs
 * on every changed signal. It extends or rebuilds the item widgets, swaps the status widget when
 * its kind changes, and schedules a near-end check. That check also runs on scrolling, resizing
 * and showing, and asks for the next page once few widgets lie below the view. The visible scroll
 * bar is an overlay kept in step with the area's hidden one.
 */
#include "core/presentation/widgets/paged_list_view.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/presentation/widgets/paging_controller.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"

namespace kelvora {

PagedListView::PagedListView(PagingControllerBase *controller, std::shared_ptr<PagedChildBuilderDelegate> delegate,
                             QWidget *parent)
    : QScrollArea(parent), m_controller(controller), m_delegate(std::move(delegate))
{
    setObjectName(QStringLiteral("pagedList"));
    setFrameShape(QFrame::NoFrame);
    // The content's size is set by fitContent, not by the scroll area.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The built-in vertical bar still tracks range and value; it only stays hidden and drives the
    // overlay.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("pagedListContent"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The trailing stretch keeps rows at the top: items go in before it at their index, and the
    // status right after the items.
    layout->addStretch();
    setWidget(m_content);
    m_content->installEventFilter(this);

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setObjectName(QStringLiteral("pagedListScrollBar"));
    m_scrollBar->hide();
    QScrollBar *own = verticalScrollBar();
    // E.g. a range of 0 to 0 hides the overlay, because there is nothing to scroll.
    connect(own, &QScrollBar::rangeChanged, m_scrollBar, [this](int min, int max) {
        m_scrollBar->setRange(min, max);
        m_scrollBar->setPageStep(verticalScrollBar()->pageStep());
        m_scrollBar->setVisible(max > min);
    });
    connect(own, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    // The two-way link does not loop, since setValue with an unchanged value emits nothing.
    connect(m_scrollBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);

    connect(controller, &PagingControllerBase::changed, this, &PagedListView::sync);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PagedListView::checkNearEnd);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &PagedListView::scheduleCheck);
    // Builds what the controller already holds, because no changed signal came before the
    // connection.
    sync();
}

PagedListView::~PagedListView() = default;

void PagedListView::setSpacing(int spacing)
{
    static_cast<QVBoxLayout *>(m_content->layout())->setSpacing(spacing);
}

void PagedListView::setPadding(QMargins padding)
{
    m_content->layout()->setContentsMargins(padding);
}

QList<QWidget *> PagedListView::itemWidgets() const
{
    return m_items;
}

void PagedListView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Called on every show, not only the first.
    if (m_controller)
        m_controller->start();
    scheduleCheck();
}

void PagedListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitContent();
    placeScrollBar();
    scheduleCheck();
}

bool PagedListView::eventFilter(QObject *watched, QEvent *event)
{
    // A layout request means the rows' height may have changed, so the content is refitted before
    // the scroll range goes stale.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        fitContent();
    return QScrollArea::eventFilter(watched, event);
}

void PagedListView::fitContent()
{
    const int width = viewport()->width();
    QLayout *layout = m_content->layout();
    // E.g. a viewport 300 wide whose rows need 900 makes the content 300 by 900. If they need 200
    // and the viewport is 500 high, it stays 500, so a filling status stretches over the view.
    const int needed =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const QSize size(width, qMax(needed, viewport()->height()));
    if (m_content->size() != size)
        m_content->resize(size);
}

void PagedListView::placeScrollBar()
{
    const QRect area = viewport()->geometry();
    const int width = m_scrollBar->sizeHint().width();
    // E.g. a viewport at x 0 and 400 wide, with a bar 8 wide: right() is 399, so the bar starts at
    // x 392.
    m_scrollBar->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
    // Kept above the viewport, which it overlaps.
    m_scrollBar->raise();
}

void PagedListView::sync()
{
    if (!m_controller)
        return;
    auto *layout = static_cast<QVBoxLayout *>(m_content->layout());
    // A refresh starts the list anew.
    if (m_controller->generation() != m_generation || m_controller->itemCount() < m_items.size()) {
        m_generation = m_controller->generation();
        qDeleteAll(m_items);
        m_items.clear();
    }
    // Only the tail is built: e.g. 10 widgets and 25 items builds items 10 to 24 at layout
    // positions 10 to 24, ahead of the status and stretch.
    for (int i = int(m_items.size()); i < m_controller->itemCount(); ++i) {
        QWidget *item = m_delegate->item(m_content, m_controller->itemAt(i), i);
        layout->insertWidget(i, item);
        m_items.append(item);
    }

    enum Kind { none, firstProgress, newProgress, firstError, newError, empty };
    Kind kind = none;
    switch (m_controller->status()) {
    case PagingStatus::loadingFirstPage:
        kind = firstProgress;
        break;
    case PagingStatus::ongoing:
        // An ongoing list with no request out has the same kind as a completed one, and both get
        // the noMoreItems widget.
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
        kind = none;
        break;
    }
    // An unchanged kind keeps the present widget, so a new page does not recreate its progress.
    if (kind != m_statusKind) {
        m_statusKind = kind;
        if (m_status) {
            // Its own retry button may be what got us here: delete it later.
            m_status->hide();
            // Unparenting takes it out of the layout at once, before the replacement goes in at
            // the same place.
            m_status->setParent(nullptr);
            m_status->deleteLater();
            m_status = nullptr;
        }
        switch (kind) {
        case firstProgress:
            m_status = m_delegate->firstPageProgress(m_content);
            break;
        case newProgress:
            m_status = m_delegate->newPageProgress(m_content);
            break;
        case firstError:
            m_status = m_delegate->firstPageError(m_content);
            break;
        case newError:
            m_status = m_delegate->newPageError(m_content);
            break;
        case empty:
            m_status = m_delegate->noItemsFound(m_content);
            break;
        case none:
            m_status = m_delegate->noMoreItems(m_content);
            break;
        }
        if (m_status) {
            // In place of the list the status fills the view; after items it takes its own height.
            const bool fills = kind == firstProgress || kind == firstError || kind == empty;
            // Index itemCount is just after the items; stretch 1 lets a filling status take the
            // room the trailing stretch would.
            layout->insertWidget(int(m_items.size()), m_status, fills ? 1 : 0);
            m_status->show();
        }
    }
    // Scheduled even when nothing changed, so a page that leaves the view unfilled leads to the
    // next one.
    scheduleCheck();
}

void PagedListView::scheduleCheck()
{
    // Several triggers in one pass of the event loop become a single check.
    if (m_checkScheduled)
        return;
    m_checkScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_checkScheduled = false;
        checkNearEnd();
    });
}

void PagedListView::checkNearEnd()
{
    if (!m_controller || !isVisible() || m_controller->status() != PagingStatus::ongoing ||
        m_controller->isRequestPending())
        return;
    // Positions are only known once pending layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int visibleBottom = verticalScrollBar()->value() + viewport()->height();
    int below = 0;
    // Counts widgets from the last upward while their top is at or below the visible bottom. E.g.
    // scroll 600 and viewport 400 give 1000, so tops 1300 and 1100 count 2; that requests a page
    // if prefetchItems is at least 2.
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
        if ((*it)->geometry().top() < visibleBottom)
            break;
        ++below;
    }
    // With no item widgets the count is zero, so an ongoing list with none shown asks at once.
    if (below <= prefetchItems)
        m_controller->requestNextPage();
}

} // namespace kelvora
