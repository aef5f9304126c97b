/*
 * Reply record that reports whether the board accepted the written block; success is true only
 * when Ret is 0.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct WriteEepromRcMqttResponse final : MqttRetResponse<WriteEepromRcMqttResponse> {
    static constexpr const char *recordName = "WriteEepromRcMqttResponse";
};

} // namespace kelvora
