#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "models/api/json_record_reader.h"
#include "models/mqtt/mqtt_keys.h"

namespace kelvora {

// The shapes of the board's replies. Each reply record derives from one and
// gives its record name and, for byte lists, its key. Reading is strict: a
// wrong type is a JsonRecordError naming the record and the key, never the
// value (a reply may carry a password).

namespace MqttReplies {
// The list under key as bytes: numbers truncated to integers, each 0..255.
// The relay's lists become bytes here, once, so a block has one shape above.
QByteArray bytes(const JsonRecordReader &reader, QLatin1StringView key);
// Bytes as the relay carries them: a list of numbers.
QJsonArray numbers(const QByteArray &bytes);
QJsonObject writeBytes(const QString &id, QLatin1StringView key, const QByteArray &bytes);
} // namespace MqttReplies

template <class Self> struct MqttBytesResponse {
    QString id;
    QByteArray data;

    static Self fromJson(const QJsonObject &json)
    {
        const JsonRecordReader reader(json, QLatin1String(Self::recordName));
        Self reply;
        reply.id = reader.text(MqttKeys::id);
        reply.data = MqttReplies::bytes(reader, Self::dataKey);
        return reply;
    }
    QJsonObject toJson() const { return MqttReplies::writeBytes(id, Self::dataKey, data); }
};

template <class Self> struct MqttPasswordResponse {
    QString id;
    QString password;

    static Self fromJson(const QJsonObject &json)
    {
        const JsonRecordReader reader(json, QLatin1String(Self::recordName));
        Self reply;
        reply.id = reader.text(MqttKeys::id);
        reply.password = reader.text(MqttKeys::password);
        return reply;
    }
    QJsonObject toJson() const { return {{MqttKeys::id, id}, {MqttKeys::password, password}}; }
};

// "Ret": the board accepted the command exactly when its integer value is 0.
template <class Self> struct MqttRetResponse {
    QString id;
    bool success = false;

    static Self fromJson(const QJsonObject &json)
    {
        const JsonRecordReader reader(json, QLatin1String(Self::recordName));
        Self reply;
        reply.id = reader.text(MqttKeys::id);
        reply.success = reader.int64(MqttKeys::ret) == 0;
        return reply;
    }
    QJsonObject toJson() const { return {{MqttKeys::id, id}, {MqttKeys::ret, success ? 0 : 1}}; }
};

} // namespace kelvora
