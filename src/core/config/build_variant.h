#pragma once

namespace kelvora {

// Which build of the application runs: picks the Bluetooth strategy, the
// schema, the routes and the screen variants at start-up.
enum class BuildVariant { current, previous };

struct BuildConfig {
    BuildVariant variant = BuildVariant::current;
};

} // namespace kelvora
