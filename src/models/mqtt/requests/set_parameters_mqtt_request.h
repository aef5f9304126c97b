/*
 * Command that sends a byte block on the setParameters topic; no reply is read.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"

namespace kelvora {

struct SetParametersMqttRequest final : MqttBytesRequest {
    static constexpr MqttTopic topic = MqttTopic::setParameters;
    using Response = void;
    using MqttBytesRequest::MqttBytesRequest;
};

} // namespace kelvora
