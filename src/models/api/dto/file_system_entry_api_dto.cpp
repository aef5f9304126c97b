/*
 * Converts a firmware file-tree entry to and from JSON. id is read with optionalInt64 and written
 * through JsonRecordWriter::optional. type goes through the enumeration reader and enumValue.
 */
#include "models/api/dto/file_system_entry_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

FileSystemEntryApiDTO FileSystemEntryApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("FileSystemEntryApiDTO"));
    Fields fields;
    // Unlike path and type, id is read through the optional reader and stored as std::optional.
    fields.id = reader.optionalInt64("id"_L1);
    fields.path = reader.text("path"_L1);
    fields.type = reader.enumeration<FileSystemEntryType>("type"_L1);
    return FileSystemEntryApiDTO(std::move(fields));
}

QJsonObject FileSystemEntryApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, JsonRecordWriter::optional(m_fields.id));
    json.insert("path"_L1, m_fields.path);
    json.insert("type"_L1, enumValue(m_fields.type));
    return json;
}

} // namespace kelvora
