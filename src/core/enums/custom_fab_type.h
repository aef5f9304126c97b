#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// The form of the floating action button: extended with a label, or a small icon button.
enum class CustomFABType { large, small };

template <> struct EnumText<CustomFABType> {
    static constexpr const char *type = "CustomFABType";
    static constexpr std::array<const char *, 2> names{"large", "small"};
};

} // namespace kelvora
