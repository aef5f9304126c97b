#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace kelvora::kit {

// Where a popup of `size` opens from `anchor`, in global coordinates: under
// it from its left edge; else ending at its right edge, or above it, so that
// the popup stays inside the anchor's window (as a phone keeps its menus on
// the screen), pressed against the window's edges when it fits no other way.
QPoint popupPosition(const QWidget *anchor, QSize size);

} // namespace kelvora::kit
