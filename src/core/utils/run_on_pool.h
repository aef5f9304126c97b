#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

namespace kelvora {

// Runs `work` on a thread of the global pool and resumes the caller on its
// own thread with the result, or with the exception `work` threw. For work
// long enough to stall the caller's event loop (reading a large answer).
// `work` must own what it uses: the caller may be gone when it ends.
template <class F> auto runOnPool(F work) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    static_assert(!std::is_void_v<R>, "runOnPool gives a value");
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    // Shared: the pool takes copyable callables only, and a promise is not.
    const auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace kelvora
