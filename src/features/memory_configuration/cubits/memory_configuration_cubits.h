#pragma once

#include <QCoroTask>
#include <QList>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"
#include "models/entities/memory_type.h"
#include "models/entities/remote.h"

namespace kelvora {

// The state of the memory flow's small holders: a status and the failure of
// the last operation.
template <class Status> struct MemoryFlowState {
    Status status = Status::initial;
    FailurePtr error;

    // Keeps the current error when none is given.
    MemoryFlowState copyWith(Status next, FailurePtr nextError = nullptr) const
    {
        return {next, nextError ? std::move(nextError) : error};
    }
    bool operator==(const MemoryFlowState &) const = default;
};

enum class RemotesAddStatus { initial, loading, success, failure };
enum class MemorySetupStatus { initial, loading, success, failure };
enum class MemoryTypeSelectorStatus { initial, loading, success, failure };
enum class MemoryListStatus { initial, loading, success, failure };
using RemotesAddState = MemoryFlowState<RemotesAddStatus>;
using MemorySetupState = MemoryFlowState<MemorySetupStatus>;
using MemoryTypeSelectorState = MemoryFlowState<MemoryTypeSelectorStatus>;
using MemoryListState = MemoryFlowState<MemoryListStatus>;

// Merges the remotes found by radio or import into the held memory.
class RemotesAddCubit final : public Cubit<RemotesAddState> {
public:
    explicit RemotesAddCubit(QObject *parent = nullptr) : StateHolder(RemotesAddState{}, parent) {}
    QCoro::Task<> saveRemotes(QList<Remote> foundRemotes);
};

// Puts one edited remote in the place of the held one at that position (two
// remotes may share a code). A remote whose buttons changed no longer keeps
// the key bytes it was read with.
class RemotesEditCubit final {
public:
    void save(int position, Remote remote);
};

// Creates virtual remotes and gives the list the held memory should have.
class MemorySetupCubit final : public Cubit<MemorySetupState> {
public:
    explicit MemorySetupCubit(QObject *parent = nullptr) : StateHolder(MemorySetupState{}, parent) {}
    QCoro::Task<QList<Remote>> createVirtuals(int count);
};

class MemoryTypeSelectorCubit final : public Cubit<MemoryTypeSelectorState> {
public:
    explicit MemoryTypeSelectorCubit(QObject *parent = nullptr) : StateHolder(MemoryTypeSelectorState{}, parent) {}
    // By ascending size; empty after a failure.
    QCoro::Task<QList<MemoryType>> findAll();
};

// Loads a stored memory into the holder.
class MemoryListCubit final : public Cubit<MemoryListState> {
public:
    explicit MemoryListCubit(QObject *parent = nullptr) : StateHolder(MemoryListState{}, parent) {}
    QCoro::Task<> loadMemory(qint64 id);
};

} // namespace kelvora
