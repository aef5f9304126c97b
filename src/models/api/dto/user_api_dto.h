/*
 * Holds one user account as a Fields value that fromJson fills, toJson writes out and every
 * UserDTO getter reads from, so changing a key touches Fields, both conversions and the matching
 * getter. Equality compares all members, including documentId, which no getter returns. A
 * default-built object has id 0, is inactive, has no cloud and has Role::administrator, all taken
 * from the member initialisers.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "core/enums/role.h"
#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/user_dto.h"

namespace kelvora {

// A user account.
class UserApiDTO final : public UserDTO {
public:
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString username;
        bool active = false;
        QString firstname;
        QString lastname;
        QString email;
        ServerTime createdAt;
        ServerTime updatedAt;
        // Only a default; fromJson overwrites it with the role read from the JSON and fails when
        // that key is absent or null.
        Role role = Role::administrator;
        bool hasCloud = false;

        bool operator==(const Fields &) const = default;
    };

    UserApiDTO() = default;
    explicit UserApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static UserApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const UserApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    QString username() const override { return m_fields.username; }
    bool active() const override { return m_fields.active; }
    QString firstname() const override { return m_fields.firstname; }
    QString lastname() const override { return m_fields.lastname; }
    QString email() const override { return m_fields.email; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }
    Role role() const override { return m_fields.role; }
    bool hasCloud() const override { return m_fields.hasCloud; }

private:
    Fields m_fields;
};

} // namespace kelvora
