/*
 * Builds relay call bodies from a command. forCommand passes the device id to getTopic under the
 * name id and takes the time-out from the command's topic info. toJson writes topic, message and
 * timeout, and toLogJson replaces only the message with a copy whose password is masked.
 */
#include "models/api/requests/mqtt/mqtt_api_request.h"

#include "models/mqtt/mqtt_keys.h"

namespace kelvora {

MqttApiRequest MqttApiRequest::forCommand(MqttTopic command, const QString &deviceId, QJsonObject message)
{
    return {getTopic(command, {{QStringLiteral("id"), deviceId}}), std::move(message), mqttTopicInfo(command).timeout};
}

QJsonObject MqttApiRequest::toJson() const
{
    return {{QStringLiteral("topic"), topic},
            {QStringLiteral("message"), message},
            {QStringLiteral("timeout"), timeout ? QJsonValue(*timeout) : QJsonValue(QJsonValue::Null)}};
}

QJsonObject MqttApiRequest::toLogJson() const
{
    QJsonObject json = toJson();
    json.insert(QStringLiteral("message"), maskMqttSecrets(message));
    return json;
}

QJsonObject maskMqttSecrets(QJsonObject message)
{
    if (message.contains(MqttKeys::password))
        message.insert(MqttKeys::password, QStringLiteral("***"));
    return message;
}

} // namespace kelvora
