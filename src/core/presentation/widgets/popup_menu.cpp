/*
 * Builds a small tool button that paints a three-dots icon and, when clicked, pops up a styled
 * `QMenu`. The menu has one action per item and is placed by `kit::popupPosition`. Each action
 * calls its item's `onTap`. The focus ring is drawn only when focus arrived for a reason
 * `kit::showsFocusRing` accepts.
 */
#include "core/presentation/widgets/popup_menu.h"

#include <QFocusEvent>
#include <QMenu>
#include <QPainter>

#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/popup_placement.h"
#include "core/theme/text_styles.h"

namespace kelvora {

CustomPopupMenu::CustomPopupMenu(QList<CustomPopupMenuItem> items, QWidget *parent)
    : QToolButton(parent), m_items(std::move(items))
{
    setFixedSize(24, 24);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("popupMenu"));
    m_menu->setFont(TextStyles::subheaderLight.font());
    // With a translucent, frameless window, the menu's corners outside the style sheet's rounded
    // border stay see-through.
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    m_menu->setWindowFlag(Qt::FramelessWindowHint);
    m_menu->setStyleSheet(
        QStringLiteral("QMenu { background: white; border: 1px solid #E0E4E8; border-radius: 16px; padding: 8px 0; }"
                       "QMenu::item { padding: 8px 12px; min-height: 32px; color: black; }"
                       "QMenu::item:selected { background: #E0E4E8; }"
                       "QMenu::icon { padding-left: 12px; }"));
    for (int i = 0; i < m_items.size(); ++i) {
        QAction *action = m_menu->addAction(QIcon(iconPixmap(m_items[i].icon, Qt::black, 24, 2.0)), m_items[i].text);
        // Each action is named by its index in the items.
        action->setObjectName(QStringLiteral("popupMenuItem%1").arg(i));
        // Copied into the lambda, so a triggered action calls the function it was given; an empty
        // one does nothing.
        const std::function<void()> onTap = m_items[i].onTap;
        connect(action, &QAction::triggered, this, [onTap] {
            if (onTap)
                onTap();
        });
    }
    connect(this, &QToolButton::clicked, this, &CustomPopupMenu::open);
}

void CustomPopupMenu::open()
{
    // Sized from the menu's `sizeHint` and placed under the button, within its window.
    m_menu->popup(kit::popupPosition(this, m_menu->sizeHint()));
}

void CustomPopupMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintIcon(painter, QRectF(rect()), AppIcon::MoreVert, isEnabled() ? Qt::black : kit::argb(0xFF91979D));
    if (hasFocus() && m_focusRing)
        kit::paintFocusRing(painter, QRectF(rect()), 12);
}

void CustomPopupMenu::focusInEvent(QFocusEvent *event)
{
    // Recorded before the base handler runs, so the paint it leads to already knows whether to
    // draw the ring.
    m_focusRing = kit::showsFocusRing(event->reason());
    QToolButton::focusInEvent(event);
}

} // namespace kelvora
