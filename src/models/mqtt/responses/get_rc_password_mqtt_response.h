/*
 * Reply record that reads the device id and the receiver password, both as text; errors never show
 * the value.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct GetRcPasswordMqttResponse final : MqttPasswordResponse<GetRcPasswordMqttResponse> {
    static constexpr const char *recordName = "GetRcPasswordMqttResponse";
};

} // namespace kelvora
