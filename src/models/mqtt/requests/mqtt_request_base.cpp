/*
 * Serializes the three shared command shapes to JSON under the relay's keys. The bytes shape sends
 * its block as a list of numbers through MqttReplies::numbers.
 */
#include "models/mqtt/requests/mqtt_request_base.h"

#include "models/mqtt/mqtt_keys.h"
#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora {

QJsonObject MqttIdRequest::toJson() const
{
    return {{MqttKeys::id, id}};
}

QJsonObject MqttBytesRequest::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::data, MqttReplies::numbers(data)}};
}

QJsonObject MqttPasswordRequest::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::password, password}};
}

} // namespace kelvora
