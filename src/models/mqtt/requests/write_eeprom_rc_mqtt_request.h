/*
 * Command that sends a byte block on the writeEEPromRC topic. Its reply's Ret value says whether
 * the board accepted the block.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/write_eeprom_rc_mqtt_response.h"

namespace kelvora {

struct WriteEepromRcMqttRequest final : MqttBytesRequest {
    static constexpr MqttTopic topic = MqttTopic::writeEEPromRC;
    using Response = WriteEepromRcMqttResponse;
    using MqttBytesRequest::MqttBytesRequest;
};

} // namespace kelvora
