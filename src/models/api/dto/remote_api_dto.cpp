/*
 * Converts a radio remote to and from JSON. counter and remoteButtons go through the optional
 * readers and writers, and type is parsed as a RemoteType enumeration and written with enumValue.
 * The button list nests RemoteButtonApiDTO records.
 */
#include "models/api/dto/remote_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

RemoteApiDTO RemoteApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("RemoteApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.name = reader.text("name"_L1);
    // Kept as the server wrote it: a code no receiver takes is refused where
    // it would be written to one, not here, where it would cost its memory.
    fields.code = reader.text("code"_L1);
    // Optional like remoteButtons below; the remaining keys go through the plain readers.
    fields.counter = reader.optionalText("counter"_L1);
    fields.type = reader.enumeration<RemoteType>("type"_L1);
    // Button records are read as a list of nested RemoteButtonApiDTO. The list is stored as
    // std::optional, so Fields can tell a missing list apart from an empty one.
    fields.remoteButtons = reader.optionalRecords<RemoteButtonApiDTO>("remoteButtons"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    return RemoteApiDTO(std::move(fields));
}

QJsonObject RemoteApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("name"_L1, m_fields.name);
    json.insert("code"_L1, m_fields.code);
    json.insert("counter"_L1, JsonRecordWriter::optional(m_fields.counter));
    json.insert("type"_L1, enumValue(m_fields.type));
    json.insert("remoteButtons"_L1, JsonRecordWriter::optionalRecords(m_fields.remoteButtons));
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    return json;
}

} // namespace kelvora
