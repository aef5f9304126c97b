/*
 * Reply record that reports whether the board started the firmware; success is true only when Ret
 * is 0.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct StartFirmwareMqttResponse final : MqttRetResponse<StartFirmwareMqttResponse> {
    static constexpr const char *recordName = "StartFirmwareMqttResponse";
};

} // namespace kelvora
