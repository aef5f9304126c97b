#pragma once

#include <chrono>

#include <QCoroTask>
#include <QJsonObject>

#include "models/api/requests/mqtt/mqtt_api_request.h"

namespace kelvora {

class ApiClient;

// The two calls of the cloud's board command relay, over the client it was
// made with; each call reaches the client before it first waits.
class MqttRepository final {
public:
    // How long a call waits for its answer when the request gives no time-out.
    static constexpr std::chrono::milliseconds defaultReceiveTimeout{60000};

    explicit MqttRepository(ApiClient &client) : m_client(&client) {}

    // POST "/mqtt-handler/publish"; the answer's body is not read.
    QCoro::Task<> publish(MqttApiRequest request) const;
    // POST "/mqtt-handler/receive"; the answer's body is the board's reply and
    // must be a JSON object (else a JsonRecordError).
    QCoro::Task<QJsonObject> receive(MqttApiRequest request) const;

    // The request's own time-out, else the default.
    static std::chrono::milliseconds receiveTimeoutOf(const MqttApiRequest &request);

private:
    ApiClient *m_client;
};

} // namespace kelvora
