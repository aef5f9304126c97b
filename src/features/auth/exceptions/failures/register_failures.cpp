/*
 * Recognises the user-already-exists answer to a registration from its JSON body.
 */
#include "features/auth/exceptions/failures/register_failures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/network/api_error.h"

namespace kelvora {

std::optional<UserAlreadyExists> registerFailureOf(const ApiError &error)
{
    // A body that is not a JSON object gives an empty one, and so nothing; the status is never
    // read.
    const QJsonObject body = QJsonDocument::fromJson(error.responseBody()).object();
    const QJsonValue details = body.value(QLatin1String("error"));
    if (details.isObject() && details.toObject().value(QLatin1String("name")) == QLatin1String("user_already_exists"))
        return UserAlreadyExists(QStringLiteral("User with this email already exists"));
    return std::nullopt;
}

} // namespace kelvora
