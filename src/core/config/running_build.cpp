#include "core/config/running_build.h"

#include "core/di/service_locator.h"

namespace kelvora {

BuildVariant runningBuildVariant()
{
    ServiceLocator &services = serviceLocator();
    return services.isRegistered<BuildConfig>() ? services.get<BuildConfig>().variant : BuildVariant::current;
}

} // namespace kelvora
