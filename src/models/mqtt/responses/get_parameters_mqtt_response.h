/*
 * Reply record that reads the device id and a byte block from the number list under the data key.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct GetParametersMqttResponse final : MqttBytesResponse<GetParametersMqttResponse> {
    static constexpr const char *recordName = "GetParametersMqttResponse";
    static constexpr QLatin1StringView dataKey = MqttKeys::data;
};

} // namespace kelvora
