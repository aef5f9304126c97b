#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Answer of a token refresh: the new pair.
struct RefreshTokenApiResponse {
    QString jwt;
    QString refreshToken;

    // Throws JsonRecordError naming the key at fault.
    static RefreshTokenApiResponse fromJson(const QJsonObject &json);
};

} // namespace kelvora
