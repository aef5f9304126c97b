/*
 * Maps the gateway list item to JSON by reusing GatewayRelationApiDTO's static reader and writer.
 * It adds copyWith for swapping the id.
 */
#include "models/api/dto/gateway_simple_api_dto.h"

namespace kelvora {

GatewaySimpleApiDTO GatewaySimpleApiDTO::fromJson(const QJsonObject &json)
{
    return GatewaySimpleApiDTO(GatewayRelationApiDTO::readFields(json, QStringLiteral("GatewaySimpleApiDTO")));
}

QJsonObject GatewaySimpleApiDTO::toJson() const
{
    return GatewayRelationApiDTO::writeFields(m_fields);
}

GatewaySimpleApiDTO GatewaySimpleApiDTO::copyWith(std::optional<qint64> id) const
{
    Fields fields = m_fields;
    // Example: copyWith(7) yields a copy with id 7; copyWith() yields a copy equal to this one.
    if (id)
        fields.id = *id;
    return GatewaySimpleApiDTO(std::move(fields));
}

} // namespace kelvora
