/*
 * Converts one user account between JSON and UserApiDTO. fromJson reads eleven keys in a fixed
 * order through a JsonRecordReader, so the first bad key throws JsonRecordError and later keys are
 * not examined. toJson writes the same eleven keys back, with the timestamps going through
 * JsonRecordWriter and the role through enumValue.
 */
#include "models/api/dto/user_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

UserApiDTO UserApiDTO::fromJson(const QJsonObject &json)
{
    const JsonRecordReader reader(json, QStringLiteral("UserApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.username = reader.text("username"_L1);
    fields.active = reader.boolean("active"_L1);
    fields.firstname = reader.text("firstname"_L1);
    fields.lastname = reader.text("lastname"_L1);
    fields.email = reader.text("email"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    // role must be a string matching one of Role's value texts exactly, and that text's position
    // becomes the Role, so the second text in the table gives the enumerator with value 1.
    fields.role = reader.enumeration<Role>("role"_L1);
    fields.hasCloud = reader.boolean("hasCloud"_L1);
    return UserApiDTO(std::move(fields));
}

QJsonObject UserApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("username"_L1, m_fields.username);
    json.insert("active"_L1, m_fields.active);
    json.insert("firstname"_L1, m_fields.firstname);
    json.insert("lastname"_L1, m_fields.lastname);
    json.insert("email"_L1, m_fields.email);
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    json.insert("role"_L1, enumValue(m_fields.role));
    json.insert("hasCloud"_L1, m_fields.hasCloud);
    return json;
}

} // namespace kelvora
