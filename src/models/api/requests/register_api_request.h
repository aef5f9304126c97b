#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Body of a registration.
struct RegisterApiRequest {
    QString username;
    QString email;
    QString password;
    QString company_name;
    QString country;

    QJsonObject toJson() const
    {
        return {{"username", username},
                {"email", email},
                {"password", password},
                {"company_name", company_name},
                {"country", country}};
    }
    bool operator==(const RegisterApiRequest &) const = default;
};

} // namespace kelvora
