/*
 * Late states are refused only in the previous build variant.
 */
#include "core/presentation/bloc/live_holder.h"

#include "core/config/running_build.h"

namespace kelvora {

bool lateStatesRefused()
{
    return runningBuildVariant() == BuildVariant::previous;
}

} // namespace kelvora
