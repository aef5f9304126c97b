#pragma once

#include <chrono>

#include <QCoroTask>
#include <QJsonObject>

#include "models/api/requests/mqtt/mqtt_api_request.h"

namespace kelvora {

// The two calls of the cloud's board command relay, over the shared ApiClient
// taken from the service container at each call.
class MqttRepository final {
public:
    // How long a call waits for its answer when the request gives no time-out.
    static constexpr std::chrono::milliseconds defaultReceiveTimeout{60000};

    MqttRepository() = delete;

    // POST "/mqtt-handler/publish"; the answer's body is not read.
    static QCoro::Task<> publish(MqttApiRequest request);
    // POST "/mqtt-handler/receive"; the answer's body is the board's reply and
    // must be a JSON object (else a JsonRecordError).
    static QCoro::Task<QJsonObject> receive(MqttApiRequest request);

    // The request's own time-out, else the default.
    static std::chrono::milliseconds receiveTimeoutOf(const MqttApiRequest &request);
};

} // namespace kelvora
