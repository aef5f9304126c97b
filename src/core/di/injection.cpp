/*
 * Registers the build configuration eagerly in the process-wide locator; a second call throws, as
 * BuildConfig is then already registered.
 */
#include "core/di/injection.h"

#include "core/di/service_locator.h"

namespace kelvora {

namespace {
QCoro::Task<> registerServices(ServiceLocator &locator, BuildVariant variant)
{
    locator.registerSingleton(std::make_shared<BuildConfig>(BuildConfig{variant}));
    co_return;
}
} // namespace

QCoro::Task<> configureDependencies(BuildVariant variant)
{
    co_await registerServices(serviceLocator(), variant);
}

} // namespace kelvora
