#pragma once

#include <QString>

namespace kelvora::PinText {

// What the PIN sheet lets a user type: six ASCII letters or digits. A stored
// password of anything else could never be typed, so it counts as none.
inline constexpr int length = 6;

inline constexpr bool isPinCharacter(int value)
{
    return (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z');
}

inline bool isPin(const QString &text)
{
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (!isPinCharacter(c.unicode()))
            return false;
    }
    return true;
}

} // namespace kelvora::PinText
