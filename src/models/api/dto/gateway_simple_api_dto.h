#pragma once

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/gateway_simple_dto.h"
#include "models/api/dto/gateway_relation_api_dto.h"

namespace kelvora {

// An item of the gateway list; the same JSON as GatewayRelationApiDTO.
class GatewaySimpleApiDTO final : public GatewaySimpleDTO {
public:
    using Fields = GatewayRelationApiDTO::Fields;

    GatewaySimpleApiDTO() = default;
    explicit GatewaySimpleApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static GatewaySimpleApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const GatewaySimpleApiDTO &other) const { return m_fields == other.m_fields; }
    // Replaces the server id (the gateway list puts the local row id there).
    GatewaySimpleApiDTO copyWith(std::optional<qint64> id = std::nullopt) const;

    qint64 id() const override { return m_fields.id; }
    QString gatewayId() const override { return m_fields.gatewayId; }
    const ControlBoardModelRelationDTO &controlBoardModel() const override { return m_fields.controlBoardModel; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
