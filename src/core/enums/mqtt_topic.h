#pragma once

#include <optional>
#include <stdexcept>

#include <QHash>
#include <QString>
#include <QStringList>

#include "core/enums/enum_text.h"

namespace kelvora {

// The board commands that the cloud relay passes to a gateway, in declaration order.
enum class MqttTopic {
    getDiagnostics,
    getParameters,
    getParametersM2,
    getPassword,
    setParameters,
    setParametersM2,
    setPassword,
    getEEPromRC,
    readEEPromRC,
    writeEEPromRC,
    lockEEPromRC,
    getRCPassword,
    setRCPassword,
    getFirmware,
    setFirmware,
    loadFirmware,
    startFirmware,
};

template <> struct EnumText<MqttTopic> {
    static constexpr const char *type = "MqttTopic";
    static constexpr std::array<const char *, 17> names{
        "getDiagnostics", "getParameters", "getParametersM2", "getPassword",   "setParameters", "setParametersM2",
        "setPassword",    "getEEPromRC",   "readEEPromRC",    "writeEEPromRC", "lockEEPromRC",  "getRCPassword",
        "setRCPassword",  "getFirmware",   "setFirmware",     "loadFirmware",  "startFirmware"};
};

// A topic that cannot be built: a missing parameter, or a value that would
// leave its topic level.
class MqttTopicError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct MqttTopicInfo {
    QString topicTemplate;  // "devices/{id}/get_EEpromRC"
    QStringList parameters; // ["id"]
    // Sent to "/mqtt-handler/receive" (the board's reply comes back) rather
    // than to "/mqtt-handler/publish".
    bool expectsReply = false;
    // How long the relay may wait for the board, in milliseconds.
    std::optional<int> timeout;
};

const MqttTopicInfo &mqttTopicInfo(MqttTopic topic);

// The command, the last level of the topic: "get_EEpromRC".
QString mqttCommand(MqttTopic topic);

// The template with each parameter replaced by its value. Throws
// MqttTopicError "Missing parameter: id" when a parameter has no value, and
// "Invalid parameter: id" when its value is empty or holds "/", "+", "#" or
// a control character (it would address other devices or topics).
QString getTopic(MqttTopic topic, const QHash<QString, QString> &parameters);

} // namespace kelvora
