/*
 * A lock that coroutines await instead of blocking. lock returns an awaiter that takes the lock at
 * once when it is free, or else queues the coroutine; either way the coroutine gets a Guard whose
 * release or destruction unlocks. With waiters, unlock keeps m_locked true and resumes the oldest,
 * so ownership passes without a gap.
 */
#pragma once

#include <coroutine>
#include <deque>
#include <utility>

namespace kelvora {

// A first-come, first-served lock for coroutines on one thread. The lock
// passes straight to the next waiter on release.
class AsyncMutex final {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex *mutex) : m_mutex(mutex) {}
        Guard(Guard &&other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Guard &operator=(Guard &&other) noexcept
        {
            if (this != &other) {
                release();
                m_mutex = std::exchange(other.m_mutex, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release()
        {
            // Cleared before unlocking, so a second release, or the destructor after release,
            // unlocks nothing.
            if (auto *mutex = std::exchange(m_mutex, nullptr))
                mutex->unlock();
        }

    private:
        AsyncMutex *m_mutex = nullptr;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;

    auto lock()
    {
        struct Awaiter {
            AsyncMutex *mutex;
            bool await_ready() const noexcept
            {
                // Takes the lock inside the readiness test, so a free lock costs no suspension and
                // nothing runs between test and set.
                if (mutex->m_locked)
                    return false;
                mutex->m_locked = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> handle) { mutex->m_waiters.push_back(handle); }
            Guard await_resume() const noexcept { return Guard(mutex); }
        };
        return Awaiter{this};
    }

    bool isLocked() const { return m_locked; }
    std::size_t waiting() const { return m_waiters.size(); }

private:
    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        auto next = m_waiters.front();
        m_waiters.pop_front();
        // The waiter runs up to its next suspension inside this call, before the releasing
        // coroutine continues.
        next.resume();
    }

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace kelvora
