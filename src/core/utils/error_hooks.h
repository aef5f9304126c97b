#pragma once

#include <exception>
#include <functional>

#include <QString>

namespace kelvora {

// The two process-wide error hooks: one for errors raised while screens are
// built or painted, one for errors that nothing caught (failed tasks started
// without waiting). Until start-up installs them, both print to standard error.
class ErrorHooks final {
public:
    using ToolkitHook = std::function<void(std::exception_ptr, const QString &context)>;
    using UncaughtHook = std::function<bool(std::exception_ptr)>;

    static void setToolkitHook(ToolkitHook hook);
    static void setUncaughtHook(UncaughtHook hook);
    static void resetToDefaults();

    static void reportToolkitError(std::exception_ptr error, const QString &context);
    static void reportUncaught(std::exception_ptr error);

    static QString describe(std::exception_ptr error);
};

} // namespace kelvora
