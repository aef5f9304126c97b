#pragma once

#include <QJsonObject>
#include <QString>

#include "models/api/dto/user_api_dto.h"

namespace kelvora {

// Answer of a sign-in. Absent or null properties read as an empty object.
struct AuthApiResponse {
    QString jwt;
    QString refreshToken;
    UserApiDTO user;
    QJsonObject properties;

    // Throws JsonRecordError naming the key at fault.
    static AuthApiResponse fromJson(const QJsonObject &json);
};

} // namespace kelvora
