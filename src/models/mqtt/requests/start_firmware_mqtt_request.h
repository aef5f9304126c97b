/*
 * Command that carries only the device id on the startFirmware topic. Its reply's Ret value says
 * whether the board accepted it.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/start_firmware_mqtt_response.h"

namespace kelvora {

struct StartFirmwareMqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::startFirmware;
    using Response = StartFirmwareMqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
