#pragma once

#include <utility>

#include <QObject>

namespace kelvora {

// The untyped half of every state holder: its open/closed life and the change
// signal that screens listen to (signals cannot be templates).
class StateHolderBase : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StateHolderBase)
public:
    ~StateHolderBase() override;

    bool isClosed() const { return m_closed; }
    // After this no state is published any more; work still running finishes
    // quietly. Closing twice is harmless.
    void close();

signals:
    void stateChanged();
    void closed();

protected:
    explicit StateHolderBase(QObject *parent = nullptr);

private:
    bool m_closed = false;
};

// A state holder with an immutable State of value equality. ...Cubit classes
// derive from it and publish from their methods; ...Bloc classes publish from
// their event handlers. A coroutine of a holder keeps a QPointer to it and
// stops when the holder is gone after a co_await.
template <class S> class StateHolder : public StateHolderBase {
public:
    using State = S;

    const State &state() const { return m_state; }

protected:
    explicit StateHolder(State initial, QObject *parent = nullptr)
        : StateHolderBase(parent), m_state(std::move(initial))
    {
    }

    // Publishes the state while the holder is open and only when it differs
    // from the current one; otherwise does nothing.
    void safeEmit(State next)
    {
        if (isClosed() || next == m_state)
            return;
        m_state = std::move(next);
        emit stateChanged();
    }

private:
    State m_state;
};

template <class State> using Cubit = StateHolder<State>;
template <class State> using Bloc = StateHolder<State>;

} // namespace kelvora
