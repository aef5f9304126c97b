#pragma once

#include <QCoroTask>

namespace kelvora {

// What the first screen needs and start-up does not prove by itself: the
// cloud's address, a usable secure store and a database that opens. Throws a
// StartupProblem; runs after the services are registered.
QCoro::Task<> checkStartupNeeds();

} // namespace kelvora
