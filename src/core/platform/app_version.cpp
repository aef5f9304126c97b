#include "core/platform/app_version.h"

// The build defines both for this file alone (src/CMakeLists.txt), so that a
// new build number recompiles nothing else.
#ifndef KELVORA_APP_VERSION
#define KELVORA_APP_VERSION ""
#endif
#ifndef KELVORA_BUILD_NUMBER
#define KELVORA_BUILD_NUMBER ""
#endif

namespace kelvora {

namespace {

class BuildAppVersionSource final : public AppVersionSource {
public:
    QCoro::Task<std::optional<AppVersion>> read() override
    {
        const AppVersion stamped{QStringLiteral(KELVORA_APP_VERSION), QStringLiteral(KELVORA_BUILD_NUMBER)};
        if (stamped.version.isEmpty() || stamped.buildNumber.isEmpty())
            co_return std::nullopt;
        co_return stamped;
    }
};

} // namespace

std::shared_ptr<AppVersionSource> AppVersionSource::platform()
{
    return std::make_shared<BuildAppVersionSource>();
}

} // namespace kelvora
