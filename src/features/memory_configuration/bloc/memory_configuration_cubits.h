#pragma once

#include <memory>

#include <QCoroTask>
#include <QList>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"
#include "models/entities/memory_type.h"
#include "models/entities/remote.h"

namespace kelvora {

class MemoryConfigurationDocument;
class MemoryService;
class MemoryTypeService;
class RemoteCodec;
class RemoteService;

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

// Merges the remotes found by radio or import into the document, each
// enriched with what the store knows of its code.
class RemotesAddCubit final : public Cubit<RemotesAddState> {
public:
    struct Services {
        std::shared_ptr<MemoryConfigurationDocument> document;
        std::shared_ptr<RemoteService> remotes;
        std::shared_ptr<const RemoteCodec> remoteCodec;
    };
    explicit RemotesAddCubit(Services services, QObject *parent = nullptr);
    QCoro::Task<> saveRemotes(QList<Remote> foundRemotes);

private:
    Services m_services;
};

// Creates virtual remotes and gives the list the held memory should have.
class MemorySetupCubit final : public Cubit<MemorySetupState> {
public:
    MemorySetupCubit(std::shared_ptr<const MemoryConfigurationDocument> document,
                     std::shared_ptr<RemoteService> remotes, QObject *parent = nullptr);
    QCoro::Task<QList<Remote>> createVirtuals(int count);

private:
    std::shared_ptr<const MemoryConfigurationDocument> m_document;
    std::shared_ptr<RemoteService> m_remotes;
};

class MemoryTypeSelectorCubit final : public Cubit<MemoryTypeSelectorState> {
public:
    explicit MemoryTypeSelectorCubit(std::shared_ptr<MemoryTypeService> types, QObject *parent = nullptr);
    // By ascending size; empty after a failure.
    QCoro::Task<QList<MemoryType>> findAll();

private:
    std::shared_ptr<MemoryTypeService> m_types;
};

// Opens a stored memory in the document.
class MemoryListCubit final : public Cubit<MemoryListState> {
public:
    MemoryListCubit(std::shared_ptr<MemoryConfigurationDocument> document, std::shared_ptr<MemoryService> memories,
                    QObject *parent = nullptr);
    QCoro::Task<> loadMemory(qint64 id);

private:
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    std::shared_ptr<MemoryService> m_memories;
};

} // namespace kelvora
