/*
 * Asks the relay for diagnostics on its topic. Constructors and payload come from MqttIdRequest,
 * and the reply reads as GetDiagnosticsMqttResponse.
 */
#pragma once

#include "models/mqtt/requests/mqtt_request_base.h"
#include "models/mqtt/responses/get_diagnostics_mqtt_response.h"

namespace kelvora {

struct GetDiagnosticsMqttRequest final : MqttIdRequest {
    static constexpr MqttTopic topic = MqttTopic::getDiagnostics;
    using Response = GetDiagnosticsMqttResponse;
    using MqttIdRequest::MqttIdRequest;
};

} // namespace kelvora
