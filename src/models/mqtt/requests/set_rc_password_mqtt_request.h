/*
 * Command that sends the device id and a password on the setRCPassword topic; no reply is read.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"

namespace kelvora {

struct SetRcPasswordMqttRequest final : MqttPasswordRequest {
    static constexpr MqttTopic topic = MqttTopic::setRCPassword;
    using Response = void;
    using MqttPasswordRequest::MqttPasswordRequest;
};

} // namespace kelvora
