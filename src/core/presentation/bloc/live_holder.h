#pragma once

#include <stdexcept>

#include <QPointer>

namespace kelvora {

// What a holder that refuses late states throws when a state comes after it
// was closed or destroyed.
class StateClosedError final : public std::logic_error {
public:
    StateClosedError() : std::logic_error("Cannot emit new states after calling close") {}
};

// Whether the running build refuses late states. The earlier build publishes
// the results of some holder methods without the open check, so a result that
// outlives its screen ends in the uncaught-error hook rather than nowhere.
bool lateStatesRefused();

// What a holder's coroutine keeps across co_await in place of a bare QPointer.
// open() gives the holder while it takes states; once the holder is closed or
// destroyed it gives null, or throws StateClosedError when late states are
// refused.
template <class H> class LiveHolder {
public:
    LiveHolder(H *holder, bool refusesLate) : m_holder(holder), m_refusesLate(refusesLate) {}

    H *open() const
    {
        if (m_holder && !m_holder->isClosed())
            return m_holder.data();
        if (m_refusesLate)
            throw StateClosedError();
        return nullptr;
    }

private:
    QPointer<H> m_holder;
    bool m_refusesLate;
};

} // namespace kelvora
