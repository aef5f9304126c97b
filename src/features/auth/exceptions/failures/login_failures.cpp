/*
 * Maps a sign-in error to invalid credentials by its status code alone.
 */
#include "features/auth/exceptions/failures/login_failures.h"

#include "core/network/api_error.h"

namespace kelvora {

std::optional<LoginInvalidCredentials> loginFailureOf(const ApiError &error)
{
    // Any other status, 401 included, gives nothing.
    if (error.statusCode() == 400)
        return LoginInvalidCredentials(QStringLiteral("Invalid credentials"));
    return std::nullopt;
}

} // namespace kelvora
