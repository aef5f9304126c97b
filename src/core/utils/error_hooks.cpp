/*
 * Keeps each hook in a function-local static reached through an accessor, so setting, resetting
 * and reporting all touch the same std::function. Reporting calls the installed hook when one is
 * set. Otherwise it prints one line to standard error, with text from describe, which rethrows the
 * stored exception to choose that text by the exception's type.
 */
#include "core/utils/error_hooks.h"

#include <cstdio>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

namespace {
ErrorHooks::ToolkitHook &toolkitHook()
{
    static ErrorHooks::ToolkitHook hook;
    return hook;
}

ErrorHooks::UncaughtHook &uncaughtHook()
{
    static ErrorHooks::UncaughtHook hook;
    return hook;
}

void printDefault(const char *kind, std::exception_ptr error, const QString &context)
{
    const QString text = ErrorHooks::describe(error);
    // With kind "Error" and context "paint", this prints "Error in paint: <text>"; an empty
    // context leaves out " in ".
    std::fprintf(stderr, "%s%s%s: %s\n", kind, context.isEmpty() ? "" : " in ", qPrintable(context), qPrintable(text));
}
} // namespace

void ErrorHooks::setToolkitHook(ToolkitHook hook)
{
    toolkitHook() = std::move(hook);
}

void ErrorHooks::setUncaughtHook(UncaughtHook hook)
{
    uncaughtHook() = std::move(hook);
}

void ErrorHooks::resetToDefaults()
{
    toolkitHook() = nullptr;
    uncaughtHook() = nullptr;
}

void ErrorHooks::reportToolkitError(std::exception_ptr error, const QString &context)
{
    if (toolkitHook())
        toolkitHook()(error, context);
    else
        printDefault("Error", error, context);
}

void ErrorHooks::reportUncaught(std::exception_ptr error)
{
    // A hook that returns false still lets the default line print; only true marks the error as
    // handled.
    if (uncaughtHook() && uncaughtHook()(error))
        return;
    printDefault("Uncaught error", error, {});
}

QString ErrorHooks::describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const CustomException &e) {
        // The key only: a diagnostic message may carry user data.
        return e.className() + QStringLiteral(" (") + e.translationKey() + QStringLiteral(")");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace kelvora
