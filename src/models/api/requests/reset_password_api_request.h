#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Body of a password reset; the code comes from the reset link.
struct ResetPasswordApiRequest {
    QString code;
    QString password;
    QString passwordConfirmation;

    QJsonObject toJson() const
    {
        return {{QStringLiteral("code"), code},
                {QStringLiteral("password"), password},
                {QStringLiteral("passwordConfirmation"), passwordConfirmation}};
    }
    bool operator==(const ResetPasswordApiRequest &) const = default;
};

} // namespace kelvora
