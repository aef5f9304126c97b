#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "core/enums/mqtt_topic.h"

namespace kelvora {

// The shapes of the relay's command messages. Each command's record derives
// from one and names its topic and its reply record (void when the command
// is published or its reply is not read). "ID" is the device id of the board
// in use, the same value as in the topic.

struct MqttIdRequest {
    explicit MqttIdRequest(QString id) : id(std::move(id)) {}
    QString id;

    QJsonObject toJson() const;
};

// "Dati": the bytes of a block, sent as a list of numbers.
struct MqttBytesRequest {
    MqttBytesRequest(QString id, QByteArray data) : id(std::move(id)), data(std::move(data)) {}
    QString id;
    QByteArray data;

    QJsonObject toJson() const;
};

struct MqttPasswordRequest {
    MqttPasswordRequest(QString id, QString password) : id(std::move(id)), password(std::move(password)) {}
    QString id;
    QString password;

    QJsonObject toJson() const;
};

} // namespace kelvora
