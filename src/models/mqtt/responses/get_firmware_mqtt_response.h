#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

struct GetFirmwareMqttResponse final {
    static constexpr const char *recordName = "GetFirmwareMqttResponse";

    QString id;
    QString name; // the firmware name the board reports

    static GetFirmwareMqttResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace kelvora
