/*
 * Holds one process-wide callback that names the running variant; it is asked on every call, and
 * when it is unset the variant is current.
 */
#include "core/config/running_build.h"

namespace kelvora {

namespace {
std::function<BuildVariant()> &source()
{
    static std::function<BuildVariant()> variantSource;
    return variantSource;
}
} // namespace

BuildVariant runningBuildVariant()
{
    return source() ? source()() : BuildVariant::current;
}

void setRunningBuildSource(std::function<BuildVariant()> source)
{
    kelvora::source() = std::move(source);
}

} // namespace kelvora
