#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Body of a sign-in; the identifier is the e-mail address.
struct AuthApiRequest {
    QString identifier;
    QString password;

    QJsonObject toJson() const
    {
        return {{QStringLiteral("identifier"), identifier}, {QStringLiteral("password"), password}};
    }
    bool operator==(const AuthApiRequest &) const = default;
};

} // namespace kelvora
