/*
 * Reads and writes the firmware reply. Both the id and the name must be text. JsonRecordReader
 * tags any read error with the record name GetFirmwareMqttResponse and the key.
 */
#include "models/mqtt/responses/get_firmware_mqtt_response.h"

#include "models/api/json_record_reader.h"
#include "models/mqtt/mqtt_keys.h"

namespace kelvora {

GetFirmwareMqttResponse GetFirmwareMqttResponse::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QLatin1String(recordName));
    return {reader.text(MqttKeys::id), reader.text(MqttKeys::name)};
}

QJsonObject GetFirmwareMqttResponse::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::name, name}};
}

} // namespace kelvora
