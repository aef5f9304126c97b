#pragma once

#include <QJsonObject>
#include <QString>

#include "core/enums/mqtt_topic.h"
#include "models/mqtt/responses/read_eeprom_rc_mqtt_response.h"

namespace kelvora {

// Asks for one receiver-memory slot; the reply holds its bytes.
struct ReadEepromRcMqttRequest final {
    static constexpr MqttTopic topic = MqttTopic::readEEPromRC;
    using Response = ReadEepromRcMqttResponse;

    QString id;
    int slot = 0; // "RC"

    QJsonObject toJson() const;
};

} // namespace kelvora
