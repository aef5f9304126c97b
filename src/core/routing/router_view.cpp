#include "core/routing/router_view.h"

#include "core/routing/app_router.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStackedWidget>

namespace kelvora {

RouterView::RouterView(AppRouter *router, QWidget *parent)
    : QWidget(parent), m_router(router), m_pages(new QStackedWidget(this)), m_scrim(new QWidget(this))
{
    setObjectName(QStringLiteral("routerView"));
    m_pages->setObjectName(QStringLiteral("routerPages"));
    m_scrim->setObjectName(QStringLiteral("modalScrim"));
    m_scrim->setAttribute(Qt::WA_StyledBackground);
    m_scrim->setStyleSheet(QStringLiteral("#modalScrim { background-color: rgba(0, 0, 0, 110); }"));
    m_scrim->hide();
    m_scrim->installEventFilter(this);
}

void RouterView::addPage(QWidget *page)
{
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    slideIn(page, true);
}

void RouterView::revealPage(QWidget *page)
{
    if (m_pages->indexOf(page) < 0)
        return;
    m_pages->setCurrentWidget(page);
}

void RouterView::removePage(QWidget *page)
{
    if (!page)
        return;
    m_pages->removeWidget(page);
    page->hide();
    page->deleteLater();
}

QWidget *RouterView::currentPage() const
{
    return m_pages->currentWidget();
}

void RouterView::addModal(QWidget *content, ModalStyle style, bool dismissible)
{
    content->setParent(m_scrim);
    content->setAttribute(Qt::WA_StyledBackground);
    m_modals.append({content, style, dismissible});
    m_scrim->show();
    m_scrim->raise();
    layoutModals();
    content->show();
    content->raise();
    content->setFocus();
}

void RouterView::removeModal(QWidget *content)
{
    m_modals.removeIf([content](const Modal &m) { return m.content == content || !m.content; });
    if (content) {
        content->hide();
        content->deleteLater();
    }
    m_scrim->setVisible(!m_modals.isEmpty());
    layoutModals();
}

QWidget *RouterView::topModal() const
{
    for (auto it = m_modals.crbegin(); it != m_modals.crend(); ++it) {
        if (it->content)
            return it->content;
    }
    return nullptr;
}

void RouterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_pages->setGeometry(rect());
    m_scrim->setGeometry(rect());
    layoutModals();
}

bool RouterView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_scrim || m_modals.isEmpty())
        return QWidget::eventFilter(watched, event);
    const Modal &top = m_modals.constLast();
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (top.content && !top.content->geometry().contains(mouse->position().toPoint()) && top.dismissible)
            emit modalDismissRequested(top.content);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RouterView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_modals.isEmpty() && m_modals.constLast().dismissible) {
        emit modalDismissRequested(m_modals.constLast().content);
        return;
    }
    QWidget::keyPressEvent(event);
}

void RouterView::slideIn(QWidget *page, bool fromRight)
{
    if (!m_animated || !isVisible() || width() <= 0)
        return;
    auto *animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(220);
    animation->setStartValue(QPoint(fromRight ? width() : -width(), 0));
    animation->setEndValue(QPoint(0, 0));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouterView::layoutModals()
{
    const QRect area = m_scrim->rect();
    for (const Modal &modal : std::as_const(m_modals)) {
        if (!modal.content)
            continue;
        const QSize hint = modal.content->sizeHint().expandedTo(modal.content->minimumSizeHint());
        if (modal.style == ModalStyle::sheet) {
            const int height = qMin(qMax(hint.height(), 120), area.height() * 9 / 10);
            modal.content->setGeometry(0, area.height() - height, area.width(), height);
        } else {
            const int w = qMin(qMax(hint.width(), area.width() * 4 / 5), area.width() - 32);
            const int h = qMin(hint.height(), area.height() - 32);
            modal.content->setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
        }
    }
}

} // namespace kelvora
