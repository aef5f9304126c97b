#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// The layout of the shared elevated button.
enum class ButtonDirection { horizontal };

template <> struct EnumText<ButtonDirection> {
    static constexpr const char *type = "ButtonDirection";
    static constexpr std::array<const char *, 1> names{"horizontal"};
};

} // namespace kelvora
