#include "repositories/auth_repository/auth_repository.h"

namespace kelvora {

QCoro::Task<AuthApiResponse> AuthRepository::login(AuthApiRequest request) const
{
    auto call1 = post(QStringLiteral("/auth/local"), request.toJson());
    const ApiResponse response = co_await std::move(call1);
    co_return recordOf<AuthApiResponse>(response, QStringLiteral("AuthApiResponse"));
}

QCoro::Task<> AuthRepository::registerUser(RegisterApiRequest request) const
{
    auto call2 = post(QStringLiteral("/auth/local/register"), request.toJson());
    co_await std::move(call2);
}

QCoro::Task<> AuthRepository::sendPasswordReset(SendPasswordResetApiRequest request) const
{
    auto call3 = post(QStringLiteral("/auth/forgot-password"), request.toJson());
    co_await std::move(call3);
}

QCoro::Task<> AuthRepository::resetPassword(ResetPasswordApiRequest request) const
{
    auto call4 = post(QStringLiteral("/auth/reset-password"), request.toJson());
    co_await std::move(call4);
}

} // namespace kelvora
