/*
 * Converts a memory size record published by the cloud service to and from JSON. size uses the
 * integer reader and id uses int64, and both timestamps pass through JsonRecordWriter on output.
 */
#include "models/api/dto/memory_type_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

MemoryTypeApiDTO MemoryTypeApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("MemoryTypeApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    // size uses the int reader, not int64, matching the int member declared in Fields.
    fields.size = reader.integer("size"_L1);
    fields.type = reader.text("type"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    return MemoryTypeApiDTO(std::move(fields));
}

QJsonObject MemoryTypeApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("size"_L1, m_fields.size);
    json.insert("type"_L1, m_fields.type);
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    return json;
}

} // namespace kelvora
