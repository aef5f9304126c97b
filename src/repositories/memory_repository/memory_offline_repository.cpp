/*
 * Reads and writes saved memories in the local database through the memory DAO. Each operation has
 * a static form that takes the AppDatabase and runs on the database worker, and an instance form
 * that copies its arguments into a lambda handed to onAppDatabase. Sync from the cloud service
 * goes through toRow, existsFromServer, then createFromServer or updateFromServer, matched by
 * server document id. Local create and update re-read the row through findOne, so the caller gets
 * the memory with its type, user and remotes joined in.
 */
#include "repositories/memory_repository/memory_offline_repository.h"

#include "core/database/daos/memory_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "repositories/offline_database.h"

namespace kelvora {

// Takes the three filters from the request and passes them with the offset to the DAO; each joined
// row becomes a summary, and localPage builds the page from those items and the same offset.
FindAllResponse<MemorySimpleDbDTO> MemoryOfflineRepository::findAll(AppDatabase &db, const FindAllRequest &request)
{
    const auto search = textFilter(request, QStringLiteral("search"));
    const bool remoteCodes = boolFilter(request, QStringLiteral("remoteCodeSearch"));
    const auto userId = integerFilter(request, QStringLiteral("userId"));
    QList<MemorySimpleDbDTO> items;
    for (const MemoryJoined &row : db.memoryDao().findAll(request.offset, search, userId, remoteCodes))
        items.append(MemorySimpleDbDTO::fromDb(row.memory, row.memoryType));
    return localPage(std::move(items), request.offset);
}

QList<MemorySimpleDbDTO> MemoryOfflineRepository::findAllToExport(AppDatabase &db)
{
    QList<MemorySimpleDbDTO> items;
    for (const MemoryJoined &row : db.memoryDao().findAllToExport())
        items.append(MemorySimpleDbDTO::fromDb(row.memory, row.memoryType));
    return items;
}

// Builds one memory from its joined rows: each row holds the memory, its type and user, and at
// most one remote and one button, so a memory with several remotes or buttons spans several rows.
MemoryDbDTO MemoryOfflineRepository::findOne(AppDatabase &db, qint64 id)
{
    const QList<MemoryJoined> rows = db.memoryDao().findOne(id);
    // No rows means there is no memory with this id.
    if (rows.isEmpty())
        throw DbNotFoundFailure(QStringLiteral("Memory with id %1 not found in local database.").arg(id));
    // groups stays nullopt, not an empty list, when no row carries a remote.
    std::optional<QList<RemoteGroup>> groups;
    for (const MemoryJoined &row : rows) {
        if (!row.remote)
            continue;
        if (!groups)
            groups.emplace();
        // Remotes are grouped by id in first-seen order, and buttons are kept once per id within
        // their remote; a remote with no button rows keeps buttons as nullopt. For rows (R1,B1),
        // (R1,B2), (R2,none), (R1,B1) the result is R1 with [B1,B2] and R2 with no button list.
        auto group = std::find_if(groups->begin(), groups->end(),
                                  [&](const RemoteGroup &g) { return g.remote.id == row.remote->id; });
        if (group == groups->end())
            group = groups->insert(groups->end(), RemoteGroup{*row.remote, std::nullopt});
        if (row.button) {
            if (!group->buttons)
                group->buttons.emplace();
            const bool seen = std::any_of(group->buttons->begin(), group->buttons->end(),
                                          [&](const RemoteButtonData &b) { return b.id == row.button->id; });
            if (!seen)
                group->buttons->append(*row.button);
        }
    }
    // The memory, its type and its user are taken from the first row only.
    const MemoryJoined &first = rows.first();
    return MemoryDbDTO::fromDb(first.memory, first.memoryType, groups, first.user);
}

// Inserts, then re-reads through findOne so the result carries the joined type and user; if that
// re-read fails, DbNotFoundFailure is thrown after the insert has already happened.
MemoryDbDTO MemoryOfflineRepository::create(AppDatabase &db, const CreateMemoryDbRequest &request)
{
    const qint64 id =
        db.memoryDao().insert(request.name, request.address, request.memoryTypeId, request.userId, request.isBlocked);
    return findOne(db, id);
}

// Writes the type, blocked flag, name and address, then re-reads the row; an id with no row
// surfaces as DbNotFoundFailure from findOne.
MemoryDbDTO MemoryOfflineRepository::update(AppDatabase &db, const UpdateMemoryDbRequest &request)
{
    db.memoryDao().updateLocal(request.id, request.memoryTypeId, request.isBlocked, request.name, request.address);
    return findOne(db, request.id);
}

void MemoryOfflineRepository::linkRemotes(AppDatabase &db, qint64 memoryId, const QList<qint64> &remoteIds)
{
    db.memoryDao().insertRemotes(memoryId, remoteIds);
}

void MemoryOfflineRepository::updateServerMetadata(AppDatabase &db, qint64 id, qint64 serverId,
                                                   const QString &documentId, bool clearExportMark)
{
    db.memoryDao().updateServerMetadata(id, serverId, documentId, clearExportMark);
}

void MemoryOfflineRepository::markAsExported(AppDatabase &db, const QList<qint64> &ids)
{
    db.memoryDao().markAsExported(ids);
}

// A memory counts as present when some row holds the given server document id.
bool MemoryOfflineRepository::existsFromServer(AppDatabase &db, const QString &documentId)
{
    return db.memoryDao().findOneBy("server_document_id", documentId).has_value();
}

// toRow leaves the type and owner links unset, so they are filled from the given local row ids
// before the insert.
qint64 MemoryOfflineRepository::createFromServer(AppDatabase &db, const MemoryApiDTO &record, qint64 memoryTypeId,
                                                 qint64 userId)
{
    MemoryCompanion row = toRow(record);
    row.memoryType = memoryTypeId;
    row.user = userId;
    return db.memoryDao().insertFromServer(row);
}

// Finds the local row by the record's document id and throws DbNotFoundFailure if there is none;
// the found id and the type link are set on the new row, while row.user is left as toRow makes it.
qint64 MemoryOfflineRepository::updateFromServer(AppDatabase &db, const MemoryApiDTO &record, qint64 memoryTypeId)
{
    const QString documentId = record.fields().documentId;
    const auto found = db.memoryDao().findOneBy("server_document_id", documentId);
    if (!found)
        throw DbNotFoundFailure(
            QStringLiteral("Memory with documentId %1 not found in local database.").arg(documentId));
    MemoryCompanion row = toRow(record);
    row.id = found->id;
    row.memoryType = memoryTypeId;
    return db.memoryDao().updateFromServer(row);
}

// Each async form copies its arguments into the lambda, so they stay valid while the work waits
// for the database worker.
QCoro::Task<FindAllResponse<MemorySimpleDbDTO>> MemoryOfflineRepository::findAll(FindAllRequest request) const
{
    return onAppDatabase(database(), [request](AppDatabase &db) { return findAll(db, request); });
}

QCoro::Task<QList<MemorySimpleDbDTO>> MemoryOfflineRepository::findAllToExport() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return findAllToExport(db); });
}

QCoro::Task<MemoryDbDTO> MemoryOfflineRepository::findOne(qint64 id) const
{
    return onAppDatabase(database(), [id](AppDatabase &db) { return findOne(db, id); });
}

QCoro::Task<MemoryDbDTO> MemoryOfflineRepository::create(CreateMemoryDbRequest request) const
{
    return onAppDatabase(database(), [request](AppDatabase &db) { return create(db, request); });
}

QCoro::Task<MemoryDbDTO> MemoryOfflineRepository::update(UpdateMemoryDbRequest request) const
{
    return onAppDatabase(database(), [request](AppDatabase &db) { return update(db, request); });
}

QCoro::Task<> MemoryOfflineRepository::linkRemotes(qint64 memoryId, QList<qint64> remoteIds) const
{
    return onAppDatabase(database(), [memoryId, remoteIds](AppDatabase &db) { linkRemotes(db, memoryId, remoteIds); });
}

// Calls the static form without clearExportMark, so its default of true applies and the export
// mark is always cleared.
QCoro::Task<> MemoryOfflineRepository::updateServerMetadata(qint64 id, qint64 serverId, QString documentId) const
{
    return onAppDatabase(database(), [=](AppDatabase &db) { updateServerMetadata(db, id, serverId, documentId); });
}

QCoro::Task<> MemoryOfflineRepository::markAsExported(QList<qint64> ids) const
{
    return onAppDatabase(database(), [ids](AppDatabase &db) { markAsExported(db, ids); });
}

QCoro::Task<bool> MemoryOfflineRepository::existsFromServer(QString documentId) const
{
    return onAppDatabase(database(), [documentId](AppDatabase &db) { return existsFromServer(db, documentId); });
}

QCoro::Task<qint64> MemoryOfflineRepository::createFromServer(MemoryApiDTO record, qint64 memoryTypeId,
                                                              qint64 userId) const
{
    return onAppDatabase(database(),
                         [=](AppDatabase &db) { return createFromServer(db, record, memoryTypeId, userId); });
}

QCoro::Task<qint64> MemoryOfflineRepository::updateFromServer(MemoryApiDTO record, qint64 memoryTypeId) const
{
    return onAppDatabase(database(), [=](AppDatabase &db) { return updateFromServer(db, record, memoryTypeId); });
}

QCoro::Task<std::optional<QDateTime>> MemoryOfflineRepository::getLastSyncDate() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return db.memoryDao().getLastSyncDate(); });
}

QCoro::Task<> MemoryOfflineRepository::updateServerSyncDate() const
{
    // The sync date is taken from storeNow() when the worker runs the lambda, not when the task is
    // created.
    return onAppDatabase(database(), [](AppDatabase &db) { db.memoryDao().updateServerSyncDate(storeNow()); });
}

// Copies server ids, dates, name, flags and address; the local id and the type and owner links are
// left for the callers to set.
MemoryCompanion MemoryOfflineRepository::toRow(const MemoryApiDTO &record)
{
    const auto &f = record.fields();
    MemoryCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    row.name = f.name;
    // A blank address is none, as an edit stores it: no empty line on the card.
    if (f.address)
        row.address = f.address->trimmed().isEmpty() ? std::nullopt : f.address;
    row.isBlocked = f.isBlocked;
    row.isDeleted = f.isDeleted;
    return row;
}

} // namespace kelvora
