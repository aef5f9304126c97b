/*
 * Keeps remotes in the local database, in the same two forms as the other offline repositories.
 * Static functions work on an AppDatabase on the database worker. Task members run them there
 * through onAppDatabase, with their arguments copied into the job. Reads by id or code join a
 * remote with its buttons into one DTO. Local writes check the code first, and their task forms
 * read the written row back without buttons. Server records become rows through toRow and are
 * matched to local rows by server document id.
 */
#include "repositories/remote_repository/remote_offline_repository.h"

#include "core/database/daos/remote_dao.h"
#include "core/database/tables/row_records.h"
#include "core/enums/enum_text.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/remote_data_failures.h"
#include "models/entities/remote.h"
#include "repositories/offline_database.h"

namespace kelvora {

namespace {
std::optional<RemoteDbDTO> withButtons(const QList<RemoteJoined> &rows)
{
    // No joined rows means no remote, so the result is nullopt.
    if (rows.isEmpty())
        return std::nullopt;
    QList<RemoteButtonData> buttons;
    for (const RemoteJoined &row : rows) {
        // A remote with no buttons still gives a joined row whose button is empty, and that row is
        // skipped. Example: rows R+b1 and R+b2 give R with [b1, b2], while a single row R with no
        // button gives R with [].
        if (row.button)
            buttons.append(*row.button);
    }
    // The remote's own fields are taken from the first row.
    return RemoteDbDTO::fromDb(rows.first().remote, buttons);
}
} // namespace

std::optional<RemoteDbDTO> RemoteOfflineRepository::findOne(AppDatabase &db, qint64 id)
{
    return withButtons(db.remoteDao().findOne(id));
}

std::optional<RemoteDbDTO> RemoteOfflineRepository::findOneByCode(AppDatabase &db, const QString &code)
{
    return withButtons(db.remoteDao().findOneByCode(code));
}

bool RemoteOfflineRepository::exists(AppDatabase &db, qint64 id)
{
    return db.remoteDao().findOneBy("id", id).has_value();
}

bool RemoteOfflineRepository::existsInMemory(AppDatabase &db, const QString &code, qint64 memoryId)
{
    return db.remoteDao().existsInMemory(code, memoryId);
}

namespace {
// A junk code would be written to a receiver as an empty slot or another remote.
void requireCode(const QString &code)
{
    // The check runs before any write, so a code that codeValue cannot accept leaves every row
    // untouched.
    if (!Remote::codeValue(code))
        throw InvalidRemoteDataFailure(QStringLiteral("A remote code must be a number from 1 to 16777215"));
}

// The stored row, read back for a caller that shows it.
RemoteDbDTO storedRow(AppDatabase &db, qint64 id, const QString &failure)
{
    const auto row = db.remoteDao().findOneBy("id", id);
    if (!row)
        throw DbNotFoundFailure(failure);
    // The row is turned into a DTO with std::nullopt for buttons, so a written remote comes back
    // without its button list.
    return RemoteDbDTO::fromDb(*row, std::nullopt);
}
} // namespace

qint64 RemoteOfflineRepository::create(AppDatabase &db, const CreateRemoteDbRequest &request)
{
    requireCode(request.code);
    return db.remoteDao().insert(request.name, request.code, request.counter, enumValue(request.type));
}

qint64 RemoteOfflineRepository::update(AppDatabase &db, const UpdateRemoteDbRequest &request)
{
    requireCode(request.code);
    // The existence check comes first, so a missing id throws instead of the update quietly
    // changing nothing.
    if (!db.remoteDao().findOneBy("id", request.id))
        throw DbNotFoundFailure(QStringLiteral("Remote with id %1 not found in local database.").arg(request.id));
    db.remoteDao().updateLocal(request.id, request.name, request.code, request.counter, enumValue(request.type));
    // The request's own id is returned, and the task form uses it to read the row back.
    return request.id;
}

bool RemoteOfflineRepository::existsFromServer(AppDatabase &db, const QString &documentId)
{
    return db.remoteDao().findOneBy("server_document_id", documentId).has_value();
}

qint64 RemoteOfflineRepository::createFromServer(AppDatabase &db, const RemoteApiDTO &record)
{
    return db.remoteDao().insertFromServer(toRow(record));
}

qint64 RemoteOfflineRepository::updateFromServer(AppDatabase &db, const RemoteApiDTO &record)
{
    const QString documentId = record.fields().documentId;
    // Server records are matched by document id, not by server id. The local id found here is
    // copied into the row so the DAO updates that row.
    const auto found = db.remoteDao().findOneBy("server_document_id", documentId);
    if (!found)
        throw DbNotFoundFailure(
            QStringLiteral("Remote with documentId %1 not found in local database.").arg(documentId));
    RemoteCompanion row = toRow(record);
    row.id = found->id;
    return db.remoteDao().updateFromServer(row);
}

QCoro::Task<std::optional<RemoteDbDTO>> RemoteOfflineRepository::findOne(qint64 id) const
{
    return onAppDatabase(database(), [id](AppDatabase &db) { return findOne(db, id); });
}

QCoro::Task<std::optional<RemoteDbDTO>> RemoteOfflineRepository::findOneByCode(QString code) const
{
    return onAppDatabase(database(), [code](AppDatabase &db) { return findOneByCode(db, code); });
}

QCoro::Task<bool> RemoteOfflineRepository::exists(qint64 id) const
{
    return onAppDatabase(database(), [id](AppDatabase &db) { return exists(db, id); });
}

QCoro::Task<bool> RemoteOfflineRepository::existsInMemory(QString code, qint64 memoryId) const
{
    return onAppDatabase(database(), [=](AppDatabase &db) { return existsInMemory(db, code, memoryId); });
}

QCoro::Task<RemoteDbDTO> RemoteOfflineRepository::create(CreateRemoteDbRequest request) const
{
    return onAppDatabase(database(), [request](AppDatabase &db) {
        // The new id goes straight to storedRow in the same job. If the row cannot be read back,
        // DbNotFoundFailure carries this message.
        return storedRow(db, create(db, request), QStringLiteral("Failed to retrieve newly created remote."));
    });
}

QCoro::Task<RemoteDbDTO> RemoteOfflineRepository::update(UpdateRemoteDbRequest request) const
{
    return onAppDatabase(database(), [request](AppDatabase &db) {
        return storedRow(db, update(db, request), QStringLiteral("Failed to retrieve updated remote."));
    });
}

QCoro::Task<bool> RemoteOfflineRepository::existsFromServer(QString documentId) const
{
    return onAppDatabase(database(), [documentId](AppDatabase &db) { return existsFromServer(db, documentId); });
}

QCoro::Task<qint64> RemoteOfflineRepository::createFromServer(RemoteApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> RemoteOfflineRepository::updateFromServer(RemoteApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return updateFromServer(db, record); });
}

QCoro::Task<std::optional<QDateTime>> RemoteOfflineRepository::getLastSyncDate() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return db.remoteDao().getLastSyncDate(); });
}

QCoro::Task<> RemoteOfflineRepository::updateServerSyncDate() const
{
    // storeNow() is called on the worker when the job runs, not when the task is created.
    return onAppDatabase(database(), [](AppDatabase &db) { db.remoteDao().updateServerSyncDate(storeNow()); });
}

void RemoteOfflineRepository::updateServerMetadata(AppDatabase &db, qint64 id, qint64 serverId,
                                                   const QString &documentId)
{
    db.remoteDao().updateServerMetadata(id, serverId, documentId);
}

RemoteCompanion RemoteOfflineRepository::toRow(const RemoteApiDTO &record)
{
    const auto &f = record.fields();
    RemoteCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    row.name = f.name;
    row.code = f.code;
    row.counter = f.counter;
    // The type is stored as its value text through enumValue, the same as create and update store
    // it.
    row.type = enumValue(f.type);
    return row;
}

} // namespace kelvora
