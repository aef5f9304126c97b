#include "core/presentation/base/tap_outside_focus.h"

#include <QApplication>
#include <QEvent>

namespace kelvora {

TapOutsideReleasesFocus::TapOutsideReleasesFocus(QWidget *scope, QObject *parent) : QObject(parent), m_scope(scope) {}

bool TapOutsideReleasesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_scope) {
        auto *target = static_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        if (focused && target != focused && !focused->isAncestorOf(target) && m_scope->isAncestorOf(target) &&
            target->focusPolicy() == Qt::NoFocus)
            focused->clearFocus();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvora
