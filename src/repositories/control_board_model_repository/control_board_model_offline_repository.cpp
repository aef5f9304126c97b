/*
 * Keeps board models from the cloud service in the local database through the board model DAO.
 * Each static form runs on a database handle it is given. Each awaitable form hands the matching
 * static form to onAppDatabase in a lambda that holds its own copies of the arguments. A model is
 * found by its external code for readers, or by its server document id for sync. toRow builds the
 * row that both the server insert and the server update write.
 */
#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/daos/control_board_model_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "repositories/offline_database.h"

namespace kelvora {

ControlBoardModelDbDTO ControlBoardModelOfflineRepository::findOneByBoardId(AppDatabase &db, const QString &boardId)
{
    // The board id is matched against the external_code column. No match throws DbNotFoundFailure
    // naming the id.
    const auto row = db.controlBoardModelDao().findOneBy("external_code", boardId);
    if (!row)
        throw DbNotFoundFailure(
            QStringLiteral("Control board model with boardId %1 not found in local database.").arg(boardId));
    return ControlBoardModelDbDTO::fromDb(*row);
}

bool ControlBoardModelOfflineRepository::existsFromServer(AppDatabase &db, const QString &documentId)
{
    // Any row that carries this server document id counts, whatever its other fields hold.
    return db.controlBoardModelDao().findOneBy("server_document_id", documentId).has_value();
}

qint64 ControlBoardModelOfflineRepository::createFromServer(AppDatabase &db, const ControlBoardModelApiDTO &record)
{
    // Returns the qint64 that the DAO's insertFromServer gives back.
    return db.controlBoardModelDao().insertFromServer(toRow(record));
}

qint64 ControlBoardModelOfflineRepository::updateFromServer(AppDatabase &db, const ControlBoardModelApiDTO &record)
{
    const QString documentId = record.fields().documentId;
    // The row is found by server document id, so a record that was never created locally throws
    // DbNotFoundFailure, and nothing is written.
    const auto found = db.controlBoardModelDao().findOneBy("server_document_id", documentId);
    if (!found)
        throw DbNotFoundFailure(
            QStringLiteral("Control board model with documentId %1 not found in local database.").arg(documentId));
    ControlBoardModelCompanion row = toRow(record);
    // toRow leaves id unset. Copying the found row's id makes the DAO write over that row.
    row.id = found->id;
    return db.controlBoardModelDao().updateFromServer(row);
}

QCoro::Task<ControlBoardModelDbDTO> ControlBoardModelOfflineRepository::findOneByBoardId(QString boardId) const
{
    // The Task is returned without being awaited. The copied boardId is what runs on the database
    // side.
    return onAppDatabase(database(), [boardId](AppDatabase &db) { return findOneByBoardId(db, boardId); });
}

QCoro::Task<bool> ControlBoardModelOfflineRepository::existsFromServer(QString documentId) const
{
    return onAppDatabase(database(), [documentId](AppDatabase &db) { return existsFromServer(db, documentId); });
}

QCoro::Task<qint64> ControlBoardModelOfflineRepository::createFromServer(ControlBoardModelApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> ControlBoardModelOfflineRepository::updateFromServer(ControlBoardModelApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return updateFromServer(db, record); });
}

QCoro::Task<std::optional<QDateTime>> ControlBoardModelOfflineRepository::getLastSyncDate() const
{
    return onAppDatabase(database(), [](AppDatabase &db) { return db.controlBoardModelDao().getLastSyncDate(); });
}

QCoro::Task<> ControlBoardModelOfflineRepository::updateServerSyncDate() const
{
    // storeNow() is called inside the lambda, so the stored date is taken when the job runs, not
    // when it is posted.
    return onAppDatabase(database(),
                         [](AppDatabase &db) { db.controlBoardModelDao().updateServerSyncDate(storeNow()); });
}

ControlBoardModelCompanion ControlBoardModelOfflineRepository::toRow(const ControlBoardModelApiDTO &record)
{
    const auto &f = record.fields();
    ControlBoardModelCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.externalCode = f.externalCode;
    row.name = f.name;
    // The settings are stored as compact JSON text. For example, an object with mode 2 is written
    // as {"mode":2} with no spaces.
    row.settings = QString::fromUtf8(QJsonDocument(f.settings.toJson()).toJson(QJsonDocument::Compact));
    return row;
}

} // namespace kelvora
