#pragma once

#include <functional>

#include <QCoroTask>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"

namespace kelvora {

enum class SyncStatus { initial, loading, success, failure };

struct SyncState {
    SyncStatus status = SyncStatus::initial;
    FailurePtr exception;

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
    explicit SyncBloc(std::function<QCoro::Task<>()> syncAll, QObject *parent = nullptr);

    void add(SyncStarted event);

private:
    static QCoro::Task<> onStarted(QPointer<SyncBloc> self);

    std::function<QCoro::Task<>()> m_syncAll;
};

} // namespace kelvora
