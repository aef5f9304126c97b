/*
 * Sends each authentication request as a POST of its JSON to its own path. Only login reads the
 * answer, as an AuthApiResponse record.
 */
#include "repositories/auth_repository/auth_repository.h"

namespace kelvora {

QCoro::Task<AuthApiResponse> AuthRepository::login(AuthApiRequest request) const
{
    const ApiResponse response = co_await post(QStringLiteral("/auth/local"), request.toJson());
    co_return recordOf<AuthApiResponse>(response, QStringLiteral("AuthApiResponse"));
}

QCoro::Task<> AuthRepository::registerUser(RegisterApiRequest request) const
{
    // The answer is dropped, but a failing post still throws out of the task to the caller.
    co_await post(QStringLiteral("/auth/local/register"), request.toJson());
}

QCoro::Task<> AuthRepository::sendPasswordReset(SendPasswordResetApiRequest request) const
{
    co_await post(QStringLiteral("/auth/forgot-password"), request.toJson());
}

QCoro::Task<> AuthRepository::resetPassword(ResetPasswordApiRequest request) const
{
    co_await post(QStringLiteral("/auth/reset-password"), request.toJson());
}

} // namespace kelvora
