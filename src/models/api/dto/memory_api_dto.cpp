/*
 * Converts the full receiver memory record to and from JSON, nesting MemoryTypeApiDTO, UserApiDTO
 * and a list of RemoteApiDTO. Plain keys go straight into Fields. address and remotes use the
 * optional readers and writers, so Fields records them as std::optional. Timestamps pass through
 * JsonRecordWriter on the way out.
 */
#include "models/api/dto/memory_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

MemoryApiDTO MemoryApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("MemoryApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.name = reader.text("name"_L1);
    fields.address = reader.optionalText("address"_L1);
    // memoryType, user and the remotes list are read as nested records of their own types, one
    // after another. A throw from an earlier one leaves the later keys unread.
    fields.memoryType = reader.record<MemoryTypeApiDTO>("memoryType"_L1);
    fields.user = reader.record<UserApiDTO>("user"_L1);
    fields.remotes = reader.optionalRecords<RemoteApiDTO>("remotes"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    fields.isDeleted = reader.boolean("isDeleted"_L1);
    fields.isBlocked = reader.boolean("isBlocked"_L1);
    return MemoryApiDTO(std::move(fields));
}

QJsonObject MemoryApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("name"_L1, m_fields.name);
    json.insert("address"_L1, JsonRecordWriter::optional(m_fields.address));
    json.insert("memoryType"_L1, m_fields.memoryType.toJson());
    json.insert("user"_L1, m_fields.user.toJson());
    json.insert("remotes"_L1, JsonRecordWriter::optionalRecords(m_fields.remotes));
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    json.insert("isDeleted"_L1, m_fields.isDeleted);
    json.insert("isBlocked"_L1, m_fields.isBlocked);
    return json;
}

} // namespace kelvora
