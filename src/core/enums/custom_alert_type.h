#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// The kind of the shared inline alert.
enum class CustomAlertType { warning };

template <> struct EnumText<CustomAlertType> {
    static constexpr const char *type = "CustomAlertType";
    static constexpr std::array<const char *, 1> names{"warning"};
};

} // namespace kelvora
