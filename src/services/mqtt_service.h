#pragma once

#include <memory>
#include <type_traits>

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include "models/api/requests/mqtt/mqtt_api_request.h"

namespace kelvora {

class ApiClient;

// What board features call to reach a board behind a gateway: the command
// goes to the cloud's relay and, for commands that expect one, the board's
// reply comes back. Password values never reach the log.
class MqttService final {
public:
    explicit MqttService(std::shared_ptr<ApiClient> client);
    MqttService(const MqttService &) = delete;
    MqttService &operator=(const MqttService &) = delete;

    QCoro::Task<> publish(MqttApiRequest request);
    QCoro::Task<QJsonObject> receive(MqttApiRequest request);

    // Sends one command record (such as GetParametersMqttRequest) to the board
    // named by its id: topic, message and time-out from the command, published
    // or received as the command is sent, and the reply read with the
    // command's reply record, which must name the same device (in any case).
    template <class Request> QCoro::Task<typename Request::Response> sendCommand(Request request);

private:
    // Throws JsonRecordError when the reply names another device; the letter
    // case of the id does not count.
    static void checkReplyDevice(const char *record, const QString &deviceId, const QString &replyId);

    std::shared_ptr<ApiClient> m_client;
};

template <class Request> QCoro::Task<typename Request::Response> MqttService::sendCommand(Request request)
{
    using Response = typename Request::Response;
    MqttApiRequest call = MqttApiRequest::forCommand(Request::topic, request.id, request.toJson());
    if constexpr (std::is_void_v<Response>) {
        if (mqttTopicInfo(Request::topic).expectsReply)
            co_await receive(std::move(call));
        else
            co_await publish(std::move(call));
    } else {
        const QJsonObject reply = co_await receive(std::move(call));
        Response response = Response::fromJson(reply);
        checkReplyDevice(Response::recordName, request.id, response.id);
        co_return response;
    }
}

} // namespace kelvora
