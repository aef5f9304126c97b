/*
 * Reply record that reads the device id and a password, both as text; errors name the key, not the
 * value.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct GetPasswordMqttResponse final : MqttPasswordResponse<GetPasswordMqttResponse> {
    static constexpr const char *recordName = "GetPasswordMqttResponse";
};

} // namespace kelvora
