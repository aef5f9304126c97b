#pragma once

#include <atomic>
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
// The work goes to the pool thread and its outcome comes back under the
// job's own lock, which a thread checker sees (the pool's queue and the
// promise lock with primitives it cannot see). Its own, not one for every
// job: the caller and the pool thread take it at different times, so it is
// never waited for. A lock shared by every job was: a pool thread woken by
// one job's start waited for the caller to let go, and the caller's letting
// go woke it again, twice a job, each time handing the caller's CPU to it.
template <class F, class R> struct PoolHandOff {
    std::mutex mutex;
    std::optional<F> work;
    std::optional<R> value;
    std::exception_ptr error;
    QPromise<void> promise;
};

// The pool deletes it when it has run.
template <class F, class R> class PoolJob final : public QRunnable {
public:
    explicit PoolJob(std::shared_ptr<PoolHandOff<F, R>> handOff) : m_handOff(std::move(handOff))
    {
        m_queued.store(true, std::memory_order_release);
    }

    void run() override
    {
        // Pairs with the constructor's store: the pool's queue hands the job
        // over with primitives a thread checker cannot see, and no lock can be
        // found before the job's own members are read.
        (void)m_queued.load(std::memory_order_acquire);
        const std::shared_ptr<PoolHandOff<F, R>> handOff = m_handOff;
        std::optional<F> work;
        {
            std::lock_guard lock(handOff->mutex);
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
            std::lock_guard lock(handOff->mutex);
            handOff->value = std::move(value);
            handOff->error = error;
        }
        handOff->promise.finish();
    }

private:
    std::shared_ptr<PoolHandOff<F, R>> m_handOff;
    std::atomic<bool> m_queued{false};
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
    const auto handOff = std::make_shared<detail::PoolHandOff<F, R>>();
    {
        std::lock_guard lock(handOff->mutex);
        handOff->work.emplace(std::move(work));
    }
    QFuture<void> future = handOff->promise.future();
    handOff->promise.start();
    QThreadPool::globalInstance()->start(new detail::PoolJob<F, R>(handOff));
    co_await future;
    std::lock_guard lock(handOff->mutex);
    if (handOff->error)
        std::rethrow_exception(handOff->error);
    co_return std::move(*handOff->value);
}

} // namespace kelvora
