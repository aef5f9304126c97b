#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Body of a token refresh.
struct RefreshTokenApiRequest {
    QString refreshToken;

    QJsonObject toJson() const { return {{QStringLiteral("refreshToken"), refreshToken}}; }
    bool operator==(const RefreshTokenApiRequest &) const = default;
};

} // namespace kelvora
