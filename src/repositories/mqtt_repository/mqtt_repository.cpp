/*
 * Sends requests to the board command relay and reads what the receive call answers. relayCall
 * builds a POST from the MQTT request's JSON. It asks for raw bytes and for the request's own
 * wait. replyObject parses those bytes and throws JsonRecordError if the text is not valid JSON or
 * is not an object. publish drops the answer, while receive returns the parsed object.
 */
#include "repositories/mqtt_repository/mqtt_repository.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "core/network/api_client.h"
#include "models/api/json_record_error.h"
#include "models/api/json_record_reader.h"

namespace kelvora {

namespace {

ApiRequest relayCall(QString path, const MqttApiRequest &request)
{
    ApiRequest call;
    call.method = "POST";
    call.path = std::move(path);
    call.body = request.toJson();
    // Read as bytes: a reply that is no JSON object is the reply's fault, not the connection's.
    call.responseType = ResponseType::bytes;
    call.receiveTimeout = MqttRepository::receiveTimeoutOf(request);
    return call;
}

QJsonObject replyObject(const QByteArray &body)
{
    const QString record = QStringLiteral("MqttReply");
    const QString key = QStringLiteral("body");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonRecordError(record, key, QStringLiteral("not valid JSON: ") + error.errorString());
    if (!document.isObject()) {
        // Only an array is passed on as the value the error shows. Any other non-object document
        // is reported with an undefined value.
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue();
        throw JsonRecordError(record, key, JsonRecordReader::expected("an object", value));
    }
    return document.object();
}

} // namespace

std::chrono::milliseconds MqttRepository::receiveTimeoutOf(const MqttApiRequest &request)
{
    // Example: a timeout of 5000 gives 5000 ms. No timeout, 0 or -3 gives defaultReceiveTimeout,
    // which is 60000 ms.
    if (request.timeout && *request.timeout > 0)
        return std::chrono::milliseconds(*request.timeout);
    return defaultReceiveTimeout;
}

QCoro::Task<> MqttRepository::publish(MqttApiRequest request) const
{
    co_await m_client->send(relayCall(QStringLiteral("/mqtt-handler/publish"), request));
}

QCoro::Task<QJsonObject> MqttRepository::receive(MqttApiRequest request) const
{
    const ApiResponse response = co_await m_client->send(relayCall(QStringLiteral("/mqtt-handler/receive"), request));
    co_return replyObject(response.body);
}

} // namespace kelvora
