#include "core/presentation/base/tap_outside_focus.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include "core/routing/app_router.h"
#include "core/routing/router_view.h"

namespace kelvora {

namespace {
// Inside the control that hands its focus to `focused`: a part of the same field.
bool partOfField(const QWidget *target, const QWidget *focused)
{
    for (const QWidget *up = target; up; up = up->parentWidget()) {
        if (up == focused || up->focusProxy() == focused)
            return true;
    }
    return false;
}

// The screen or the modal's content that holds `widget`.
QWidget *layerOf(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (const auto *view = qobject_cast<const RouterView *>(up))
            return view->layerContentOf(widget);
    }
    return nullptr;
}
} // namespace

TapOutsideReleasesFocus::TapOutsideReleasesFocus(QWidget *scope, QObject *parent) : QObject(parent), m_scope(scope) {}

bool TapOutsideReleasesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_scope) {
        auto *target = static_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        if (focused && !partOfField(target, focused) && m_scope->isAncestorOf(target) &&
            target->focusPolicy() == Qt::NoFocus) {
            m_released = layerOf(focused);
            focused->clearFocus();
        }
    }
    // Without a focus the window itself gets the keys: Escape still leaves
    // the screen, or closes the sheet, that showed no focus after the tap.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !QApplication::focusWidget() && m_released &&
        m_released->isVisible() && m_released->window() == watched && !m_forwarding) {
        // Unanswered, it comes up to the window again.
        m_forwarding = true;
        QCoreApplication::sendEvent(m_released, event);
        m_forwarding = false;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvora
