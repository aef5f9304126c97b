/*
 * Holds a board entry's list data in a public Fields struct and exposes it through
 * ControlBoardEntrySimpleDTO, with the owner and model kept by value as nested relation objects.
 * fromJson fills Fields and toJson writes them back.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/control_board_entry_simple_dto.h"
#include "models/api/dto/control_board_model_relation_api_dto.h"
#include "models/api/dto/user_relation_api_dto.h"

namespace kelvora {

// A saved board entry as a list item.
class ControlBoardEntrySimpleApiDTO final : public ControlBoardEntrySimpleDTO {
public:
    // Unlike the full entry, this has no configuration, firmwareVersion or gateway. documentId has
    // no getter in the interface, so it can be reached only through fields().
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString name;
        QString address;
        ServerTime createdAt;
        ServerTime updatedAt;
        bool isDeleted = false;
        UserRelationApiDTO user;
        ControlBoardModelRelationApiDTO controlBoardModel;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardEntrySimpleApiDTO() = default;
    explicit ControlBoardEntrySimpleApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardEntrySimpleApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardEntrySimpleApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    QString name() const override { return m_fields.name; }
    QString address() const override { return m_fields.address; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }
    bool isDeleted() const override { return m_fields.isDeleted; }
    // user() and controlBoardModel() return references into m_fields, which stay valid only while
    // this object lives and is not assigned over.
    const UserRelationDTO &user() const override { return m_fields.user; }
    const ControlBoardModelRelationDTO &controlBoardModel() const override { return m_fields.controlBoardModel; }

private:
    Fields m_fields;
};

} // namespace kelvora
