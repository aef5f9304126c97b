#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace kelvora {

// One field of a partial row: absent (not written at all) or present with a
// value. For a nullable column T is std::optional, so present-with-null
// (`field = std::nullopt`) writes SQL NULL while absent leaves the column alone.
template <class T> class ColumnValue {
public:
    ColumnValue() = default;
    template <class U>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::decay_t<U>, ColumnValue>) ColumnValue(U &&value)
        : m_value(T(std::forward<U>(value)))
    {
    }

    static ColumnValue absent() { return {}; }
    bool present() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }

    bool operator==(const ColumnValue &) const = default;

private:
    std::optional<T> m_value;
};

template <class T, bool Nullable> using FieldType = std::conditional_t<Nullable, std::optional<T>, T>;

} // namespace kelvora
