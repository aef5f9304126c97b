/*
 * Serves control board entries from the local app database. Each static overload works
 * synchronously on an AppDatabase through the control board DAO. Each const member overload runs
 * the matching static one through onAppDatabase against the repository's database and returns a
 * task. Reads join each entry with its user and model rows into DTOs. Create writes the entry and
 * both links in one transaction, then reads it back. The FromServer methods map API records to
 * companion rows keyed by server document id, and the export and sync methods record which rows
 * were sent and when.
 */
#include "repositories/control_board_entry_repository/control_board_entry_offline_repository.h"

#include "core/database/daos/control_board_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"
#include "repositories/offline_database.h"
#include "repositories/user_repository/user_offline_repository.h"

namespace kelvora {

FindAllResponse<ControlBoardEntrySimpleDbDTO> ControlBoardEntryOfflineRepository::findAll(AppDatabase &db,
                                                                                          const FindAllRequest &request)
{
    // Filters are read by key. The DAO gets these values along with the request's offset.
    const auto search = textFilter(request, QStringLiteral("search"));
    const auto boardId = textFilter(request, QStringLiteral("boardId"));
    const auto userId = integerFilter(request, QStringLiteral("userId"));
    QList<ControlBoardEntrySimpleDbDTO> items;
    for (const ControlBoardEntryJoined &row : db.controlBoardDao().findAll(request.offset, search, boardId, userId))
        items.append(ControlBoardEntrySimpleDbDTO::fromDb(row.entry, row.user, row.model));
    // localPage builds the response from this page's items and the offset they started at.
    return localPage(std::move(items), request.offset);
}

ControlBoardEntryDbDTO ControlBoardEntryOfflineRepository::findOne(AppDatabase &db, qint64 id)
{
    const auto row = db.controlBoardDao().findOne(id);
    // A missing id becomes a DbNotFoundFailure carrying that id, never an empty DTO.
    if (!row)
        throw DbNotFoundFailure(QStringLiteral("Control board entry with id %1 not found in local database.").arg(id));
    return ControlBoardEntryDbDTO::fromDb(row->entry, row->user, row->model);
}

ControlBoardEntryDbDTO ControlBoardEntryOfflineRepository::create(AppDatabase &db,
                                                                  const CreateControlBoardEntryDbRequest &request,
                                                                  qint64 userId)
{
    // The model is looked up before the transaction, so the transaction starts only once the
    // model's id is known.
    const ControlBoardModelDbDTO model = ControlBoardModelOfflineRepository::findOneByBoardId(db, request.boardId);
    const ControlBoardDao &dao = db.controlBoardDao();
    // The entry insert and both links run in one transaction callback, whose return value becomes
    // the new id.
    const qint64 id = db.connection().transaction([&] {
        const qint64 entryId =
            dao.insert(request.name, request.address, request.configuration, request.firmwareVersion);
        dao.insertOrReplaceUser(entryId, userId);
        dao.insertOrReplaceModel(entryId, model.id());
        return entryId;
    });
    // Read back so the result carries the joined user and model, not just what was inserted.
    return findOne(db, id);
}

ControlBoardEntryDbDTO ControlBoardEntryOfflineRepository::update(AppDatabase &db,
                                                                  const UpdateControlBoardEntryDbRequest &request)
{
    // Only name and address are changed locally.
    db.controlBoardDao().updateLocal(request.id, request.name, request.address);
    return findOne(db, request.id);
}

void ControlBoardEntryOfflineRepository::remove(AppDatabase &db, qint64 id)
{
    db.controlBoardDao().deleteLocal(id);
}

QList<ControlBoardEntryDbDTO> ControlBoardEntryOfflineRepository::findAllToExport(AppDatabase &db)
{
    QList<ControlBoardEntryDbDTO> items;
    for (const ControlBoardEntryJoined &row : db.controlBoardDao().findAllToExport())
        items.append(ControlBoardEntryDbDTO::fromDb(row.entry, row.user, row.model));
    return items;
}

bool ControlBoardEntryOfflineRepository::existsFromServer(AppDatabase &db, const QString &documentId)
{
    // Matched on the server document id column, not the local id.
    return db.controlBoardDao().findOneBy("server_document_id", documentId).has_value();
}

qint64 ControlBoardEntryOfflineRepository::createFromServer(AppDatabase &db, const ControlBoardEntryApiDTO &record)
{
    return db.controlBoardDao().insertFromServer(toRow(record));
}

qint64 ControlBoardEntryOfflineRepository::updateFromServer(AppDatabase &db, const ControlBoardEntryApiDTO &record)
{
    const QString documentId = record.fields().documentId;
    const auto found = db.controlBoardDao().findOneBy("server_document_id", documentId);
    if (!found)
        throw DbNotFoundFailure(
            QStringLiteral("Control board entry with documentId %1 not found in local database.").arg(documentId));
    ControlBoardEntryCompanion row = toRow(record);
    // The local id is copied onto the mapped row so the update targets the existing row; every
    // other field comes from the server record.
    row.id = found->id;
    return db.controlBoardDao().updateFromServer(row);
}

void ControlBoardEntryOfflineRepository::linkModel(AppDatabase &db, qint64 entryId, qint64 modelId)
{
    // Insert-or-replace, so relinking an entry replaces its link rather than adding a second one.
    db.controlBoardDao().insertOrReplaceModel(entryId, modelId);
}

void ControlBoardEntryOfflineRepository::linkUser(AppDatabase &db, qint64 entryId, qint64 userId)
{
    db.controlBoardDao().insertOrReplaceUser(entryId, userId);
}

QCoro::Task<FindAllResponse<ControlBoardEntrySimpleDbDTO>>
ControlBoardEntryOfflineRepository::findAll(FindAllRequest request) const
{
    // The request is captured by value, because the work may run after this call returns.
    return onAppDatabase(database(), [request](AppDatabase &db) { return findAll(db, request); });
}

QCoro::Task<ControlBoardEntryDbDTO> ControlBoardEntryOfflineRepository::findOne(qint64 id) const
{
    return onAppDatabase(database(), [id](AppDatabase &db) { return findOne(db, id); });
}

QCoro::Task<ControlBoardEntryDbDTO> ControlBoardEntryOfflineRepository::create(CreateControlBoardEntryDbRequest request,
                                                                               std::optional<QString> email) const
{
    // Taken before the first wait: the repository may be gone after it.
    AppDatabase &database = this->database();
    // A user repository over the same database resolves the current user from the optional email;
    // its id becomes the entry's user link.
    const UserOfflineRepository users(database);
    const qint64 userId = (co_await users.findMe(std::move(email))).id();
    // Named tasks: see UserOfflineRepository::findMe.
    co_return co_await onAppDatabase(database,
                                     [request, userId](AppDatabase &db) { return create(db, request, userId); });
}

QCoro::Task<ControlBoardEntryDbDTO>
ControlBoardEntryOfflineRepository::update(UpdateControlBoardEntryDbRequest request) const
{
    return onAppDatabase(database(), [request](AppDatabase &db) { return update(db, request); });
}

QCoro::Task<> ControlBoardEntryOfflineRepository::remove(qint64 id) const
{
    return onAppDatabase(database(), [id](AppDatabase &db) { remove(db, id); });
}

QCoro::Task<QList<ControlBoardEntryDbDTO>> ControlBoardEntryOfflineRepository::findAllToExport() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return findAllToExport(db); });
}

QCoro::Task<> ControlBoardEntryOfflineRepository::updateServerMetadata(qint64 id, qint64 serverId,
                                                                       QString documentId) const
{
    // All three values are captured by copy for the deferred DAO call.
    return onAppDatabase(database(),
                         [=](AppDatabase &db) { db.controlBoardDao().updateServerMetadata(id, serverId, documentId); });
}

void ControlBoardEntryOfflineRepository::markAsExported(AppDatabase &db, const QList<qint64> &ids)
{
    db.controlBoardDao().markAsExported(ids);
}

QCoro::Task<> ControlBoardEntryOfflineRepository::markAsExported(QList<qint64> ids) const
{
    return onAppDatabase(database(), [ids](AppDatabase &db) { markAsExported(db, ids); });
}

QCoro::Task<bool> ControlBoardEntryOfflineRepository::existsFromServer(QString documentId) const
{
    return onAppDatabase(database(), [documentId](AppDatabase &db) { return existsFromServer(db, documentId); });
}

QCoro::Task<qint64> ControlBoardEntryOfflineRepository::createFromServer(ControlBoardEntryApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> ControlBoardEntryOfflineRepository::updateFromServer(ControlBoardEntryApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return updateFromServer(db, record); });
}

QCoro::Task<> ControlBoardEntryOfflineRepository::linkModel(qint64 entryId, qint64 modelId) const
{
    return onAppDatabase(database(), [=](AppDatabase &db) { linkModel(db, entryId, modelId); });
}

QCoro::Task<> ControlBoardEntryOfflineRepository::linkUser(qint64 entryId, qint64 userId) const
{
    return onAppDatabase(database(), [=](AppDatabase &db) { linkUser(db, entryId, userId); });
}

QCoro::Task<std::optional<QDateTime>> ControlBoardEntryOfflineRepository::getLastSyncDate() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return db.controlBoardDao().getLastSyncDate(); });
}

QCoro::Task<> ControlBoardEntryOfflineRepository::updateServerSyncDate() const
{
    // The sync date is stamped with storeNow at the moment the work runs, not when the task is
    // created.
    return onAppDatabase(database(), [](AppDatabase &db) { db.controlBoardDao().updateServerSyncDate(storeNow()); });
}

// Copies only the server fields. The local id stays default: insertFromServer takes it that way,
// and updateFromServer sets it itself.
ControlBoardEntryCompanion ControlBoardEntryOfflineRepository::toRow(const ControlBoardEntryApiDTO &record)
{
    const auto &f = record.fields();
    ControlBoardEntryCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    row.isDeleted = f.isDeleted;
    row.name = f.name;
    row.address = f.address;
    row.configuration = f.configuration;
    row.firmwareVersion = f.firmwareVersion;
    return row;
}

} // namespace kelvora
