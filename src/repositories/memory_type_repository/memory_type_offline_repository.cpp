/*
 * Reads and writes memory types in the local database through the memory type DAO, with static
 * forms that take the AppDatabase and instance forms that copy their arguments into a lambda
 * awaited through onAppDatabase. Types are matched to the cloud service by server document id:
 * existsFromServer checks for one, and createFromServer or updateFromServer stores it through
 * toRow. A type can also be looked up by its size.
 */
#include "repositories/memory_type_repository/memory_type_offline_repository.h"

#include "core/database/daos/memory_type_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "repositories/offline_database.h"

namespace kelvora {

// Only the "search" text filter is read, and the page is built from the same offset the DAO was
// given.
FindAllResponse<MemoryTypeDbDTO> MemoryTypeOfflineRepository::findAll(AppDatabase &db, const FindAllRequest &request)
{
    const auto search = textFilter(request, QStringLiteral("search"));
    QList<MemoryTypeDbDTO> items;
    for (const MemoryTypeData &row : db.memoryTypeDao().findAll(request.offset, search))
        items.append(MemoryTypeDbDTO::fromDb(row));
    return localPage(std::move(items), request.offset);
}

// Delegates with a size of 30, so it throws DbNotFoundFailure when no type of that size has been
// stored.
MemoryTypeDbDTO MemoryTypeOfflineRepository::findOneBySize(AppDatabase &db)
{
    return findOneBySize(db, 30);
}

MemoryTypeDbDTO MemoryTypeOfflineRepository::findOneBySize(AppDatabase &db, int size)
{
    // Looks the type up by the "size" column with the size widened to qint64; no match throws
    // DbNotFoundFailure instead of returning an empty result.
    const auto row = db.memoryTypeDao().findOneBy("size", qint64(size));
    if (!row)
        throw DbNotFoundFailure(QStringLiteral("Memory type with size %1 not found in local database.").arg(size));
    return MemoryTypeDbDTO::fromDb(*row);
}

bool MemoryTypeOfflineRepository::existsFromServer(AppDatabase &db, const QString &documentId)
{
    return db.memoryTypeDao().findOneBy("server_document_id", documentId).has_value();
}

qint64 MemoryTypeOfflineRepository::createFromServer(AppDatabase &db, const MemoryTypeApiDTO &record)
{
    return db.memoryTypeDao().insertFromServer(toRow(record));
}

// Takes the local id of the stored type that has the same document id, so the DAO updates that
// row; if there is none, DbNotFoundFailure is thrown and nothing is written.
qint64 MemoryTypeOfflineRepository::updateFromServer(AppDatabase &db, const MemoryTypeApiDTO &record)
{
    const QString documentId = record.fields().documentId;
    const auto found = db.memoryTypeDao().findOneBy("server_document_id", documentId);
    if (!found)
        throw DbNotFoundFailure(
            QStringLiteral("Memory type with documentId %1 not found in local database.").arg(documentId));
    MemoryTypeCompanion row = toRow(record);
    row.id = found->id;
    return db.memoryTypeDao().updateFromServer(row);
}

// Each async form copies its arguments into the lambda, so they outlive the caller's frame while
// the database worker runs it.
QCoro::Task<FindAllResponse<MemoryTypeDbDTO>> MemoryTypeOfflineRepository::findAll(FindAllRequest request) const
{
    return onAppDatabase(database(), [request](AppDatabase &db) { return findAll(db, request); });
}

QCoro::Task<MemoryTypeDbDTO> MemoryTypeOfflineRepository::findOneBySize() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return findOneBySize(db); });
}

QCoro::Task<MemoryTypeDbDTO> MemoryTypeOfflineRepository::findOneBySize(int size) const
{
    return onAppDatabase(database(), [size](AppDatabase &db) { return findOneBySize(db, size); });
}

QCoro::Task<bool> MemoryTypeOfflineRepository::existsFromServer(QString documentId) const
{
    return onAppDatabase(database(), [documentId](AppDatabase &db) { return existsFromServer(db, documentId); });
}

QCoro::Task<qint64> MemoryTypeOfflineRepository::createFromServer(MemoryTypeApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> MemoryTypeOfflineRepository::updateFromServer(MemoryTypeApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return updateFromServer(db, record); });
}

QCoro::Task<std::optional<QDateTime>> MemoryTypeOfflineRepository::getLastSyncDate() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return db.memoryTypeDao().getLastSyncDate(); });
}

QCoro::Task<> MemoryTypeOfflineRepository::updateServerSyncDate() const
{
    // The sync date is taken from storeNow() when the worker runs the lambda.
    return onAppDatabase(database(), [](AppDatabase &db) { db.memoryTypeDao().updateServerSyncDate(storeNow()); });
}

// Fills only fields that come from the server record; the local id is left for updateFromServer to
// set, and size is widened to qint64.
MemoryTypeCompanion MemoryTypeOfflineRepository::toRow(const MemoryTypeApiDTO &record)
{
    const auto &f = record.fields();
    MemoryTypeCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    row.size = qint64(f.size);
    row.type = f.type;
    return row;
}

} // namespace kelvora
