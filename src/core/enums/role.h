#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// A user's role; administrators are not asked for board or memory passwords.
enum class Role { administrator, technician };

template <> struct EnumText<Role> {
    static constexpr const char *type = "Role";
    static constexpr std::array<const char *, 2> names{"administrator", "technician"};
    static constexpr std::array<const char *, 2> values{"administrator", "technician"};
};

} // namespace kelvora
