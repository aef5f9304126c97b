/*
 * Asks the relay for its password. Constructors and payload come from MqttIdRequest, and the reply
 * reads as GetPasswordMqttResponse.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/get_password_mqtt_response.h"

namespace kelvora {

struct GetPasswordMqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::getPassword;
    using Response = GetPasswordMqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
