/*
 * Asks the relay for its parameters. Constructors and payload come from MqttIdRequest, and the
 * reply reads as GetParametersMqttResponse.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/get_parameters_mqtt_response.h"

namespace kelvora {

struct GetParametersMqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::getParameters;
    using Response = GetParametersMqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
