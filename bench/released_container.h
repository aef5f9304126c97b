#pragma once

#include "core/di/service_locator.h"

namespace kelvora::bench {

// Releases the service container when main's scope ends, while the
// application object still lives. Left to static destruction, the database
// stops its worker after Qt is gone and the program hangs at exit. Declare
// it after the application object and the folders the services use.
class ReleasedContainer final {
public:
    ReleasedContainer() = default;
    ReleasedContainer(const ReleasedContainer &) = delete;
    ReleasedContainer &operator=(const ReleasedContainer &) = delete;
    ~ReleasedContainer() { serviceLocator().reset(); }
};

} // namespace kelvora::bench
