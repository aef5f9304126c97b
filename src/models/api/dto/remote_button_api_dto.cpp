/*
 * Converts one remote button record between a JSON object and RemoteButtonApiDTO. fromJson reads
 * each key strictly through a JsonRecordReader named after the record, so a missing, null or
 * mistyped key throws, and toJson writes the same six keys back, with both timestamps formatted by
 * JsonRecordWriter.
 */
#include "models/api/dto/remote_button_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

RemoteButtonApiDTO RemoteButtonApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("RemoteButtonApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    // order and channel must fit in an int, and a fractional number is truncated toward zero, so
    // 3.9 reads as 3.
    fields.order = reader.integer("order"_L1);
    fields.channel = reader.integer("channel"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    return RemoteButtonApiDTO(std::move(fields));
}

QJsonObject RemoteButtonApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("order"_L1, m_fields.order);
    json.insert("channel"_L1, m_fields.channel);
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    return json;
}

} // namespace kelvora
