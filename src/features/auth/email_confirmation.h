#pragma once

#include <memory>

#include <QCoroTask>

namespace kelvora {

class AuthService;

// What the confirmation link does: a user already signed in stays so;
// otherwise one sign-in with the credentials kept since registration. True
// when a user is signed in after it.
QCoro::Task<bool> signInAfterConfirmation(std::shared_ptr<AuthService> auth);

} // namespace kelvora
