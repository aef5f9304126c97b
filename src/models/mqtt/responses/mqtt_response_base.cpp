#include "models/mqtt/responses/mqtt_response_base.h"

#include "models/api/json_record_writer.h"

namespace kelvora::MqttReplies {

QList<int> bytes(const JsonRecordReader &reader, QLatin1StringView key)
{
    const QList<int> values = reader.integers(key);
    // A value outside a byte would turn into a wider hexadecimal text and
    // shift the block the board gets back.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] < 0 || values[i] > 255)
            reader.fail(QString(key) + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                        QStringLiteral("not a byte value (0 to 255)"));
    }
    return values;
}

QJsonObject writeBytes(const QString &id, QLatin1StringView key, const QList<int> &values)
{
    return {{MqttKeys::id, id}, {key, JsonRecordWriter::integers(values)}};
}

} // namespace kelvora::MqttReplies
