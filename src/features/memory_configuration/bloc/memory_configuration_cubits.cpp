/*
 * Holds four cubits of the memory configuration flow. Each runs one async operation under
 * ErrorUtils::runWithErrorHandling and emits loading, then either failure or success. Every emit
 * goes through a LiveHolder, so a state goes out only when opening it yields the cubit. The
 * operations merge found remotes, enriched by their stored counterparts, into the shared document,
 * load a stored memory into it, create virtual remotes, and list memory types.
 */
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"

#include <algorithm>
#include <stdexcept>

#include <QSet>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/presentation/bloc/live_holder.h"
#include "core/utils/error_utils.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/requests/find_all_request.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_service.h"

namespace kelvora {

namespace {
// The stored remote of the code, or none when it can not be read.
QCoro::Task<std::optional<Remote>> storedRemote(std::shared_ptr<RemoteService> remotes, QString code)
{
    // Any std::exception from the lookup is swallowed, so an unreadable or unknown code yields no
    // stored remote.
    std::optional<Remote> stored;
    try {
        stored = co_await remotes->findOneByCode(code);
    } catch (const std::exception &) {
    }
    co_return stored;
}

// A code in several slots (one per button) is several entries: the stored
// remote of the code enriches only the first, so that no two entries share a
// row and the store keeps each of them.
QCoro::Task<> mergeFound(RemotesAddCubit::Services services, QList<Remote> found)
{
    QList<Remote> enriched;
    QSet<qint64> given;
    for (const Remote &remote : found) {
        std::optional<Remote> stored = co_await storedRemote(services.remotes, remote.code);
        // Example: entries A (button order 1) and B (order 2) share a code whose stored remote has
        // buttons 1, 2 and 3. A gets the stored remote minus button 2, keeping 1 and 3. B finds
        // that id already given and is enriched with no stored remote.
        if (stored && stored->id && given.contains(*stored->id))
            stored.reset();
        if (stored && stored->id)
            given.insert(*stored->id);
        if (stored && stored->remoteButtons) {
            // Buttons another entry of the code stands for stay with that entry.
            stored->remoteButtons->removeIf([&](const RemoteButton &button) {
                // Comparing addresses identifies the current entry, because remote refers to an
                // element of found itself.
                return std::any_of(found.cbegin(), found.cend(), [&](const Remote &other) {
                    return &other != &remote && other.code == remote.code && other.remoteButtons &&
                           std::any_of(other.remoteButtons->cbegin(), other.remoteButtons->cend(),
                                       [&](const RemoteButton &b) { return b.order == button.order; });
                });
            });
        }
        enriched.append(services.remoteCodec->enrichRemote(remote, stored));
    }
    // This is checked only after all lookups; with no memory, the throw reaches the caller's error
    // handler and nothing is merged.
    if (!services.document->memory())
        throw UnknownFailure(QStringLiteral("No memory is being configured"));
    services.document->mergeFound(std::move(enriched));
}

// Lets a task that returns a value run where a Task<> is expected: the result lands in the
// caller's optional, which stays empty when the task throws.
template <class T> QCoro::Task<> storeInto(QCoro::Task<T> task, std::optional<T> *into)
{
    into->emplace(co_await std::move(task));
}

QCoro::Task<> loadInto(std::shared_ptr<MemoryConfigurationDocument> document, std::shared_ptr<MemoryService> memories,
                       qint64 id)
{
    // The document is reset before the fetch, so a failed fetch leaves it reset rather than
    // holding the previous memory.
    document->reset();
    Memory memory = co_await memories->findOne(id);
    document->open(std::move(memory));
}
} // namespace

RemotesAddCubit::RemotesAddCubit(Services services, QObject *parent)
    : StateHolder(RemotesAddState{}, parent), m_services(std::move(services))
{
}

QCoro::Task<> RemotesAddCubit::saveRemotes(QList<Remote> foundRemotes)
{
    const LiveHolder<RemotesAddCubit> self(this, lateStatesRefused());
    if (RemotesAddCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(RemotesAddStatus::loading));
    // Set only by the handler, so success is emitted only when the merge did not fail.
    bool failed = false;
    co_await ErrorUtils::runWithErrorHandling(
        mergeFound(m_services, std::move(foundRemotes)),
        [&self, &failed](const CustomException &error, const ApiError *) {
            failed = true;
            if (RemotesAddCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(RemotesAddStatus::failure, error.clone()));
        });
    if (failed)
        co_return;
    // copyWith without an error keeps the previous one, so a success after an earlier failure
    // still carries that error.
    if (RemotesAddCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(RemotesAddStatus::success));
}

MemorySetupCubit::MemorySetupCubit(std::shared_ptr<const MemoryConfigurationDocument> document,
                                   std::shared_ptr<RemoteService> remotes, QObject *parent)
    : StateHolder(MemorySetupState{}, parent), m_document(std::move(document)), m_remotes(std::move(remotes))
{
}

QCoro::Task<QList<Remote>> MemorySetupCubit::createVirtuals(int count)
{
    const LiveHolder<MemorySetupCubit> self(this, lateStatesRefused());
    if (MemorySetupCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemorySetupStatus::loading));
    // Read before the creation, so a failure returns the document's list unchanged; with 3 remotes
    // held and a count of 2, success returns 5.
    QList<Remote> remotes = m_document->remotes();
    std::optional<QList<Remote>> created;
    co_await ErrorUtils::runWithErrorHandling(
        storeInto(m_remotes->createVirtuals(count), &created), [&self](const CustomException &error, const ApiError *) {
            if (MemorySetupCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(MemorySetupStatus::failure, error.clone()));
        });
    if (!created)
        co_return remotes;
    remotes.append(*created);
    if (MemorySetupCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemorySetupStatus::success));
    co_return remotes;
}

MemoryTypeSelectorCubit::MemoryTypeSelectorCubit(std::shared_ptr<MemoryTypeService> types, QObject *parent)
    : StateHolder(MemoryTypeSelectorState{}, parent), m_types(std::move(types))
{
}

QCoro::Task<QList<MemoryType>> MemoryTypeSelectorCubit::findAll()
{
    const LiveHolder<MemoryTypeSelectorCubit> self(this, lateStatesRefused());
    if (MemoryTypeSelectorCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryTypeSelectorStatus::loading));
    std::optional<QList<MemoryType>> types;
    co_await ErrorUtils::runWithErrorHandling(
        storeInto(m_types->findAll(FindAllRequest{.offset = -1, .limit = std::nullopt, .filters = {}}), &types),
        [&self](const CustomException &error, const ApiError *) {
            if (MemoryTypeSelectorCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(MemoryTypeSelectorStatus::failure, error.clone()));
        });
    // The failure state has already been emitted by the handler; callers get an empty list.
    if (!types)
        co_return QList<MemoryType>();
    if (MemoryTypeSelectorCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryTypeSelectorStatus::success));
    co_return std::move(*types);
}

MemoryListCubit::MemoryListCubit(std::shared_ptr<MemoryConfigurationDocument> document,
                                 std::shared_ptr<MemoryService> memories, QObject *parent)
    : StateHolder(MemoryListState{}, parent), m_document(std::move(document)), m_memories(std::move(memories))
{
}

QCoro::Task<> MemoryListCubit::loadMemory(qint64 id)
{
    const LiveHolder<MemoryListCubit> self(this, lateStatesRefused());
    if (MemoryListCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryListStatus::loading));
    bool failed = false;
    co_await ErrorUtils::runWithErrorHandling(
        loadInto(m_document, m_memories, id), [&self, &failed](const CustomException &error, const ApiError *) {
            failed = true;
            if (MemoryListCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(MemoryListStatus::failure, error.clone()));
        });
    // A failed load emits only failure, and the document stays as loadInto left it.
    if (failed)
        co_return;
    if (MemoryListCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryListStatus::success));
}

} // namespace kelvora
