#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"
#include "models/entities/sync_report.h"

namespace kelvora {

enum class SyncStatus { initial, loading, success, failure };

struct SyncState {
    SyncStatus status = SyncStatus::initial;
    FailurePtr exception;
    // What a successful run did that the user should know.
    SyncReport report;

    bool operator==(const SyncState &) const = default;
};

// The only event: run one full synchronisation.
struct SyncStarted {
    bool operator==(const SyncStarted &) const = default;
};

// Runs the start-up synchronisation for the sync screen.
class SyncBloc final : public Bloc<SyncState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncBloc)
public:
    // The full synchronisation to run (the sync service's).
    explicit SyncBloc(std::function<QCoro::Task<SyncReport>()> syncAll, QObject *parent = nullptr);

    void add(SyncStarted event);

private:
    static QCoro::Task<> onStarted(QPointer<SyncBloc> self);
    static QCoro::Task<> runInto(std::function<QCoro::Task<SyncReport>()> syncAll, std::shared_ptr<SyncReport> into);

    std::function<QCoro::Task<SyncReport>()> m_syncAll;
};

} // namespace kelvora
