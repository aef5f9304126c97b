/*
 * Asks the relay for its RC password. Constructors and payload come from MqttIdRequest, and the
 * reply reads as GetRcPasswordMqttResponse.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/get_rc_password_mqtt_response.h"

namespace kelvora {

struct GetRcPasswordMqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::getRCPassword;
    using Response = GetRcPasswordMqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
