#pragma once

#include <QCoroTask>

namespace kelvora {

// Starts a task without waiting for it. QCoro drops the exception of a task
// that nobody awaits, so any failure goes to the uncaught-error hook instead.
void runDetached(QCoro::Task<> task);

} // namespace kelvora
