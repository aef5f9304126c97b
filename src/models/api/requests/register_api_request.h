/*
 * Registration body written as five string keys. company_name keeps its underscore in both the
 * member and the JSON key, unlike the camel-case keys of the other request bodies here.
 */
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
        return {{QStringLiteral("username"), username},
                {QStringLiteral("email"), email},
                {QStringLiteral("password"), password},
                {QStringLiteral("company_name"), company_name},
                {QStringLiteral("country"), country}};
    }
    bool operator==(const RegisterApiRequest &) const = default;
};

} // namespace kelvora
