#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

namespace kelvora {

// Whether the server still offers each firmware file it was asked about.
struct CheckFirmwareApiResponse {
    QMap<QString, bool> paths;

    // Reads {"paths": {path: boolean, ...}}; throws JsonRecordError naming
    // the key at fault.
    static CheckFirmwareApiResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const CheckFirmwareApiResponse &) const = default;
};

} // namespace kelvora
