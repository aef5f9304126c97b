/*
 * Asks the relay for its firmware. Constructors and payload come from MqttIdRequest, and the reply
 * reads as GetFirmwareMqttResponse.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/get_firmware_mqtt_response.h"

namespace kelvora {

struct GetFirmwareMqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::getFirmware;
    using Response = GetFirmwareMqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
