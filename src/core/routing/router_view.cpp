/*
 * Shows the router's screens and modals as a stack of layers in one child area. A page layer is
 * the page itself; a modal layer is a dimming scrim that holds the modal's content. restack runs
 * after every change: it drops layers whose widgets are gone, shows and raises everything from the
 * topmost page upward, moves focus into the top layer, and hides the pages below. An event filter
 * on scrims and modal contents places modals again when their layout changes, and turns presses
 * outside a dismissible modal into modalDismissRequested, as Escape does.
 */
#include "core/routing/router_view.h"

#include "core/routing/app_router.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>

namespace kelvora {

namespace {

// The duration in milliseconds of both the page slide and the modal slide-up.
constexpr int slideMs = 220;

// Dims and blocks everything under a modal.
class ModalScrim final : public QWidget {
public:
    explicit ModalScrim(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("modalScrim")); }
    Q_DISABLE_COPY_MOVE(ModalScrim)

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // An alpha of 110 out of 255 leaves the screen underneath visible but dimmed.
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
};

// A widget is a stop only when its policy includes Tab focus, it passes focus to no proxy, and it
// is visible and enabled.
bool canTakeTabFocus(const QWidget *widget)
{
    // A scroll area shows no focus: the controls inside it are the stops,
    // and the area follows them.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() && widget->isVisible() &&
           widget->isEnabled() && !qobject_cast<const QScrollArea *>(widget);
}

// The children as a reader meets them: row by row from the top, each row
// from the left. A child whose middle lies within a row's height stands in
// that row (a button beside a field, a floating button over a list).
QList<QWidget *> inReadingOrder(const QWidget *parent)
{
    QList<QWidget *> children;
    for (QObject *object : parent->children()) {
        // Windows among the children and hidden widgets are left out.
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && child->isVisible())
            children.append(child);
    }
    // Sorting by top edge first lets the row scan below move forward only; stable_sort keeps
    // creation order among widgets with the same top.
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget *a, const QWidget *b) { return a->geometry().top() < b->geometry().top(); });
    QList<QWidget *> ordered;
    qsizetype rowStart = 0;
    while (rowStart < children.size()) {
        const QRect first = children.at(rowStart)->geometry();
        qsizetype rowEnd = rowStart + 1;
        // A row ends at the first child whose vertical middle falls below the bottom of the row's
        // first child. For example, if the first child spans y 0 to 39, a child at 10 to 50
        // (middle 30) joins its row, and one at 40 to 80 (middle 60) starts the next.
        while (rowEnd < children.size() && children.at(rowEnd)->geometry().center().y() <= first.bottom())
            ++rowEnd;
        QList<QWidget *> row = children.mid(rowStart, rowEnd - rowStart);
        std::stable_sort(row.begin(), row.end(), [](const QWidget *a, const QWidget *b) {
            return a->geometry().left() < b->geometry().left();
        });
        ordered.append(row);
        rowStart = rowEnd;
    }
    return ordered;
}

// Depth first: each child is followed by all of its descendants before its next sibling, so a
// group's controls stay together in Tab order.
void collectInReadingOrder(const QWidget *parent, QList<QWidget *> &widgets)
{
    for (QWidget *child : inReadingOrder(parent)) {
        widgets.append(child);
        collectInReadingOrder(child, widgets);
    }
}

QList<QWidget *> tabStops(const QWidget *layer)
{
    QList<QWidget *> widgets;
    collectInReadingOrder(layer, widgets);
    // Containers are walked for their children, but only focusable widgets remain as stops.
    widgets.removeIf([](const QWidget *widget) { return !canTakeTabFocus(widget); });
    return widgets;
}

} // namespace

RouterView::RouterView(AppRouter *router, QWidget *parent)
    : QWidget(parent), m_router(router), m_area(new QWidget(this))
{
    setObjectName(QStringLiteral("routerView"));
    m_area->setObjectName(QStringLiteral("routerPages"));
}

void RouterView::addPage(QWidget *page)
{
    // The first screen appears at once: there is nothing for it to slide over.
    const bool first = currentPage() == nullptr;
    page->setParent(m_area);
    page->setGeometry(m_area->rect());
    // A page layer's widget and content are the same widget; modal and dismissible are off, and
    // the style only matters for modals.
    m_layers.append({page, page, false, ModalStyle::sheet, false, {}});
    restack();
    if (!first)
        slideIn(page);
}

void RouterView::insertPage(QWidget *page, QWidget *before)
{
    // A null or unknown `before` falls back to addPage, which also slides the page in; a page
    // inserted below another does not animate.
    const auto it = std::find_if(m_layers.begin(), m_layers.end(),
                                 [before](const Layer &layer) { return before && layer.content == before; });
    if (it == m_layers.end()) {
        addPage(page);
        return;
    }
    page->setParent(m_area);
    page->setGeometry(m_area->rect());
    m_layers.insert(it, {page, page, false, ModalStyle::sheet, false, {}});
    restack();
}

void RouterView::removePage(QWidget *page)
{
    remove(page);
}

QWidget *RouterView::currentPage() const
{
    // Walks down from the top and skips modal layers, so a page under an open sheet is still the
    // current page.
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        if (!it->modal && it->widget)
            return it->widget;
    }
    return nullptr;
}

void RouterView::addModal(QWidget *content, ModalStyle style, bool dismissible)
{
    auto *scrim = new ModalScrim(m_area);
    scrim->setGeometry(m_area->rect());
    // The filter on the scrim catches presses outside the content, for dismissal.
    scrim->installEventFilter(this);
    content->setParent(scrim);
    content->setAttribute(Qt::WA_StyledBackground);
    // A sheet or dialog that grows (an error line shows) is placed again.
    content->installEventFilter(this);
    m_layers.append({scrim, content, true, style, dismissible, {}});
    // Placed before it is shown, so the content appears at its final spot, which slideUp then uses
    // as its end point.
    placeModal(m_layers.constLast());
    content->show();
    restack();
    content->setFocus(Qt::OtherFocusReason);
    // Dialogs appear in place; both kinds of sheet slide up from the bottom edge.
    if (style != ModalStyle::dialog)
        slideUp(content);
}

void RouterView::removeModal(QWidget *content)
{
    remove(content);
}

QWidget *RouterView::topModal() const
{
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        if (it->modal && it->content)
            return it->content;
    }
    return nullptr;
}

QWidget *RouterView::layerContentOf(const QWidget *widget) const
{
    for (const Layer &layer : m_layers) {
        // Matches a widget anywhere inside a layer's content; a widget outside every layer gives
        // null.
        if (layer.content && (layer.content == widget || layer.content->isAncestorOf(widget)))
            return layer.content;
    }
    return nullptr;
}

void RouterView::remove(QWidget *content)
{
    if (!content)
        return;
    const auto it = std::find_if(m_layers.begin(), m_layers.end(),
                                 [content](const Layer &layer) { return layer.content == content; });
    // A widget that is in no layer is still hidden and deleted.
    if (it == m_layers.end()) {
        content->hide();
        content->deleteLater();
        return;
    }
    // Kept in a QPointer, so the hide and delete are skipped if the widget is already gone by
    // then.
    const QPointer<QWidget> widget = it->widget;
    m_layers.erase(it);
    // The layer that shows now takes the focus before this one goes.
    restack();
    if (widget) {
        widget->hide();
        widget->deleteLater(); // a scrim takes its content with it
    }
}

const RouterView::Layer *RouterView::topLayer() const
{
    return m_layers.isEmpty() ? nullptr : &m_layers.constLast();
}

void RouterView::restack()
{
    // A layer whose widget went elsewhere is no layer any more.
    for (qsizetype i = m_layers.size() - 1; i >= 0; --i) {
        // Scanned from the end, so removeAt does not shift layers that are still to be visited; a
        // scrim whose content is gone is deleted along with its layer.
        Layer &layer = m_layers[i];
        if (layer.widget && layer.content)
            continue;
        if (layer.widget)
            layer.widget->deleteLater();
        m_layers.removeAt(i);
    }
    // topPage is the index of the highest page layer; when only modals exist, it stays 0.
    qsizetype topPage = 0;
    for (qsizetype i = 0; i < m_layers.size(); ++i) {
        if (!m_layers[i].modal)
            topPage = i;
    }
    for (qsizetype i = topPage; i < m_layers.size(); ++i) {
        m_layers[i].widget->show();
        m_layers[i].widget->raise();
    }

    if (!m_layers.isEmpty()) {
        Layer &top = m_layers.last();
        QWidget *focus = QApplication::focusWidget();
        const bool focusInView = focus && m_area->isAncestorOf(focus);
        // Focus moves only when it is not already in the top layer and is either nowhere or inside
        // this view, so focus in another window is left alone.
        if (!(focus && top.widget->isAncestorOf(focus)) && (!focus || focusInView)) {
            // Each layer gets back the focus it had when it is shown again.
            for (Layer &layer : m_layers) {
                // The layer holding the current focus remembers the widget and its index among the
                // layer's tab stops, for when that layer is on top again.
                if (focusInView && layer.widget->isAncestorOf(focus)) {
                    layer.lastFocus = focus;
                    layer.lastStop = tabStops(layer.widget).indexOf(focus);
                }
            }
            QWidget *target = top.lastFocus;
            // For example, if the saved stop was index 5 and the redrawn layer has 3 stops, focus
            // goes to index 2, the last one. With no saved index or no stops, it goes to the
            // layer's content.
            if (!target || !target->isVisible() || !target->isEnabled()) {
                // Drawn again while covered (a list after a write): the control now in its place.
                const QList<QWidget *> stops = top.lastStop >= 0 ? tabStops(top.widget) : QList<QWidget *>();
                target = stops.isEmpty() ? top.content.data() : stops.at(qMin(top.lastStop, stops.size() - 1));
            }
            target->setFocus(Qt::OtherFocusReason);
        }
    }

    // Pages below the top page are hidden last, after focus has left them.
    for (qsizetype i = 0; i < topPage; ++i)
        m_layers[i].widget->hide();
}

void RouterView::placeModal(const Layer &layer) const
{
    if (!layer.widget || !layer.content)
        return;
    const QRect area = m_area->rect();
    layer.widget->setGeometry(area);
    QWidget *content = layer.content;
    // The larger of the size hint and the minimum size hint, so a modal is not laid out below its
    // minimum.
    const QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
    // Wrapped texts need the height for the width they get, not for their hint's.
    const auto heightFor = [content, hint](int width) {
        return content->hasHeightForWidth() ? qMax(content->heightForWidth(width), content->minimumSizeHint().height())
                                            : hint.height();
    };
    switch (layer.style) {
    case ModalStyle::fullHeightSheet:
        content->setGeometry(0, 0, area.width(), area.height());
        break;
    case ModalStyle::sheet: {
        // A sheet spans the full width and sits at the bottom, at least 120 high and at most nine
        // tenths of the area. For example, an area 800 high and content wanting 900 gives a height
        // of 720 at y 80.
        const int height = qMin(qMax(heightFor(area.width()), 120), area.height() * 9 / 10);
        content->setGeometry(0, area.height() - height, area.width(), height);
        break;
    }
    case ModalStyle::dialog: {
        // A dialog takes four fifths of the width, or its hint if wider, while keeping 16 on each
        // side and its own maximum width. For example, an area 400 wide with a hint of 250 gives
        // max(250, 320) = 320, then min(320, 368) = 320, centred at x 40.
        const int w = std::min({qMax(hint.width(), area.width() * 4 / 5), area.width() - 32, content->maximumWidth()});
        // Its height follows the chosen width, with 16 kept above and below.
        const int h = qMin(heightFor(w), area.height() - 32);
        content->setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
        break;
    }
    }
}

void RouterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layer area follows the view's size, and each layer is fitted again: pages fill the area,
    // and modals are placed by their style.
    m_area->setGeometry(rect());
    for (const Layer &layer : std::as_const(m_layers)) {
        if (!layer.widget)
            continue;
        if (layer.modal)
            placeModal(layer);
        else
            layer.widget->setGeometry(m_area->rect());
    }
}

bool RouterView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        for (const Layer &layer : std::as_const(m_layers)) {
            // A full-height sheet is placed to fill the area whatever its content asks for, so its
            // layout requests need no new placement.
            if (layer.modal && layer.content == watched && layer.style != ModalStyle::fullHeightSheet)
                placeModal(layer);
        }
    }
    const Layer *top = topLayer();
    // Only a mouse press on the top layer's scrim is handled here; everything else goes to the
    // default filter.
    if (event->type() != QEvent::MouseButtonPress || !top || !top->modal || watched != top->widget)
        return QWidget::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // The press position is in scrim coordinates, the same ones as the content's geometry, so a
    // press outside a dismissible modal asks for dismissal.
    if (top->content && top->dismissible && !top->content->geometry().contains(mouse->position().toPoint()))
        emit modalDismissRequested(top->content);
    // The press is swallowed either way, so nothing under the modal sees it.
    return true;
}

void RouterView::keyPressEvent(QKeyEvent *event)
{
    const Layer *top = topLayer();
    // Escape dismisses only a dismissible top modal; otherwise the key goes on to QWidget.
    if (event->key() == Qt::Key_Escape && top && top->modal && top->dismissible) {
        emit modalDismissRequested(top->content);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool RouterView::focusNextPrevChild(bool next)
{
    // Tab goes round the top layer only: nothing under a sheet or a screen takes the focus.
    const Layer *top = topLayer();
    QWidget *focus = QApplication::focusWidget();
    // Focus outside this view's layers gets Qt's usual Tab handling.
    if (!top || !top->widget || !focus || !m_area->isAncestorOf(focus))
        return QWidget::focusNextPrevChild(next);
    // Tab follows what the eye reads, not the order the widgets were made in.
    QList<QWidget *> widgets;
    collectInReadingOrder(top->widget, widgets);
    const qsizetype count = widgets.size();
    // With nothing in the layer, Tab is still taken, so focus does not leave the top layer.
    if (count == 0)
        return true;
    const qsizetype at = widgets.indexOf(focus);
    const qsizetype step = next ? 1 : -1;
    // From outside the layer's widgets (the screen itself), Tab starts at the
    // first stop and Shift+Tab at the last.
    qsizetype index = at >= 0 ? at : (next ? -1 : count);
    for (qsizetype tried = 0; tried < count; ++tried) {
        // The double modulo wraps in both directions. For example, with count 4, index 0 and step
        // -1, (-1 % 4 + 4) % 4 = 3.
        index = ((index + step) % count + count) % count;
        QWidget *candidate = widgets.at(index);
        // Coming back round to the focused widget means no other stop exists, so focus stays where
        // it is.
        if (candidate == focus)
            return true;
        if (canTakeTabFocus(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Every area it scrolls in brings it into sight, wherever Tab came from.
            for (QWidget *up = candidate->parentWidget(); up && up != top->widget; up = up->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(up);
                    area && area->widget() && area->widget()->isAncestorOf(candidate))
                    area->ensureWidgetVisible(candidate);
            }
            return true;
        }
    }
    return true;
}

void RouterView::slideIn(QWidget *page)
{
    // There is no slide when animation is off, the view is hidden or it has no width; the page
    // then simply stands in place.
    if (!m_animated || !isVisible() || width() <= 0)
        return;
    // Parented to the page, the animation is deleted with it if the page goes mid-slide.
    auto *animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(slideMs);
    animation->setStartValue(QPoint(width(), 0));
    animation->setEndValue(QPoint(0, 0));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouterView::slideUp(QWidget *content)
{
    if (!m_animated || !isVisible() || height() <= 0)
        return;
    auto *animation = new QPropertyAnimation(content, "pos", content);
    animation->setDuration(slideMs);
    // Starts just below the area and ends at the spot that placeModal set.
    animation->setStartValue(QPoint(content->x(), m_area->height()));
    animation->setEndValue(content->pos());
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kelvora
