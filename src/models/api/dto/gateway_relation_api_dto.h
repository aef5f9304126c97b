#pragma once

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/gateway_relation_dto.h"
#include "models/api/dto/control_board_model_relation_api_dto.h"

namespace kelvora {

// A gateway as a board entry refers to it, and as the gateway list stores it.
class GatewayRelationApiDTO final : public GatewayRelationDTO {
public:
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString gatewayId;
        ControlBoardModelRelationApiDTO controlBoardModel;
        ServerTime createdAt;
        ServerTime updatedAt;

        bool operator==(const Fields &) const = default;
    };

    GatewayRelationApiDTO() = default;
    explicit GatewayRelationApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static GatewayRelationApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const GatewayRelationApiDTO &other) const { return m_fields == other.m_fields; }

    // Shared with GatewaySimpleApiDTO, whose JSON is the same.
    static Fields readFields(const QJsonObject &json, const QString &record);
    static QJsonObject writeFields(const Fields &fields);

    qint64 id() const override { return m_fields.id; }
    QString documentId() const override { return m_fields.documentId; }
    QString gatewayId() const override { return m_fields.gatewayId; }
    const ControlBoardModelRelationDTO &controlBoardModel() const override { return m_fields.controlBoardModel; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
