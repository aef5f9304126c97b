/*
 * Asks the relay for its EEprom RC data. Constructors and payload come from MqttIdRequest, and the
 * reply reads as GetEepromRcMqttResponse.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/get_eeprom_rc_mqtt_response.h"

namespace kelvora {

struct GetEepromRcMqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::getEEPromRC;
    using Response = GetEepromRcMqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
