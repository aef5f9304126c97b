/*
 * Stores remote buttons in the local database through the remote button DAO. Each static form
 * works directly on an AppDatabase and is meant to run on the database worker. Each task member
 * wraps the matching static form in onAppDatabase, capturing its arguments by value so the job
 * holds its own copies. The task form of create inserts the button and its links, then reads the
 * button back by the value create returned.
 */
#include "repositories/remote_button_repository/remote_button_repository.h"

#include "core/database/daos/remote_button_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "repositories/offline_database.h"

namespace kelvora {

qint64 RemoteButtonRepository::create(AppDatabase &db, const CreateRemoteButtonDbRequest &request)
{
    // Inserted and tied in one transaction, so no button is left without its links.
    return db.connection().transaction([&] {
        // The relationships need buttonId, so the button row is inserted first.
        const qint64 buttonId = db.remoteButtonDao().insert(request.order, request.channel);
        return db.remoteButtonDao().insertRelationships(buttonId, request.remoteId, request.memoryId);
    });
}

RemoteButtonDbDTO RemoteButtonRepository::findOne(AppDatabase &db, qint64 id)
{
    const auto row = db.remoteButtonDao().findOneBy("id", id);
    // A missing id throws DbNotFoundFailure. The remote repository's findOne returns nullopt
    // instead.
    if (!row)
        throw DbNotFoundFailure(QStringLiteral("Remote button with id %1 not found").arg(id));
    return RemoteButtonDbDTO::fromDb(*row);
}

void RemoteButtonRepository::deleteAllByRemoteAndMemory(AppDatabase &db, qint64 remoteId, qint64 memoryId)
{
    db.remoteButtonDao().deleteAllByRemoteAndMemory(remoteId, memoryId);
}

qint64 RemoteButtonRepository::createFromServer(AppDatabase &db, const RemoteButtonApiDTO &record, qint64 remoteId,
                                                qint64 memoryId)
{
    // toRow leaves the remote and memory links empty. Here they are filled from the caller's ids,
    // not from the record.
    RemoteButtonCompanion row = toRow(record);
    row.remote = std::optional(remoteId);
    row.memory = std::optional(memoryId);
    return db.remoteButtonDao().insertFromServer(row);
}

bool RemoteButtonRepository::existsFromServer(AppDatabase &db, const QString &documentId)
{
    // Only whether a row exists is kept; the row itself is dropped.
    return db.remoteButtonDao().findOneBy("server_document_id", documentId).has_value();
}

QCoro::Task<RemoteButtonDbDTO> RemoteButtonRepository::create(CreateRemoteButtonDbRequest request) const
{
    // The insert and the read-back run as one job on the worker, so the caller gets the stored row
    // after a single hand-off.
    return onAppDatabase(database(), [request](AppDatabase &db) { return findOne(db, create(db, request)); });
}

QCoro::Task<RemoteButtonDbDTO> RemoteButtonRepository::findOne(qint64 id) const
{
    return onAppDatabase(database(), [id](AppDatabase &db) { return findOne(db, id); });
}

QCoro::Task<> RemoteButtonRepository::deleteAllByRemoteAndMemory(qint64 remoteId, qint64 memoryId) const
{
    return onAppDatabase(database(), [=](AppDatabase &db) { deleteAllByRemoteAndMemory(db, remoteId, memoryId); });
}

QCoro::Task<qint64> RemoteButtonRepository::createFromServer(RemoteButtonApiDTO record, qint64 remoteId,
                                                             qint64 memoryId) const
{
    return onAppDatabase(database(), [=](AppDatabase &db) { return createFromServer(db, record, remoteId, memoryId); });
}

QCoro::Task<bool> RemoteButtonRepository::existsFromServer(QString documentId) const
{
    return onAppDatabase(database(), [documentId](AppDatabase &db) { return existsFromServer(db, documentId); });
}

void RemoteButtonRepository::updateServerMetadata(AppDatabase &db, qint64 id, qint64 serverId,
                                                  const QString &documentId)
{
    db.remoteButtonDao().updateServerMetadata(id, serverId, documentId);
}

RemoteButtonCompanion RemoteButtonRepository::toRow(const RemoteButtonApiDTO &record)
{
    const auto &f = record.fields();
    RemoteButtonCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    // Order and channel are cast to qint64 for the row's integer fields.
    row.order = qint64(f.order);
    row.channel = qint64(f.channel);
    return row;
}

} // namespace kelvora
