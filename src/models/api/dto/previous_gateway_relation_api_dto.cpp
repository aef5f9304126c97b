/*
 * Reads, writes and converts the earlier build's gateway relation, which has five of the current
 * form's six fields and leaves out the board model. fromJson reads only those keys, from() copies
 * them out of a current kelvora::GatewayRelationApiDTO, and toJson writes them back.
 */
#include "models/api/dto/previous_gateway_relation_api_dto.h"

#include "models/api/dto/gateway_relation_api_dto.h"
#include "models/api/json_record_reader.h"
#include "models/api/json_record_writer.h"

using namespace Qt::Literals::StringLiterals;

namespace kelvora::previous {

GatewayRelationApiDTO GatewayRelationApiDTO::fromJson(const QJsonObject &json)
{
    // Uses the same record label as the current class, so an error message reads the same for
    // either form.
    const JsonRecordReader reader(json, QStringLiteral("GatewayRelationApiDTO"));
    Fields fields;
    fields.id = reader.int64("id"_L1);
    fields.documentId = reader.text("documentId"_L1);
    fields.gatewayId = reader.text("gatewayId"_L1);
    fields.createdAt = reader.dateTime("createdAt"_L1);
    fields.updatedAt = reader.dateTime("updatedAt"_L1);
    return GatewayRelationApiDTO(std::move(fields));
}

GatewayRelationApiDTO GatewayRelationApiDTO::from(const kelvora::GatewayRelationApiDTO &current)
{
    const auto &f = current.fields();
    // Aggregate initialisation follows member order. documentId and gatewayId are both QString, so
    // swapping them in Fields would still compile and silently exchange their values.
    return GatewayRelationApiDTO(Fields{f.id, f.documentId, f.gatewayId, f.createdAt, f.updatedAt});
}

QJsonObject GatewayRelationApiDTO::toJson() const
{
    QJsonObject json;
    json.insert("id"_L1, m_fields.id);
    json.insert("documentId"_L1, m_fields.documentId);
    json.insert("gatewayId"_L1, m_fields.gatewayId);
    json.insert("createdAt"_L1, JsonRecordWriter::dateTime(m_fields.createdAt));
    json.insert("updatedAt"_L1, JsonRecordWriter::dateTime(m_fields.updatedAt));
    return json;
}

} // namespace kelvora::previous
