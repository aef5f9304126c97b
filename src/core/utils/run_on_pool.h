#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

namespace kelvora {

namespace detail {
// The pool's queue and the promise lock with primitives a thread checker
// cannot see: the work and its outcome also pass under this lock, which
// exists before any job, on both sides.
inline std::mutex &poolHandOffMutex()
{
    static std::mutex mutex;
    return mutex;
}

template <class F, class R> struct PoolHandOff {
    explicit PoolHandOff(F job) : work(std::move(job)) {}
    std::optional<F> work;
    std::optional<R> value;
    std::exception_ptr error;
    QPromise<void> promise;
};

// The pool deletes it when it has run.
template <class F, class R> class PoolJob final : public QRunnable {
public:
    explicit PoolJob(std::shared_ptr<PoolHandOff<F, R>> handOff) : m_handOff(std::move(handOff)) {}

    void run() override
    {
        std::optional<F> work;
        std::shared_ptr<PoolHandOff<F, R>> handOff;
        {
            // Taken before any member is read: the caller queued the job under it.
            std::lock_guard lock(poolHandOffMutex());
            handOff = m_handOff;
            work.emplace(std::move(*handOff->work));
            handOff->work.reset();
        }
        std::optional<R> value;
        std::exception_ptr error;
        try {
            value.emplace((*work)());
        } catch (...) {
            error = std::current_exception();
        }
        work.reset();
        {
            std::lock_guard lock(poolHandOffMutex());
            handOff->value = std::move(value);
            handOff->error = error;
        }
        handOff->promise.finish();
    }

private:
    std::shared_ptr<PoolHandOff<F, R>> m_handOff;
};
} // namespace detail

// Runs `work` on a thread of the global pool and resumes the caller on its
// own thread with the result, or with the exception `work` threw. For work
// long enough to stall the caller's event loop (reading a large answer).
// `work` must own what it uses: the caller may be gone when it ends.
template <class F> auto runOnPool(F work) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    static_assert(!std::is_void_v<R>, "runOnPool gives a value");
    const auto handOff = std::make_shared<detail::PoolHandOff<F, R>>(std::move(work));
    QFuture<void> future = handOff->promise.future();
    handOff->promise.start();
    {
        std::lock_guard lock(detail::poolHandOffMutex());
        QThreadPool::globalInstance()->start(new detail::PoolJob<F, R>(handOff));
    }
    co_await future;
    std::lock_guard lock(detail::poolHandOffMutex());
    if (handOff->error)
        std::rethrow_exception(handOff->error);
    co_return std::move(*handOff->value);
}

} // namespace kelvora
