#pragma once

#include <QCoroTask>

#include "models/api/requests/auth_api_request.h"
#include "models/api/requests/register_api_request.h"
#include "models/api/requests/reset_password_api_request.h"
#include "models/api/requests/send_password_reset_api_request.h"
#include "models/api/responses/auth_api_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// The four authentication calls, each one call through the client; the
// client's error reaches the caller.
class AuthRepository final : private OnlineRepository {
public:
    using OnlineRepository::OnlineRepository;

    QCoro::Task<AuthApiResponse> login(AuthApiRequest request) const;
    // The answers of the other three are not read.
    QCoro::Task<> registerUser(RegisterApiRequest request) const;
    QCoro::Task<> sendPasswordReset(SendPasswordResetApiRequest request) const;
    QCoro::Task<> resetPassword(ResetPasswordApiRequest request) const;
};

} // namespace kelvora
