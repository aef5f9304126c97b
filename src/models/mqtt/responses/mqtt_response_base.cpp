#include "models/mqtt/responses/mqtt_response_base.h"

namespace kelvora::MqttReplies {

QByteArray bytes(const JsonRecordReader &reader, QLatin1StringView key)
{
    const QList<int> values = reader.integers(key);
    // A value outside a byte would turn into a wider hexadecimal text and
    // shift the block the board gets back.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] < 0 || values[i] > 255)
            reader.fail(QString(key) + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                        QStringLiteral("not a byte value (0 to 255)"));
    }
    QByteArray block;
    block.reserve(values.size());
    for (const int value : values)
        block.append(static_cast<char>(value));
    return block;
}

QJsonArray numbers(const QByteArray &bytes)
{
    QJsonArray array;
    for (const char byte : bytes)
        array.append(static_cast<quint8>(byte));
    return array;
}

QJsonObject writeBytes(const QString &id, QLatin1StringView key, const QByteArray &bytes)
{
    return {{MqttKeys::id, id}, {key, numbers(bytes)}};
}

} // namespace kelvora::MqttReplies
