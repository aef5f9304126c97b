#pragma once

#include <chrono>
#include <coroutine>
#include <deque>
#include <optional>
#include <stdexcept>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kelvora {

class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A single-consumer queue the consumer awaits. Values pushed while nobody
// waits are kept, so a value that arrives before the wait starts is not lost.
template <class T> class AsyncQueue final {
public:
    AsyncQueue()
    {
        m_wake.setSingleShot(true);
        m_wake.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_wake, &QTimer::timeout, &m_wake, [this] { resumeWaiter(); });
    }
    AsyncQueue(const AsyncQueue &) = delete;
    AsyncQueue &operator=(const AsyncQueue &) = delete;

    void push(T value)
    {
        if (m_closed)
            return;
        m_items.push_back(std::move(value));
        wakeSoon();
    }

    // Ends the queue: values already in it are still handed out, then none.
    void close()
    {
        m_closed = true;
        wakeSoon();
    }

    bool isClosed() const { return m_closed; }
    std::size_t size() const { return m_items.size(); }
    void clear() { m_items.clear(); }

    // The next value; none once the queue is closed and empty; TimeoutError
    // when nothing arrives within the time-out.
    QCoro::Task<std::optional<T>> next(std::chrono::milliseconds timeout)
    {
        if (m_items.empty() && !m_closed) {
            m_wake.start(timeout);
            co_await Wait{this};
        }
        if (!m_items.empty()) {
            std::optional<T> value(std::move(m_items.front()));
            m_items.pop_front();
            co_return value;
        }
        if (m_closed)
            co_return std::nullopt;
        throw TimeoutError(
            QStringLiteral("TimeoutException after %1 ms: no value arrived").arg(timeout.count()).toStdString());
    }

private:
    struct Wait {
        AsyncQueue *queue;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { queue->m_waiter = handle; }
        void await_resume() const noexcept {}
    };

    // Resumed from the event loop, never from inside push(): the producer
    // may be in the middle of a signal emission.
    void wakeSoon()
    {
        if (m_waiter)
            m_wake.start(0);
    }

    void resumeWaiter()
    {
        if (auto waiter = std::exchange(m_waiter, nullptr))
            waiter.resume();
    }

    std::deque<T> m_items;
    bool m_closed = false;
    std::coroutine_handle<> m_waiter;
    QTimer m_wake;
};

} // namespace kelvora
