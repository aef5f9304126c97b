/*
 * Command that sends a byte block on the setParametersM2 topic; no reply is read.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"

namespace kelvora {

struct SetParametersM2MqttRequest final : MqttBytesRequest {
    static constexpr MqttTopic topic = MqttTopic::setParametersM2;
    using Response = void;
    using MqttBytesRequest::MqttBytesRequest;
};

} // namespace kelvora
