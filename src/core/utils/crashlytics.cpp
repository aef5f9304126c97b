/*
 * The single instance is a function-local static, built on first use; each coroutine returns at
 * once and ignores its arguments.
 */
#include "core/utils/crashlytics.h"

namespace kelvora {

AppCrashlytics &AppCrashlytics::instance()
{
    static AppCrashlytics facade;
    return facade;
}

QCoro::Task<> AppCrashlytics::recordFatalError(std::exception_ptr, QString)
{
    co_return;
}

QCoro::Task<> AppCrashlytics::recordError(std::exception_ptr)
{
    co_return;
}

QCoro::Task<> AppCrashlytics::log(QString)
{
    co_return;
}

QCoro::Task<> AppCrashlytics::setUserIdentifier(QString)
{
    co_return;
}

} // namespace kelvora
