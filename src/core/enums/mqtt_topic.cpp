/*
 * Builds the relay topic for each board command from a compile-time command table whose row order
 * follows MqttTopic, so the enum value is the row index. buildInfos expands each row into a
 * "devices/{id}/<command>" template with one "id" parameter, the reply flag and the timeout, and
 * mqttTopicInfo caches that array. getTopic fills a template from the caller's values and refuses
 * any value that is missing or would not stay one topic level.
 */
#include "core/enums/mqtt_topic.h"

#include <array>

namespace kelvora {

namespace {

struct Command {
    const char *name;
    bool expectsReply;
    std::optional<int> timeout;
};

// Only load_firmware and start_firmware carry a timeout, of 60000 ms and 300000 ms (one and five
// minutes).
constexpr std::array<Command, 17> commands{{
    {"get_diagnostics", true, std::nullopt},
    {"get_parameters", true, std::nullopt},
    {"get_parametersM2", true, std::nullopt},
    {"get_password", true, std::nullopt},
    {"set_parameters", false, std::nullopt},
    {"set_parametersM2", false, std::nullopt},
    {"set_password", false, std::nullopt},
    {"get_EEpromRC", true, std::nullopt},
    {"read_EEpromRC", true, std::nullopt},
    {"write_EEpromRC", true, std::nullopt},
    {"lock_EEpromRC", true, std::nullopt},
    {"get_RC_password", true, std::nullopt},
    {"set_RC_password", false, std::nullopt},
    {"get_firmware", true, std::nullopt},
    {"set_firmware", false, std::nullopt},
    {"load_firmware", true, 60000},
    {"start_firmware", true, 300000},
}};

std::array<MqttTopicInfo, 17> buildInfos()
{
    std::array<MqttTopicInfo, 17> infos;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        infos[i] = {QStringLiteral("devices/{id}/") + QLatin1String(commands[i].name),
                    {QStringLiteral("id")},
                    commands[i].expectsReply,
                    commands[i].timeout};
    }
    return infos;
}

// One topic level: the broker would treat "/" as a separator and "+" and "#"
// as wildcards, so such a value would reach other devices.
bool isTopicLevel(const QString &value)
{
    if (value.isEmpty())
        return false;
    for (const QChar c : value) {
        // Control characters are refused along with the separator and wildcard characters.
        if (c == u'/' || c == u'+' || c == u'#' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

const MqttTopicInfo &mqttTopicInfo(MqttTopic topic)
{
    // Built on first use and kept for the rest of the process.
    static const std::array<MqttTopicInfo, 17> infos = buildInfos();
    return infos.at(static_cast<std::size_t>(topic));
}

QString mqttCommand(MqttTopic topic)
{
    return QLatin1String(commands.at(static_cast<std::size_t>(topic)).name);
}

QString getTopic(MqttTopic topic, const QHash<QString, QString> &parameters)
{
    const MqttTopicInfo &info = mqttTopicInfo(topic);
    QString result = info.topicTemplate;
    for (const QString &name : info.parameters) {
        const auto value = parameters.constFind(name);
        // Absence is checked before validity, so a missing id reports "Missing parameter", not
        // "Invalid parameter".
        if (value == parameters.cend())
            throw MqttTopicError((QStringLiteral("Missing parameter: ") + name).toStdString());
        if (!isTopicLevel(*value))
            throw MqttTopicError((QStringLiteral("Invalid parameter: ") + name).toStdString());
        // For example, getEEPromRC with id "ab12" gives "devices/ab12/get_EEpromRC"; replace
        // covers every occurrence of the placeholder.
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), *value);
    }
    return result;
}

} // namespace kelvora
