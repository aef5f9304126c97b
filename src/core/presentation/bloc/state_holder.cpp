#include "core/presentation/bloc/state_holder.h"

namespace kelvora {

StateHolderBase::StateHolderBase(QObject *parent) : QObject(parent) {}

StateHolderBase::~StateHolderBase() = default;

// The flag is set before closed() is emitted, so listeners to that signal already see isClosed()
// true.
void StateHolderBase::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
}

} // namespace kelvora
