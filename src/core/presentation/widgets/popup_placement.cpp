/*
 * Places a popup of the given size, in global coordinates, under its anchor and inside the
 * anchor's window.
 */
#include "core/presentation/widgets/popup_placement.h"

#include <QRect>
#include <QWidget>

namespace kelvora::kit {

QPoint popupPosition(const QWidget *anchor, QSize size)
{
    const QWidget *window = anchor->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect from(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QRect box(QPoint(from.left(), from.bottom() + 1), size);
    // If the popup runs past the window's right edge, its right edge is lined up with the
    // anchor's.
    if (box.right() > area.right())
        box.moveRight(from.right());
    // Moves above only if there is room there; otherwise it stays below and the clamp below pulls
    // it in.
    if (box.bottom() > area.bottom() && from.top() - size.height() >= area.top())
        box.moveBottom(from.top() - 1);
    // For example, in a window spanning global x 0 to 399, a 200-wide box at left 250 moves to
    // min(250, 400 − 200) = 200.
    box.moveLeft(qMax(area.left(), qMin(box.left(), area.right() + 1 - box.width())));
    box.moveTop(qMax(area.top(), qMin(box.top(), area.bottom() + 1 - box.height())));
    return box.topLeft();
}

} // namespace kelvora::kit
