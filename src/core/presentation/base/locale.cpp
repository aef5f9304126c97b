/*
 * Re-applies texts on a language change: onLanguageChange attaches a hook owned by the widget that
 * runs a callback whenever that widget receives the event, and rebuildAllChildren sends the event
 * to every descendant, then to the root.
 */
#include "core/presentation/base/locale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kelvora {

namespace {

class LanguageChangeHook final : public QObject {
public:
    // Parented to the owner, the hook is deleted with it, which also ends the filtering.
    LanguageChangeHook(QWidget *owner, std::function<void()> retranslate)
        : QObject(owner), m_retranslate(std::move(retranslate))
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange && watched == parent())
            m_retranslate();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_retranslate;
};

} // namespace

void onLanguageChange(QWidget *owner, std::function<void()> retranslate)
{
    new LanguageChangeHook(owner, std::move(retranslate));
}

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
    // The root goes last, after every descendant has taken its texts.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(root, &change);
}

} // namespace kelvora
