/*
 * Reply record whose success is true only when its Ret integer equals 0.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct LoadFirmwareMqttResponse final : MqttRetResponse<LoadFirmwareMqttResponse> {
    static constexpr const char *recordName = "LoadFirmwareMqttResponse";
};

} // namespace kelvora
