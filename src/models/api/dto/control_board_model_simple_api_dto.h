/*
 * Declares the list-item form of a board model: a Fields aggregate held by value, built by
 * fromJson or from a Fields directly, with no setters. Fields are read through fields() or the
 * ControlBoardModelSimpleDTO overrides, each returning one member by value. Equality compares the
 * Fields member by member.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/control_board_model_simple_dto.h"

namespace kelvora {

// A board model as a list item.
class ControlBoardModelSimpleApiDTO final : public ControlBoardModelSimpleDTO {
public:
    // fromJson assigns every member, so these initialisers only show in default-constructed
    // objects, where id is 0.
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString externalCode;
        QString name;
        ServerTime createdAt;
        ServerTime updatedAt;

        // Defaulted, so a member added to Fields joins the comparison with no further change.
        bool operator==(const Fields &) const = default;
    };

    ControlBoardModelSimpleApiDTO() = default;
    explicit ControlBoardModelSimpleApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardModelSimpleApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The reference stays valid only as long as this object lives and is not reassigned.
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardModelSimpleApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    QString documentId() const override { return m_fields.documentId; }
    QString externalCode() const override { return m_fields.externalCode; }
    QString name() const override { return m_fields.name; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
