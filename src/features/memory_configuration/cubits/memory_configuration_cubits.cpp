/*
 * Small cubits of the memory flow read and change the memory held in MemoryConfigurationUtils from
 * the service locator. Each asynchronous operation emits loading, runs its work through
 * ErrorUtils::runWithErrorHandling, emits failure from the handler and success only when no
 * failure was seen, every emission going through a LiveHolder. Found remotes are merged with
 * stored rows by code and replace held remotes of that code, while created virtual remotes and
 * memory types go back to the caller instead of the holder.
 */
#include "features/memory_configuration/cubits/memory_configuration_cubits.h"

#include <algorithm>

#include <QSet>

#include "core/di/service_locator.h"
#include "core/presentation/bloc/live_holder.h"
#include "core/utils/error_utils.h"
#include "features/memory_configuration/memory_configuration_utils.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/requests/find_all_request.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_service.h"

namespace kelvora {

namespace {
MemoryConfigurationUtils &holder()
{
    return serviceLocator().get<MemoryConfigurationUtils>();
}

// A copy of the held remotes, empty when no memory is held or it has no remote list, so callers
// may change it before handing it to replaceRemotes.
QList<Remote> heldRemotes()
{
    const std::optional<Memory> &memory = holder().memory();
    return memory ? memory->remotes.value_or(QList<Remote>()) : QList<Remote>();
}

// The stored remote of the code, or none when it can not be read.
QCoro::Task<std::optional<Remote>> storedRemote(QString code)
{
    std::optional<Remote> stored;
    // Any std::exception, not only a missing row, becomes no stored remote, so one failed lookup
    // leaves that entry unenriched instead of failing the whole merge.
    try {
        QCoro::Task<Remote> lookup = serviceLocator().get<RemoteService>().findOneByCode(code);
        stored = co_await std::move(lookup);
    } catch (const std::exception &) {
    }
    co_return stored;
}

// A code in several slots (one per button) is several entries: the stored
// remote of the code enriches only the first, so that no two entries share a
// row and the store keeps each of them.
QCoro::Task<> mergeFound(QList<Remote> found)
{
    QList<Remote> merged;
    QSet<qint64> given;
    const RemoteCodec &codec = serviceLocator().get<RemoteCodec>();
    for (const Remote &remote : found) {
        std::optional<Remote> stored = co_await storedRemote(remote.code);
        // Example: found A (code X, button order 1) and B (code X, order 2), stored X with id 5
        // and buttons 1 and 2; A takes id 5 and loses button 2, which B holds, while for B id 5 is
        // already given, so B is enriched with nothing.
        if (stored && stored->id && given.contains(*stored->id))
            stored.reset();
        if (stored && stored->id)
            given.insert(*stored->id);
        if (stored && stored->remoteButtons) {
            // Buttons another entry of the code stands for stay with that entry.
            stored->remoteButtons->removeIf([&](const RemoteButton &button) {
                // Compared by address, since remote is a reference into found: this skips only the
                // entry itself, not other entries equal to it.
                return std::any_of(found.cbegin(), found.cend(), [&](const Remote &other) {
                    return &other != &remote && other.code == remote.code && other.remoteButtons &&
                           std::any_of(other.remoteButtons->cbegin(), other.remoteButtons->cend(),
                                       [&](const RemoteButton &b) { return b.order == button.order; });
                });
            });
        }
        merged.append(codec.enrichRemote(remote, stored));
    }
    // Held remotes whose code appears in found are dropped, so the found entries replace them; the
    // rest follow the merged entries in their held order.
    for (const Remote &kept : heldRemotes()) {
        const bool replaced =
            std::any_of(found.cbegin(), found.cend(), [&kept](const Remote &r) { return r.code == kept.code; });
        if (!replaced)
            merged.append(kept);
    }
    // Taken from found, not merged: an empty found list replaces the held remotes with the same
    // ones and reports nothing added.
    holder().remotesAdded = !found.isEmpty();
    holder().replaceRemotes(std::move(merged));
}

// Emplaces only on success; when the task throws the optional stays empty, which callers read as
// failure.
template <class T> QCoro::Task<> storeInto(QCoro::Task<T> task, std::optional<T> *into)
{
    into->emplace(co_await std::move(task));
}

QCoro::Task<> loadInto(qint64 id)
{
    // Reset before fetching, so a failed findOne leaves the holder empty rather than holding the
    // previous memory.
    holder().reset();
    Memory memory = co_await serviceLocator().get<MemoryService>().findOne(id);
    holder().setMemory(std::move(memory));
}
} // namespace

QCoro::Task<> RemotesAddCubit::saveRemotes(QList<Remote> foundRemotes)
{
    const LiveHolder<RemotesAddCubit> self(this, lateStatesRefused());
    if (RemotesAddCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(RemotesAddStatus::loading));
    bool failed = false;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        mergeFound(std::move(foundRemotes)), [&self, &failed](const CustomException &error, const ApiError *) {
            // Recorded because the handler has already emitted failure; without it success would
            // be emitted over it.
            failed = true;
            if (RemotesAddCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(RemotesAddStatus::failure, error.clone()));
        });
    co_await std::move(work);
    if (failed)
        co_return;
    if (RemotesAddCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(RemotesAddStatus::success));
}

void RemotesEditCubit::save(int position, Remote remote)
{
    QList<Remote> remotes = heldRemotes();
    // An out-of-range position or a different code is ignored with no state change; for example,
    // position 3 of a three-remote list returns at once.
    if (position < 0 || position >= remotes.size() || remotes.at(position).code != remote.code)
        return;
    if (remote.remoteButtons != remotes.at(position).remoteButtons)
        remote.slotKeys.reset();
    remotes[position] = std::move(remote);
    holder().replaceRemotes(std::move(remotes));
}

QCoro::Task<QList<Remote>> MemorySetupCubit::createVirtuals(int count)
{
    const LiveHolder<MemorySetupCubit> self(this, lateStatesRefused());
    if (MemorySetupCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemorySetupStatus::loading));
    // Read before creating, so a failure returns the held list unchanged and a success appends the
    // created remotes after it; the holder itself is never written here.
    QList<Remote> remotes = heldRemotes();
    std::optional<QList<Remote>> created;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        storeInto(serviceLocator().get<RemoteService>().createVirtuals(count), &created),
        [&self](const CustomException &error, const ApiError *) {
            if (MemorySetupCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(MemorySetupStatus::failure, error.clone()));
        });
    co_await std::move(work);
    if (!created)
        co_return remotes;
    remotes.append(*created);
    if (MemorySetupCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemorySetupStatus::success));
    co_return remotes;
}

QCoro::Task<QList<MemoryType>> MemoryTypeSelectorCubit::findAll()
{
    const LiveHolder<MemoryTypeSelectorCubit> self(this, lateStatesRefused());
    if (MemoryTypeSelectorCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryTypeSelectorStatus::loading));
    std::optional<QList<MemoryType>> types;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        storeInto(serviceLocator().get<MemoryTypeService>().findAll(
                      FindAllRequest{.offset = -1, .limit = std::nullopt, .filters = {}}),
                  &types),
        [&self](const CustomException &error, const ApiError *) {
            if (MemoryTypeSelectorCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(MemoryTypeSelectorStatus::failure, error.clone()));
        });
    co_await std::move(work);
    if (!types)
        co_return QList<MemoryType>();
    if (MemoryTypeSelectorCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryTypeSelectorStatus::success));
    co_return *types;
}

QCoro::Task<> MemoryListCubit::loadMemory(qint64 id)
{
    const LiveHolder<MemoryListCubit> self(this, lateStatesRefused());
    if (MemoryListCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryListStatus::loading));
    bool failed = false;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        loadInto(id), [&self, &failed](const CustomException &error, const ApiError *) {
            failed = true;
            if (MemoryListCubit *holder = self.open())
                holder->safeEmit(holder->state().copyWith(MemoryListStatus::failure, error.clone()));
        });
    co_await std::move(work);
    if (failed)
        co_return;
    if (MemoryListCubit *holder = self.open())
        holder->safeEmit(holder->state().copyWith(MemoryListStatus::success));
}

} // namespace kelvora
