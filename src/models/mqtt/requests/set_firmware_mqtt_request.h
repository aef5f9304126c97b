#pragma once

#include <QJsonObject>
#include <QString>

#include "core/enums/mqtt_topic.h"

namespace kelvora {

// The firmware name the board keeps; empty clears it.
struct SetFirmwareMqttRequest final {
    static constexpr MqttTopic topic = MqttTopic::setFirmware;
    using Response = void;

    QString id;
    QString name;

    QJsonObject toJson() const;
};

} // namespace kelvora
