#pragma once

#include <QJsonObject>
#include <QStringList>

namespace kelvora {

// Asks the server which of these firmware files it still offers.
struct CheckFirmwareApiRequest {
    QStringList paths;

    QJsonObject toJson() const;
    bool operator==(const CheckFirmwareApiRequest &) const = default;
};

} // namespace kelvora
