#pragma once

#include <algorithm>

#include <QString>

namespace kelvora::PinText {

// A PIN has six characters: every password of that length is asked for.
inline constexpr int length = 6;

// What a receiver memory's password holds: ASCII letters and digits.
inline constexpr bool isAlphanumeric(int value)
{
    return (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z');
}

// What the PIN sheet takes, typed or pasted: any printable character, a blank
// and signs included.
inline bool canBeTyped(QChar character)
{
    return character.isPrint();
}

inline bool canBeTyped(const QString &pin)
{
    return std::all_of(pin.cbegin(), pin.cend(), [](QChar c) { return canBeTyped(c); });
}

} // namespace kelvora::PinText
