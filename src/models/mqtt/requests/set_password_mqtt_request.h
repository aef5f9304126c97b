/*
 * Command that sends the device id and a password on the setPassword topic; no reply is read.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"

namespace kelvora {

struct SetPasswordMqttRequest final : MqttPasswordRequest {
    static constexpr MqttTopic topic = MqttTopic::setPassword;
    using Response = void;
    using MqttPasswordRequest::MqttPasswordRequest;
};

} // namespace kelvora
