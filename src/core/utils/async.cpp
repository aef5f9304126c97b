#include "core/utils/async.h"

#include "core/utils/error_hooks.h"

namespace kelvora {

namespace {
QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        ErrorHooks::reportUncaught(std::current_exception());
    }
}
} // namespace

void runDetached(QCoro::Task<> task)
{
    // The wrapper runs on by itself once its Task handle is dropped.
    guarded(std::move(task));
}

} // namespace kelvora
