/*
 * Reply to a slot read. The slot's bytes come from the number list under the RC key, and each must
 * be 0..255.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct ReadEepromRcMqttResponse final : MqttBytesResponse<ReadEepromRcMqttResponse> {
    static constexpr const char *recordName = "ReadEepromRcMqttResponse";
    static constexpr QLatin1StringView dataKey = MqttKeys::rc;
};

} // namespace kelvora
