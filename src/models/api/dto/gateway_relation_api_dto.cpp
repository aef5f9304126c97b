/*
 * Holds the JSON mapping shared by the gateway relation and the gateway list item. fromJson and
 * toJson are thin wrappers over the static readFields and writeFields, which GatewaySimpleApiDTO
 * also calls with its own record name. The nested board model is read as a
 * ControlBoardModelRelationApiDTO record and written through its toJson.
 */
#include "models/api/dto/gateway_relation_api_dto.h"

#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

GatewayRelationApiDTO GatewayRelationApiDTO::fromJson(const QJsonObject &json)
{
    return GatewayRelationApiDTO(readFields(json, QStringLiteral("GatewayRelationApiDTO")));
}

QJsonObject GatewayRelationApiDTO::toJson() const
{
    return writeFields(m_fields);
}

// The record argument only labels errors, so the same key checks report whichever DTO type was
// being read.
GatewayRelationApiDTO::Fields GatewayRelationApiDTO::readFields(const QJsonObject &json, const QString &record)
{
    const JsonRecordReader reader(json, record);
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.gatewayId = reader.text("gatewayId"_L1);
    // The board model is read between gatewayId and the timestamps, so a throw here leaves both
    // timestamps unread.
    fields.controlBoardModel = reader.record<ControlBoardModelRelationApiDTO>("controlBoardModel"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    return fields;
}

QJsonObject GatewayRelationApiDTO::writeFields(const Fields &fields)
{
    QJsonObject json;
    json.insert("id"_L1, fields.id);
    json.insert("documentId"_L1, fields.documentId);
    json.insert("gatewayId"_L1, fields.gatewayId);
    // Written as a nested object through the board model's own toJson, mirroring the record<> read
    // in readFields.
    json.insert("controlBoardModel"_L1, fields.controlBoardModel.toJson());
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(fields.updatedAt));
    return json;
}

} // namespace kelvora
