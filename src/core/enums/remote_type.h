#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// The kind of a radio remote.
enum class RemoteType { virtual_, physical };

template <> struct EnumText<RemoteType> {
    static constexpr const char *type = "RemoteType";
    static constexpr std::array<const char *, 2> names{"virtual", "physical"};
    static constexpr std::array<const char *, 2> values{"virtual", "physical"};
};

} // namespace kelvora
