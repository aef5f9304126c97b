#include "core/presentation/base/locale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kelvora {

void rebuildAllChildren(QWidget *root)
{
    if (!root)
        return;
    // A widget that rebuilds itself may delete others of the list.
    QList<QPointer<QWidget>> widgets;
    for (QWidget *widget : root->findChildren<QWidget *>())
        widgets.append(widget);
    for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
        if (!widget)
            continue;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
    }
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(root, &change);
}

} // namespace kelvora
