/*
 * Converts the list-item form of a receiver memory to and from JSON. It is a smaller record than
 * MemoryApiDTO, with no user, remotes or isDeleted. It keeps the same optional address handling
 * and a nested MemoryTypeApiDTO read as its own record.
 */
#include "models/api/dto/memory_simple_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

MemorySimpleApiDTO MemorySimpleApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("MemorySimpleApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.name = reader.text("name"_L1);
    // address is the only key here read as optional, stored as std::optional in Fields.
    fields.address = reader.optionalText("address"_L1);
    fields.isBlocked = reader.boolean("isBlocked"_L1);
    fields.memoryType = reader.record<MemoryTypeApiDTO>("memoryType"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    return MemorySimpleApiDTO(std::move(fields));
}

QJsonObject MemorySimpleApiDTO::toJson() const
{
    // QJsonObject keeps its keys sorted, so the order of these inserts does not shape the output.
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("name"_L1, m_fields.name);
    json.insert("address"_L1, JsonRecordWriter::optional(m_fields.address));
    json.insert("isBlocked"_L1, m_fields.isBlocked);
    json.insert("memoryType"_L1, m_fields.memoryType.toJson());
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    return json;
}

} // namespace kelvora
