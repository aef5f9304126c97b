#include "services/memory_service.h"

#include <exception>
#include <stdexcept>

#include <QLoggingCategory>

#include "core/database/app_database.h"
#include "core/database/daos/memory_dao.h"
#include "core/exceptions/failures/db_failures.h"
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

// What an upload sends of a memory, without the server's ids: equal texts
// mean nothing changed that the cloud has not seen.
QString exportFingerprint(const MemoryDbDTO &memory)
{
    QStringList parts{memory.name(), memory.address().value_or(QStringLiteral("\x1f")),
                      QString::number(memory.isBlocked()), QString::number(memory.isDeleted()),
                      QString::number(memory.memoryType().id())};
    for (const RemoteDbDTO &remote : memory.remoteRecords().value_or(QList<RemoteDbDTO>())) {
        parts << QString::number(remote.id()) << remote.name() << remote.code()
              << remote.counter().value_or(QStringLiteral("\x1f")) << QString::number(int(remote.type()));
        for (const RemoteButtonDbDTO &button : remote.buttons().value_or(QList<RemoteButtonDbDTO>()))
            parts << QStringLiteral("%1/%2").arg(button.order()).arg(button.channel());
        parts << QStringLiteral("\x1e");
    }
    return parts.join(QChar(0x1d));
}

// The remotes and buttons sent inside a memory take the ids the server gave
// them, so the next pull matches them instead of adding them again. The
// answer lists them in the order they were sent; a remote is matched only
// when its code agrees, a button by its order.
void storeSentRemoteIds(AppDatabase &db, const MemoryDbDTO &sent, const MemoryApiDTO &answer)
{
    const QList<RemoteDbDTO> remotes = sent.remoteRecords().value_or(QList<RemoteDbDTO>());
    const QList<RemoteApiDTO> answered = answer.fields().remotes.value_or(QList<RemoteApiDTO>());
    for (qsizetype i = 0; i < remotes.size() && i < answered.size(); ++i) {
        const RemoteApiDTO::Fields &server = answered[i].fields();
        if (server.code != remotes[i].code())
            continue;
        RemoteOfflineRepository::updateServerMetadata(db, remotes[i].id(), server.id, server.documentId);
        const QList<RemoteButtonApiDTO> serverButtons = server.remoteButtons.value_or(QList<RemoteButtonApiDTO>());
        for (const RemoteButtonDbDTO &button : remotes[i].buttons().value_or(QList<RemoteButtonDbDTO>())) {
            const auto match =
                std::find_if(serverButtons.begin(), serverButtons.end(),
                             [&](const RemoteButtonApiDTO &b) { return b.fields().order == button.order(); });
            if (match != serverButtons.end())
                RemoteButtonRepository::updateServerMetadata(db, button.id(), match->fields().id,
                                                             match->fields().documentId);
        }
    }
}

QCoro::Task<FindAllResponse<MemorySimpleApiDTO>> listPage(ApiClient *client, FindAllRequest request)
{
    co_return co_await MemoryRepository::online(*client).findAllKeepingGood(std::move(request));
}

// The list shows memories without their remotes: each is read in full.
QCoro::Task<MemoryApiDTO> fetchOne(ApiClient *client, MemorySimpleApiDTO item)
{
    co_return co_await MemoryRepository::online(*client).findOne(item.fields().documentId);
}

void storeOne(AppDatabase &db, const MemoryApiDTO &memory)
{
    MemoryService::pullOne(db, memory);
}

} // namespace

MemoryService::MemoryService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client)
    : m_db(std::move(db)), m_client(std::move(client))
{
}

QCoro::Task<QList<MemorySimple>> MemoryService::findAll(FindAllRequest request)
{
    qCDebug(lcMemoryService) << "Finding all memory with request: page" << request.offset;
    const auto page = co_await MemoryRepository::offline(*m_db).findAll(std::move(request));
    QList<MemorySimple> memories;
    memories.reserve(page.data.size());
    for (const MemorySimpleDbDTO &row : page.data)
        memories.append(MemorySimple::fromDTO(row));
    co_return memories;
}

QCoro::Task<Memory> MemoryService::findOne(qint64 id)
{
    qCDebug(lcMemoryService) << "Finding one memory with id:" << id;
    const MemoryDbDTO row = co_await MemoryRepository::offline(*m_db).findOne(id);
    co_return Memory::fromDTO(row);
}

qint64 MemoryService::create(AppDatabase &db, const Memory &memory)
{
    return db.connection().transaction([&] {
        const qint64 id = MemoryOfflineRepository::create(db, memory.toCreateDbRequest()).id();
        saveRemotes(db, id, memory.remotes);
        return id;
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
        return id;
    });
}

QCoro::Task<qint64> MemoryService::create(Memory memory)
{
    return onAppDatabase(*m_db, [memory = std::move(memory)](AppDatabase &db) { return create(db, memory); });
}

QCoro::Task<qint64> MemoryService::update(Memory memory, bool skipRemotes)
{
    // Checked here too, so that the task fails before any job is posted.
    if (!memory.id)
        throw std::invalid_argument("Memory id cannot be null for update operation.");
    QCoro::Task<qint64> saved = onAppDatabase(
        *m_db, [memory = std::move(memory), skipRemotes](AppDatabase &db) { return update(db, memory, skipRemotes); });
    co_return co_await std::move(saved);
}

QCoro::Task<bool> MemoryService::existsFromServer(QString documentId)
{
    return MemoryRepository::offline(*m_db).existsFromServer(std::move(documentId));
}

QCoro::Task<SyncRecordFailures> MemoryService::pull(QString account)
{
    const EntityPull<MemorySimpleApiDTO, MemoryApiDTO> pull{
        m_db.get(),
        m_client.get(),
        &lcMemoryService,
        [](AppDatabase &db) -> DaoBase & { return db.memoryDao(); },
        "memories",
        "Fetching memory entries page with offset: ",
        "Failed to pull memory entry ",
        &listPage,
        &fetchOne,
        &storeOne,
        [](const MemorySimpleApiDTO &item) { return item.fields().documentId; },
        std::move(account)};
    co_return co_await pull.run();
}

qint64 MemoryService::pullOne(AppDatabase &db, const MemoryApiDTO &memory)
{
    const MemoryApiDTO::Fields &record = memory.fields();
    return db.connection().transaction([&] {
        const auto local = db.memoryDao().findOneBy("server_document_id", record.documentId);
        const qint64 typeId = MemoryTypeService::pullOne(db, record.memoryType);
        const qint64 userId = UserService::pullOne(db, record.user);
        const qint64 memoryId = local ? MemoryOfflineRepository::updateFromServer(db, memory, typeId)
                                      : MemoryOfflineRepository::createFromServer(db, memory, typeId, userId);
        // A memory edited here and not yet uploaded keeps its remotes, links
        // and buttons: the upload sends them and the next pull brings them back.
        const bool pendingLocalEdit = local && db.memoryDao().keepsLocalEdit(local->id);
        QList<qint64> linked;
        for (const RemoteApiDTO &remote : record.remotes.value_or(QList<RemoteApiDTO>())) {
            const qint64 remoteId = RemoteService::pullOne(db, remote);
            if (!pendingLocalEdit)
                RemoteButtonService::pullAll(db, remote.fields().remoteButtons.value_or(QList<RemoteButtonApiDTO>()),
                                             remoteId, memoryId);
            if (!linked.contains(remoteId))
                linked.append(remoteId);
        }
        if (!pendingLocalEdit)
            MemoryOfflineRepository::linkRemotes(db, memoryId, linked);
        return memoryId;
    });
}

QCoro::Task<qint64> MemoryService::pullOne(MemoryApiDTO memory)
{
    return onAppDatabase(*m_db, [memory = std::move(memory)](AppDatabase &db) { return pullOne(db, memory); });
}

QCoro::Task<> MemoryService::upload(qint64 ownerId)
{
    const QList<MemorySimpleDbDTO> marked = co_await MemoryRepository::offline(*m_db).findAllToExport();
    QList<std::pair<qint64, QString>> uploaded;
    for (const MemorySimpleDbDTO &row : marked) {
        std::exception_ptr failure;
        try {
            MemoryDbDTO memory = co_await MemoryRepository::offline(*m_db).findOne(row.id());
            // Another local user's memory is never sent under this account.
            if (memory.user().id() != ownerId)
                continue;
            const qint64 id = row.id();
            QCoro::Task<bool> changed =
                onAppDatabase(*m_db, [id](AppDatabase &db) { return db.memoryDao().remotesChangedHere(id); });
            const bool withRemotes = co_await std::move(changed);
            const QString sent = exportFingerprint(memory);
            co_await uploadOne(std::move(memory), withRemotes);
            uploaded.append({row.id(), sent});
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            qCWarning(lcMemoryService).noquote()
                << QStringLiteral("Failed to upload memory with id %1: ").arg(row.id()) + ErrorHooks::describe(failure);
    }
    QList<qint64> ids;
    for (const auto &[id, sent] : uploaded)
        ids.append(id);
    qCDebug(lcMemoryService) << "Successfully uploaded memory entries:" << ids;
    QCoro::Task<> clearing = onAppDatabase(*m_db, [uploaded](AppDatabase &db) {
        db.connection().transaction([&] {
            // A row edited while it was on its way keeps its mark, so the
            // edit goes with the next run.
            QList<qint64> unchanged;
            for (const auto &[id, sent] : uploaded) {
                // Deleted meanwhile: not found, so it stays marked.
                try {
                    if (exportFingerprint(MemoryOfflineRepository::findOne(db, id)) == sent)
                        unchanged.append(id);
                } catch (const DbNotFoundFailure &) {
                }
            }
            MemoryOfflineRepository::markAsExported(db, unchanged);
        });
    });
    co_await std::move(clearing);
}

QCoro::Task<> MemoryService::uploadOne(MemoryDbDTO memory, bool withRemotes)
{
    // The server call comes first and the row is written after it, so no
    // transaction stays open while the network answers. An update carries
    // the memory's type, and its remotes when they changed here: the list
    // held here may lack remotes that another device added since.
    MemoryApiDTO answer;
    if (memory.documentId()) {
        UpdateMemoryApiRequest request = memory.toUpdateApiRequest();
        request.memoryType = memory.memoryType().documentId();
        if (withRemotes && memory.remoteRecords()) {
            request.remotes.emplace();
            for (const RemoteDbDTO &remote : *memory.remoteRecords())
                request.remotes->append(remote.toUpsertApiRequest());
        }
        answer = co_await MemoryRepository::online(*m_client).update(std::move(request));
    } else {
        answer = co_await MemoryRepository::online(*m_client).create(memory.toCreateApiRequest());
    }
    QCoro::Task<> stored = onAppDatabase(*m_db, [memory = std::move(memory), answer](AppDatabase &db) {
        db.connection().transaction([&] {
            // The mark is cleared after the whole run, for unchanged rows only.
            MemoryOfflineRepository::updateServerMetadata(db, memory.id(), answer.id(), answer.fields().documentId,
                                                          false);
            storeSentRemoteIds(db, memory, answer);
        });
    });
    co_await std::move(stored);
}

} // namespace kelvora
