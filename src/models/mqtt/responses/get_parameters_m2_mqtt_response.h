/*
 * Reply record that reads the device id and a byte block from the number list under the data key.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct GetParametersM2MqttResponse final : MqttBytesResponse<GetParametersM2MqttResponse> {
    static constexpr const char *recordName = "GetParametersM2MqttResponse";
    static constexpr QLatin1StringView dataKey = MqttKeys::data;
};

} // namespace kelvora
