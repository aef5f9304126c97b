/*
 * Holds a board model as a lightweight reference without settings, and exposes id, externalCode
 * and name through ControlBoardModelRelationDTO.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "models/abstract/dto/control_board_model_relation_dto.h"

namespace kelvora {

// A board model as other records refer to it.
class ControlBoardModelRelationApiDTO final : public ControlBoardModelRelationDTO {
public:
    // documentId is stored and compared but has no interface getter. toDb for a gateway uses id(),
    // the server id, when it fills the row's model column.
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString externalCode;
        QString name;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardModelRelationApiDTO() = default;
    explicit ControlBoardModelRelationApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardModelRelationApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    // Two references are equal only when all four fields match, documentId included.
    bool operator==(const ControlBoardModelRelationApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    QString externalCode() const override { return m_fields.externalCode; }
    QString name() const override { return m_fields.name; }

private:
    Fields m_fields;
};

} // namespace kelvora
