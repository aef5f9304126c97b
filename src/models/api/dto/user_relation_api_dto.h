/*
 * Holds the owner of a board entry as a Fields value that fromJson fills, that toJson writes out
 * and that each UserRelationDTO getter reads one member of. It has no username, active or
 * hasCloud, unlike the full user account. Equality compares every member, including documentId,
 * which no getter returns.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "core/enums/role.h"
#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/user_relation_dto.h"

namespace kelvora {

// The owner of a board entry.
class UserRelationApiDTO final : public UserRelationDTO {
public:
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString firstname;
        QString lastname;
        QString email;
        Role role = Role::administrator;
        ServerTime createdAt;
        ServerTime updatedAt;

        bool operator==(const Fields &) const = default;
    };

    UserRelationApiDTO() = default;
    // Moves the given fields in; apart from fromJson this is the only way to set them, since the
    // class has no setters.
    explicit UserRelationApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static UserRelationApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const UserRelationApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    QString firstname() const override { return m_fields.firstname; }
    QString lastname() const override { return m_fields.lastname; }
    QString email() const override { return m_fields.email; }
    Role role() const override { return m_fields.role; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
