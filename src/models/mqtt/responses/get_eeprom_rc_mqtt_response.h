/*
 * Reply record whose byte block is read from the eeprom key instead of data. Each number is
 * checked to be 0..255.
 */
#pragma once

#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

struct GetEepromRcMqttResponse final : MqttBytesResponse<GetEepromRcMqttResponse> {
    static constexpr const char *recordName = "GetEepromRcMqttResponse";
    static constexpr QLatin1StringView dataKey = MqttKeys::eeprom;
};

} // namespace kelvora
