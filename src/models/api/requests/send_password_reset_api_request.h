#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Body of a request for the password-reset e-mail.
struct SendPasswordResetApiRequest {
    QString email;

    QJsonObject toJson() const { return {{QStringLiteral("email"), email}}; }
    bool operator==(const SendPasswordResetApiRequest &) const = default;
};

} // namespace kelvora
