#include "services/memory_service.h"

#include <exception>
#include <stdexcept>

#include <QLoggingCategory>

#include "core/utils/error_hooks.h"
#include "models/db/requests/db_requests.h"
#include "repositories/memory_repository/memory_repository.h"
#include "repositories/offline_database.h"
#include "repositories/remote_button_repository/remote_button_repository.h"
#include "repositories/remote_repository/remote_repository.h"
#include "services/entity_pull.h"
#include "services/memory_type_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/user_service.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcMemoryService, "kelvora.memories", QtFatalMsg)

namespace {

// Creates or updates each listed remote, replaces its buttons in this memory
// and links the memory to exactly those remotes. No list, or an empty one,
// keeps the links and buttons the memory has.
void saveRemotes(AppDatabase &db, qint64 memoryId, const std::optional<QList<Remote>> &remotes)
{
    if (!remotes || remotes->isEmpty())
        return;
    QList<qint64> linked;
    for (const Remote &remote : *remotes) {
        // A row marked deleted still counts as existing.
        const bool stored = remote.id && RemoteOfflineRepository::exists(db, *remote.id);
        const qint64 remoteId = stored ? RemoteService::update(db, remote) : RemoteService::create(db, remote);
        RemoteButtonRepository::deleteAllByRemoteAndMemory(db, remoteId, memoryId);
        for (const RemoteButton &button : remote.remoteButtons.value_or(QList<RemoteButton>()))
            RemoteButtonService::create(db, button, remoteId, memoryId);
        if (!linked.contains(remoteId))
            linked.append(remoteId);
    }
    MemoryOfflineRepository::linkRemotes(db, memoryId, linked);
}

// The list shows memories without their remotes: each is read in full.
QCoro::Task<> storeOne(MemorySimpleApiDTO item)
{
    MemoryApiDTO memory = co_await MemoryRepository::online().findOne(item.fields().documentId);
    co_await MemoryService().pullOne(std::move(memory));
}

} // namespace

QCoro::Task<QList<MemorySimple>> MemoryService::findAll(FindAllRequest request)
{
    qCDebug(lcMemoryService) << "Finding all memory with request: page" << request.offset;
    const auto page = co_await MemoryRepository::offline().findAll(std::move(request));
    QList<MemorySimple> memories;
    memories.reserve(page.data.size());
    for (const MemorySimpleDbDTO &row : page.data)
        memories.append(MemorySimple::fromDTO(row));
    co_return memories;
}

QCoro::Task<Memory> MemoryService::findOne(qint64 id)
{
    qCDebug(lcMemoryService) << "Finding one memory with id:" << id;
    const MemoryDbDTO row = co_await MemoryRepository::offline().findOne(id);
    co_return Memory::fromDTO(row);
}

qint64 MemoryService::create(AppDatabase &db, const Memory &memory)
{
    return db.connection().transaction([&] {
        const qint64 id = MemoryOfflineRepository::create(db, memory.toCreateDbRequest()).id();
        saveRemotes(db, id, memory.remotes);
        return MemoryOfflineRepository::findOne(db, id).id();
    });
}

qint64 MemoryService::update(AppDatabase &db, const Memory &memory, bool skipRemotes)
{
    if (!memory.id)
        throw std::invalid_argument("Memory id cannot be null for update operation.");
    return db.connection().transaction([&] {
        const qint64 id = MemoryOfflineRepository::update(db, memory.toUpdateDbRequest()).id();
        if (!skipRemotes)
            saveRemotes(db, id, memory.remotes);
        return MemoryOfflineRepository::findOne(db, id).id();
    });
}

QCoro::Task<qint64> MemoryService::create(Memory memory)
{
    return onAppDatabase([memory = std::move(memory)](AppDatabase &db) { return create(db, memory); });
}

QCoro::Task<qint64> MemoryService::update(Memory memory, bool skipRemotes)
{
    // Checked here too, so that the task fails before any job is posted.
    if (!memory.id)
        throw std::invalid_argument("Memory id cannot be null for update operation.");
    QCoro::Task<qint64> saved = onAppDatabase(
        [memory = std::move(memory), skipRemotes](AppDatabase &db) { return update(db, memory, skipRemotes); });
    co_return co_await std::move(saved);
}

QCoro::Task<bool> MemoryService::existsFromServer(QString documentId)
{
    return MemoryRepository::offline().existsFromServer(std::move(documentId));
}

QCoro::Task<> MemoryService::pull()
{
    const EntityPull<MemorySimpleApiDTO, MemoryOnlineRepository, MemoryOfflineRepository> pull{
        &lcMemoryService, "Fetching memory entries page with offset: ", "Failed to pull memory entry ", &storeOne};
    co_await pull.run();
}

qint64 MemoryService::pullOne(AppDatabase &db, const MemoryApiDTO &memory)
{
    const MemoryApiDTO::Fields &record = memory.fields();
    return db.connection().transaction([&] {
        const bool stored = MemoryOfflineRepository::existsFromServer(db, record.documentId);
        const qint64 typeId = MemoryTypeService::pullOne(db, record.memoryType);
        const qint64 userId = UserService::pullOne(db, record.user);
        const qint64 memoryId = stored ? MemoryOfflineRepository::updateFromServer(db, memory, typeId)
                                       : MemoryOfflineRepository::createFromServer(db, memory, typeId, userId);
        QList<qint64> linked;
        for (const RemoteApiDTO &remote : record.remotes.value_or(QList<RemoteApiDTO>())) {
            const qint64 remoteId = RemoteService::pullOne(db, remote);
            for (const RemoteButtonApiDTO &button : remote.fields().remoteButtons.value_or(QList<RemoteButtonApiDTO>()))
                RemoteButtonService::pullOne(db, button, remoteId, memoryId);
            if (!linked.contains(remoteId))
                linked.append(remoteId);
        }
        MemoryOfflineRepository::linkRemotes(db, memoryId, linked);
        return memoryId;
    });
}

QCoro::Task<qint64> MemoryService::pullOne(MemoryApiDTO memory)
{
    return onAppDatabase([memory = std::move(memory)](AppDatabase &db) { return pullOne(db, memory); });
}

QCoro::Task<> MemoryService::upload()
{
    const QList<MemorySimpleDbDTO> marked = co_await MemoryRepository::offline().findAllToExport();
    QList<qint64> uploaded;
    for (const MemorySimpleDbDTO &row : marked) {
        std::exception_ptr failure;
        try {
            MemoryDbDTO memory = co_await MemoryRepository::offline().findOne(row.id());
            co_await uploadOne(std::move(memory));
            uploaded.append(row.id());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            qCWarning(lcMemoryService).noquote()
                << QStringLiteral("Failed to upload memory with id %1: ").arg(row.id()) + ErrorHooks::describe(failure);
    }
    qCDebug(lcMemoryService) << "Successfully uploaded memory entries:" << uploaded;
    co_await MemoryRepository::offline().markAsExported(std::move(uploaded));
}

QCoro::Task<> MemoryService::uploadOne(MemoryDbDTO memory)
{
    // The server call comes first and the row is written after it, so no
    // transaction stays open while the network answers.
    MemoryApiDTO answer;
    if (memory.documentId())
        answer = co_await MemoryRepository::online().update(memory.toUpdateApiRequest());
    else
        answer = co_await MemoryRepository::online().create(memory.toCreateApiRequest());
    co_await MemoryRepository::offline().updateServerMetadata(memory.id(), answer.id(), answer.fields().documentId);
}

} // namespace kelvora
