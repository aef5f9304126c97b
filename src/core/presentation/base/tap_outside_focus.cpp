#include "core/presentation/base/tap_outside_focus.h"

#include <QApplication>
#include <QEvent>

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
} // namespace

TapOutsideReleasesFocus::TapOutsideReleasesFocus(QWidget *scope, QObject *parent) : QObject(parent), m_scope(scope) {}

bool TapOutsideReleasesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_scope) {
        auto *target = static_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        if (focused && !partOfField(target, focused) && m_scope->isAncestorOf(target) &&
            target->focusPolicy() == Qt::NoFocus)
            focused->clearFocus();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvora
