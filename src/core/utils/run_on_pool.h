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
// What a pool thread and the caller share: the work before it runs, its
// outcome after. The pool's queue and the promise lock with primitives a
// thread checker cannot see, so each side also passes through a mutex of ours.
template <class F, class R> struct PoolHandOff {
    explicit PoolHandOff(F job) : work(std::move(job)) {}
    std::mutex mutex;
    std::optional<F> work;
    std::optional<R> value;
    std::exception_ptr error;
    QPromise<void> promise;
};

template <class F, class R> class PoolJob final : public QRunnable {
public:
    explicit PoolJob(std::shared_ptr<PoolHandOff<F, R>> handOff) : m_handOff(std::move(handOff)) {}

    // The pool deletes the job when it has run.
    void startOn(QThreadPool *pool)
    {
        std::lock_guard lock(m_started);
        pool->start(this);
    }

    void run() override
    {
        // Taken before any member is read: the caller made the job before it
        // let go of this lock.
        std::lock_guard started(m_started);
        std::optional<R> value;
        std::exception_ptr error;
        try {
            value.emplace((*m_handOff->work)());
        } catch (...) {
            error = std::current_exception();
        }
        m_handOff->work.reset();
        {
            std::lock_guard lock(m_handOff->mutex);
            m_handOff->value = std::move(value);
            m_handOff->error = error;
        }
        m_handOff->promise.finish();
    }

private:
    std::mutex m_started;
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
    auto *job = new detail::PoolJob<F, R>(handOff);
    job->startOn(QThreadPool::globalInstance());
    co_await future;
    std::lock_guard lock(handOff->mutex);
    if (handOff->error)
        std::rethrow_exception(handOff->error);
    co_return std::move(*handOff->value);
}

} // namespace kelvora
