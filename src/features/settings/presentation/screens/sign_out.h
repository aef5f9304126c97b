#pragma once

#include <functional>

#include <QCoroTask>
#include <QPointer>

class QWidget;

namespace kelvora {

// Ends the login (the call given) and leaves the signed-in screens for the welcome screen,
// where the guard leads a user whose secure store is empty. A failed logout
// (the secure store could not be erased) shows its failure and leaves
// everything as it was. `context` finds the router.
QCoro::Task<> signOut(QPointer<QWidget> context, std::function<QCoro::Task<>()> logout);

} // namespace kelvora
