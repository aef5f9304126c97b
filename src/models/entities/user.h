/*
 * Declares the signed-in user and its empty relation marker, which a board entry uses to name its
 * owner.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include "core/enums/role.h"
#include "models/entities/user_relation.h"

namespace kelvora {

class UserDTO;

// The signed-in user.
struct User {
    qint64 id = 0;
    QString firstname;
    QString lastname;
    QString email;
    QDateTime createdAt;
    QDateTime updatedAt;
    Role role = Role::technician;
    bool hasCloud = false;

    static User fromDTO(const UserDTO &dto);
    // Carries nothing; see UserRelation.
    UserRelation toRelation() const { return {}; }
};

} // namespace kelvora
