#pragma once

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

class GatewayRelationApiDTO;

namespace previous {

// The earlier build's gateway as a board entry names it: without its board
// model, so storing it never touches the gateway's link to an entry.
class GatewayRelationApiDTO final {
public:
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString gatewayId;
        ServerTime createdAt;
        ServerTime updatedAt;

        bool operator==(const Fields &) const = default;
    };

    GatewayRelationApiDTO() = default;
    explicit GatewayRelationApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault; keys it
    // does not know (the current form's "controlBoardModel") are ignored.
    static GatewayRelationApiDTO fromJson(const QJsonObject &json);
    // The same gateway read in the current form.
    static GatewayRelationApiDTO from(const kelvora::GatewayRelationApiDTO &current);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const GatewayRelationApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const { return m_fields.id; }
    QString documentId() const { return m_fields.documentId; }
    QString gatewayId() const { return m_fields.gatewayId; }
    ServerTime createdAt() const { return m_fields.createdAt; }
    ServerTime updatedAt() const { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace previous
} // namespace kelvora
