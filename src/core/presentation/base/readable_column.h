#pragma once

#include <QtGlobal>

namespace kelvora {

// On a wide window a screen's content stays a readable column in the middle,
// under a bar that spans the window: lines of text keep a length the eye can follow.
inline constexpr int readableColumnWidth = 720;

// The room left and right of the column in a screen this wide.
inline int readableColumnSide(int screenWidth)
{
    return qMax(0, (screenWidth - readableColumnWidth) / 2);
}

} // namespace kelvora
