#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "core/presentation/base/base_screen.h"

namespace kelvora {

// Gives `control`, a control of `screen` that just took the place of its
// content, the keyboard, unless the keyboard is in another screen, layer or
// window, or in a text field of this screen, or the screen is busy.
inline void offerFocus(BaseScreen *screen, QWidget *control)
{
    QWidget *focus = QApplication::focusWidget();
    if (!screen || !control || screen->isBusy() || !control->isVisible() || !control->isEnabled() ||
        !screen->isAncestorOf(control))
        return;
    if (focus && focus != screen && !screen->isAncestorOf(focus))
        return;
    const auto *edit = qobject_cast<const QLineEdit *>(focus);
    if (edit && edit->isVisible())
        return;
    control->setFocus(Qt::OtherFocusReason);
}

} // namespace kelvora
