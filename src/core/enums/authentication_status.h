#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// The login state; unknown until the stored login has been checked at start-up.
enum class AuthenticationStatus { unknown, authenticated, unauthenticated, sessionExpired };

template <> struct EnumText<AuthenticationStatus> {
    static constexpr const char *type = "AuthenticationStatus";
    static constexpr std::array<const char *, 4> names{"unknown", "authenticated", "unauthenticated", "sessionExpired"};
};

} // namespace kelvora
