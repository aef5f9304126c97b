#pragma once

#include <coroutine>
#include <exception>
#include <memory>

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariant>

namespace kelvora {

// The one-shot result of a pushed route or a modal, awaited by its opener.
// The waiter resumes from the event loop, never inside the router's own call.
class RouteResultSlot final {
public:
    void complete(QVariant value) { finish(std::move(value), nullptr); }
    void fail(std::exception_ptr error) { finish({}, std::move(error)); }
    bool isDone() const { return m_done; }

    // co_await RouteResultSlot::wait(slot): the awaiter shares the slot, so a
    // copy made by the task's promise still reaches it.
    struct Awaiter {
        std::shared_ptr<RouteResultSlot> slot;
        bool await_ready() const noexcept { return slot->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { slot->m_waiter = waiter; }
        QVariant await_resume()
        {
            if (slot->m_error)
                std::rethrow_exception(slot->m_error);
            return slot->m_value;
        }
    };
    static Awaiter wait(std::shared_ptr<RouteResultSlot> slot) { return Awaiter{std::move(slot)}; }

private:
    void finish(QVariant value, std::exception_ptr error)
    {
        if (m_done)
            return;
        m_done = true;
        m_value = std::move(value);
        m_error = std::move(error);
        if (auto waiter = std::exchange(m_waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    bool m_done = false;
    QVariant m_value;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiter;
};

} // namespace kelvora
