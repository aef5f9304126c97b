/*
 * Turns each SyncStarted event into one run of the given sync call. It emits loading first, then
 * success with the run's report or failure with a copy of the error.
 */
#include "features/sync/bloc/sync_bloc.h"

#include <QPointer>

#include "core/utils/async.h"
#include "core/utils/error_utils.h"

namespace kelvora {

SyncBloc::SyncBloc(std::function<QCoro::Task<SyncReport>()> syncAll, QObject *parent)
    : Bloc<SyncState>(SyncState{}, parent), m_syncAll(std::move(syncAll))
{
}

void SyncBloc::add(SyncStarted)
{
    runDetached(onStarted(this));
}

// The report is written through a shared pointer, so it outlives the wrapper and the lambda that
// started the run.
QCoro::Task<> SyncBloc::runInto(std::function<QCoro::Task<SyncReport>()> syncAll, std::shared_ptr<SyncReport> into)
{
    *into = co_await syncAll();
}

QCoro::Task<> SyncBloc::onStarted(QPointer<SyncBloc> self)
{
    self->safeEmit(SyncState{SyncStatus::loading, nullptr, {}});
    FailurePtr failure;
    const auto report = std::make_shared<SyncReport>();
    // The wrapper keeps its own copy of the action, which may outlive this
    // holder.
    co_await ErrorUtils::runWithErrorHandling(
        [syncAll = self->m_syncAll, report] { return runInto(syncAll, report); },
        [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
    // If the bloc was destroyed during the run, nothing is emitted.
    if (!self)
        co_return;
    self->safeEmit(failure ? SyncState{SyncStatus::failure, std::move(failure), {}}
                           : SyncState{SyncStatus::success, nullptr, *report});
}

} // namespace kelvora
