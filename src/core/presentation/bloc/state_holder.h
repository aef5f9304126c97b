#pragma once

#include <memory>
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

    // One change as a listener saw it: the state it saw last and the state
    // now. Both are copies, so work the listener starts (which may publish
    // again) does not move them under it.
    struct Transition {
        State previous;
        State current;

        template <class Field> bool moved(Field State::*field) const { return !(previous.*field == current.*field); }
        // The field holds `value` now and did not before.
        template <class Field, class Value> bool became(Field State::*field, const Value &value) const
        {
            return current.*field == value && !(previous.*field == value);
        }
    };

    const State &state() const { return m_state; }

    // Calls `onChange` with each change while `context` lives, from the
    // state at the time of the call on. Each subscription keeps its own last
    // state: a change published from within another listener reaches every
    // listener once, whatever the order, and a listener is not called again
    // for a state it has been told of.
    template <class OnChange> QMetaObject::Connection onTransition(QObject *context, OnChange onChange)
    {
        auto seen = std::make_shared<State>(m_state);
        return QObject::connect(this, &StateHolderBase::stateChanged, context,
                                [this, seen, onChange = std::move(onChange)] {
                                    // Already told of it within an earlier listener's turn.
                                    if (*seen == m_state)
                                        return;
                                    Transition change{std::exchange(*seen, m_state), m_state};
                                    onChange(change);
                                });
    }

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
