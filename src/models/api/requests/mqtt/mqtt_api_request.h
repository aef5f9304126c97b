#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "core/enums/mqtt_topic.h"

namespace kelvora {

// The body of a relay call: the topic, the command's message and how long the
// relay may wait for the board.
struct MqttApiRequest {
    QString topic;
    QJsonObject message;
    std::optional<int> timeout; // milliseconds

    // The command's topic for the device, its message and its time-out.
    // Throws MqttTopicError for a device id that is no single topic level.
    static MqttApiRequest forCommand(MqttTopic command, const QString &deviceId, QJsonObject message);

    // {"topic", "message", "timeout"}: every key written, no time-out as null.
    QJsonObject toJson() const;
    // The same with the values of every "Password" key masked, for logs.
    QJsonObject toLogJson() const;
};

// A copy of a relay message with every "Password" value masked.
QJsonObject maskMqttSecrets(QJsonObject message);

} // namespace kelvora
