#pragma once

#include "core/enums/enum_text.h"

namespace kelvora {

// How a board is reached: through its gateway and the cloud relay, or directly over Bluetooth LE.
enum class ConnectionType { internet, bluetooth };

template <> struct EnumText<ConnectionType> {
    static constexpr const char *type = "ConnectionType";
    static constexpr std::array<const char *, 2> names{"internet", "bluetooth"};
};

} // namespace kelvora
