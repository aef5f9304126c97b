/*
 * Converts a board-model list item between a QJsonObject and ControlBoardModelSimpleApiDTO.
 * fromJson reads each key through a JsonRecordReader labelled with the record name and packs the
 * values into Fields. toJson writes the same six keys back, passing the two timestamps through
 * JsonRecordWriter.
 */
#include "models/api/dto/control_board_model_simple_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

ControlBoardModelSimpleApiDTO ControlBoardModelSimpleApiDTO::fromJson(const QJsonObject &json)
{
    // The label names the record in errors. Keys are read one after another, so a throw on an
    // early key leaves the later ones unread.
    const JsonRecordReader reader(json, QStringLiteral("ControlBoardModelSimpleApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.externalCode = reader.text("externalCode"_L1);
    fields.name = reader.text("name"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    return ControlBoardModelSimpleApiDTO(std::move(fields));
}

QJsonObject ControlBoardModelSimpleApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("externalCode"_L1, m_fields.externalCode);
    json.insert("name"_L1, m_fields.name);
    // Only the timestamps need converting; the other four values go in as plain JSON numbers and
    // strings.
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    return json;
}

} // namespace kelvora
