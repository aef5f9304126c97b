#pragma once

#include <QCoroTask>

#include "app/abi/kelvora_app_abi.h"
#include "app/app_config.h"
#include "core/config/build_variant.h"

namespace kelvora {

// Runs the start-up and, when it succeeds, hands the root view to the host.
// A failure is printed to standard error and shown in the window instead; the
// event loop then ends with status 1 when the window is closed. The result
// tells whether the root view was shown.
QCoro::Task<bool> runApplication(StartupContext context);

// The body of each build's exported entry. Never throws.
int startApplication(BuildVariant variant, const KelvoraHost *host, int argc, const char *const *argv) noexcept;

// The body of each build's exported hand-over entry: the links among the
// arguments go to the deep-link source, everything else is ignored. Never throws.
void receiveArguments(int argc, const char *const *argv) noexcept;

} // namespace kelvora
