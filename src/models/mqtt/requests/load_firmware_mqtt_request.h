#pragma once

#include <QJsonObject>
#include <QString>

#include "core/enums/mqtt_topic.h"
#include "models/mqtt/responses/load_firmware_mqtt_response.h"

namespace kelvora {

// One piece of a firmware file: its records joined by "\r\n".
struct LoadFirmwareMqttRequest final {
    static constexpr MqttTopic topic = MqttTopic::loadFirmware;
    using Response = LoadFirmwareMqttResponse;

    QString id;
    QString load; // "Load"

    QJsonObject toJson() const;
};

} // namespace kelvora
