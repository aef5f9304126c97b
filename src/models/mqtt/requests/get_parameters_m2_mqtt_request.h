/*
 * Asks the relay for its M2 parameters. Constructors and payload come from MqttIdRequest, and the
 * reply reads as GetParametersM2MqttResponse.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/get_parameters_m2_mqtt_response.h"

namespace kelvora {

struct GetParametersM2MqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::getParametersM2;
    using Response = GetParametersM2MqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
