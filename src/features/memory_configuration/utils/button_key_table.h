#pragma once

#include <array>
#include <optional>

namespace kelvora {

// The key a radio remote sends (1 to 4) and the order of the button it stands
// for. Keys and orders are unique.
struct ButtonKey {
    int key;
    int order;
};

inline constexpr std::array<ButtonKey, 4> buttonKeyTable{{{4, 1}, {1, 2}, {2, 3}, {3, 4}}};

constexpr std::optional<int> orderForKey(int key)
{
    for (const ButtonKey &entry : buttonKeyTable) {
        if (entry.key == key)
            return entry.order;
    }
    return std::nullopt;
}

constexpr std::optional<int> keyForOrder(int order)
{
    for (const ButtonKey &entry : buttonKeyTable) {
        if (entry.order == order)
            return entry.key;
    }
    return std::nullopt;
}

} // namespace kelvora
