#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include <QString>

namespace kelvora {

// Names (and, where an enumeration has them, value texts) of an enumeration's
// values in declaration order. Each enumeration specialises it beside itself.
template <class E> struct EnumText;

class EnumParseError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

namespace detail {
template <class E>
concept HasValueTexts = requires
{
    EnumText<E>::values;
};

template <class E, std::size_t N>
E parseEnum(const std::array<const char *, N> &texts, const QString &text, const char *what)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(texts[i]))
            return static_cast<E>(i);
    }
    throw EnumParseError(std::string("Invalid ") + EnumText<E>::type + ' ' + what + ": \"" + text.toStdString() + '"');
}
} // namespace detail

template <class E> constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

// The value's name as declared, such as "sessionExpired".
template <class E> QString enumName(E value)
{
    return QLatin1String(EnumText<E>::names[static_cast<std::size_t>(value)]);
}

// The text form: the enumeration's name, a point and the value's name.
template <class E> QString enumToString(E value)
{
    return QLatin1String(EnumText<E>::type) + QLatin1Char('.') + enumName(value);
}

// Exact, case-sensitive; an unknown name is an EnumParseError.
template <class E> E enumFromName(const QString &name)
{
    return detail::parseEnum<E>(EnumText<E>::names, name, "name");
}

// The value text that JSON and the local database carry.
template <detail::HasValueTexts E> QString enumValue(E value)
{
    return QLatin1String(EnumText<E>::values[static_cast<std::size_t>(value)]);
}

// The first value, in declaration order, whose value text equals the text
// exactly; no match is an EnumParseError.
template <detail::HasValueTexts E> E enumFromValue(const QString &text)
{
    return detail::parseEnum<E>(EnumText<E>::values, text, "value");
}

} // namespace kelvora
