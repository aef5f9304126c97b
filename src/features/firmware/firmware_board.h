#pragma once

#include <QString>

#include "core/enums/connection_type.h"

namespace kelvora {

// The board whose firmware is worked on, and how it is reached.
struct FirmwareBoard {
    ConnectionType connectionType = ConnectionType::bluetooth;
    QString deviceId;

    bool operator==(const FirmwareBoard &) const = default;
};

} // namespace kelvora
