#include "models/mqtt/requests/mqtt_request_base.h"

#include "models/api/json_record_writer.h"
#include "models/mqtt/mqtt_keys.h"

namespace kelvora {

QJsonObject MqttIdRequest::toJson() const
{
    return {{MqttKeys::id, id}};
}

QJsonObject MqttBytesRequest::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::data, JsonRecordWriter::integers(data)}};
}

QJsonObject MqttPasswordRequest::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::password, password}};
}

} // namespace kelvora
