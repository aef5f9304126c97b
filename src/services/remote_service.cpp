/*
 * Keeps radio remotes in the local database: creates and updates rows, finds them by code, stores
 * the virtual remotes the cloud service makes, and pulls changed remotes. The pull gives
 * EntityPull a store that holds back an unknown record whose code matches a remote sent in a
 * create still waiting for its answer, leaving it to the memories' pull. The static create, update
 * and pullOne each run one transaction on a given database; the task forms run them as database
 * jobs.
 */
#include "services/remote_service.h"

#include <algorithm>

#include <QLoggingCategory>

#include "core/database/app_database.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/sync_ledger.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/local_database_failure.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/utils/error_hooks.h"
#include "models/db/requests/db_requests.h"
#include "repositories/offline_database.h"
#include "repositories/remote_repository/remote_online_repository.h"
#include "repositories/remote_repository/remote_repository.h"
#include "services/content_key.h"
#include "services/entity_pull.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcRemoteService, "kelvora.remotes", QtFatalMsg)

namespace {
// The paging call EntityPull expects: one online repository over the client for each page.
QCoro::Task<FindAllResponse<RemoteApiDTO>> listPage(ApiClient *client, FindAllRequest request)
{
    co_return co_await RemoteOnlineRepository(*client).findAllKeepingGood(std::move(request));
}

// Whether a remote of this code went out inside a memory's create whose
// answer never came back: the record may be that one, and only its memory
// can tell which row it belongs to (one hand-held remote learnt into two
// receivers is two rows with one code).
bool awaitsItsMemory(AppDatabase &db, const RemoteApiDTO &remote)
{
    // Both sides are compared in folded form, so codes that ContentKey::folded maps together count
    // as one code.
    const QString code = ContentKey::folded(remote.fields().code);
    // Row id and text pairs for the remotes table's creates that the ledger lists as sent.
    const QList<std::pair<qint64, QString>> sent =
        SyncLedger::sentCreates(db.connection(), QLatin1String(RemoteData::tableName));
    return std::any_of(sent.begin(), sent.end(), [&](const std::pair<qint64, QString> &row) {
        // One lookup per sent create; a row no longer in the table never matches.
        const std::optional<RemoteData> stored = db.remoteDao().findOneBy("id", row.first);
        return stored && ContentKey::folded(stored->code) == code;
    });
}

void storeOne(AppDatabase &db, const RemoteApiDTO &remote)
{
    // Such a record is stored with its memory, by the memories' pull.
    if (!RemoteOfflineRepository::existsFromServer(db, remote.fields().documentId) && awaitsItsMemory(db, remote))
        return;
    // Reached for every known document id, and for unknown ones that match no sent create.
    RemoteService::pullOne(db, remote);
}

QList<Remote> storeVirtuals(AppDatabase &db, const QList<RemoteApiDTO> &made)
{
    // One transaction for the whole batch, with each pullOne a savepoint inside it.
    return db.connection().transaction([&] {
        QList<Remote> remotes;
        for (const RemoteApiDTO &record : made) {
            const qint64 id = RemoteService::pullOne(db, record);
            // Read back by the id pullOne gave, so the returned Remote is the stored form, not the
            // server record.
            const std::optional<RemoteDbDTO> row = RemoteOfflineRepository::findOne(db, id);
            // A row missing right after its own store ends the whole batch with DbNotFoundFailure.
            if (!row)
                throw DbNotFoundFailure(QStringLiteral("Remote with id %1 not found in local database.").arg(id));
            remotes.append(Remote::fromDTO(*row));
        }
        return remotes;
    });
}
} // namespace

RemoteService::RemoteService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client, MachineClock clock)
    : m_db(std::move(db)), m_client(std::move(client)), m_clock(std::move(clock))
{
}

qint64 RemoteService::create(AppDatabase &db, const Remote &remote)
{
    const qint64 id =
        db.connection().transaction([&] { return RemoteOfflineRepository::create(db, remote.toCreateDbRequest()); });
    qCDebug(lcRemoteService) << "Created remote with id" << id;
    return id;
}

qint64 RemoteService::update(AppDatabase &db, const Remote &remote)
{
    const qint64 id =
        db.connection().transaction([&] { return RemoteOfflineRepository::update(db, remote.toUpdateDbRequest()); });
    qCDebug(lcRemoteService) << "Updated remote with id" << id;
    return id;
}

qint64 RemoteService::pullOne(AppDatabase &db, const RemoteApiDTO &remote)
{
    // The existence check and the write share one transaction, so both see the same state of the
    // table.
    return db.connection().transaction([&] {
        const RemoteApiDTO::Fields &record = remote.fields();
        if (RemoteOfflineRepository::existsFromServer(db, record.documentId))
            return RemoteOfflineRepository::updateFromServer(db, remote);
        return RemoteOfflineRepository::createFromServer(db, remote);
    });
}

QCoro::Task<qint64> RemoteService::create(Remote remote)
{
    return onAppDatabase(*m_db, [remote = std::move(remote)](AppDatabase &db) { return create(db, remote); });
}

QCoro::Task<qint64> RemoteService::update(Remote remote)
{
    return onAppDatabase(*m_db, [remote = std::move(remote)](AppDatabase &db) { return update(db, remote); });
}

QCoro::Task<Remote> RemoteService::findOneByCode(QString code)
{
    const std::optional<RemoteDbDTO> row = co_await RemoteRepository::offline(*m_db).findOneByCode(code);
    // An empty optional means no remote has this code; it becomes a DbNotFoundFailure naming the
    // code.
    if (!row)
        throw DbNotFoundFailure(QStringLiteral("Remote with code %1 not found").arg(code));
    co_return Remote::fromDTO(*row);
}

QCoro::Task<bool> RemoteService::existsInMemory(QString code, qint64 memoryId)
{
    return RemoteRepository::offline(*m_db).existsInMemory(std::move(code), memoryId);
}

QCoro::Task<QList<Remote>> RemoteService::createVirtuals(int count)
{
    // The server call sits outside the try below, so its failure reaches the caller unchanged and
    // nothing is stored.
    const QList<RemoteApiDTO> made = co_await RemoteOnlineRepository(*m_client).createVirtuals({count});
    // made is captured by copy, so the job has its own list.
    co_return co_await onAppDatabase(*m_db, [made](AppDatabase &db) {
        try {
            return storeVirtuals(db, made);
        } catch (...) {
            // A full, read-only or locked file is the user's to mend: say so, naming the file.
            if (std::optional<LocalDatabaseFailure> local =
                    LocalDatabaseFailure::of(std::current_exception(), db.path()))
                throw *local;
            // Any other failure becomes an UnknownFailure carrying the original error's
            // description.
            throw UnknownFailure(QStringLiteral("Failed to create virtual remote: ") +
                                 ErrorHooks::describe(std::current_exception()));
        }
    });
}

QCoro::Task<SyncRecordFailures> RemoteService::pull()
{
    // store is storeOne, not pullOne, so records waiting for their memory are skipped; key and
    // name give the document id and the remote's name for failures.
    const EntityPull<RemoteApiDTO> pull{.db = m_db.get(),
                                        .client = m_client.get(),
                                        .category = &lcRemoteService,
                                        .dao = [](AppDatabase &db) -> DaoBase & { return db.remoteDao(); },
                                        .kind = "remotes",
                                        .pageLine = "Fetching remote entries page with offset: ",
                                        .failureLine = "Failed to pull remote entry ",
                                        .list = &listPage,
                                        .store = &storeOne,
                                        .key = [](const RemoteApiDTO &item) { return item.fields().documentId; },
                                        .table = RemoteData::tableName,
                                        .name = [](const RemoteApiDTO &item) { return item.name(); },

                                        .clock = m_clock};
    co_return co_await pull.run();
}

QCoro::Task<qint64> RemoteService::pullOne(RemoteApiDTO remote)
{
    return onAppDatabase(*m_db, [remote = std::move(remote)](AppDatabase &db) { return pullOne(db, remote); });
}

} // namespace kelvora
