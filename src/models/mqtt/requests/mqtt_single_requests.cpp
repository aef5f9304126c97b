/*
 * Serializes the four commands that carry one field of their own beside the device id: the lock
 * flag, the memory slot, the load value and the firmware name.
 */
#include "models/mqtt/mqtt_keys.h"
#include "models/mqtt/requests/load_firmware_mqtt_request.h"
#include "models/mqtt/requests/lock_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/read_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/set_firmware_mqtt_request.h"

namespace kelvora {

QJsonObject LockEepromRcMqttRequest::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::lock, lock}};
}

QJsonObject ReadEepromRcMqttRequest::toJson() const
{
    // The slot number is sent under the RC key, not under a key named slot.
    return {{MqttKeys::id, id}, {MqttKeys::rc, slot}};
}

QJsonObject LoadFirmwareMqttRequest::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::load, load}};
}

QJsonObject SetFirmwareMqttRequest::toJson() const
{
    return {{MqttKeys::id, id}, {MqttKeys::name, name}};
}

} // namespace kelvora
