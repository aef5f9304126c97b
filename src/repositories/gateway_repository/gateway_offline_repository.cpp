/*
 * Keeps gateways from the cloud service in the local database, keyed by their gateway id rather
 * than the server document id. Two record forms are accepted: GatewayRelationApiDTO, and the older
 * previous:: forms. Each form has its own toRow, its own create and its own update. Gateways can
 * also be linked to a board entry row, and removed by that entry. The awaitable forms post the
 * static forms through onAppDatabase with copied arguments.
 */
#include "repositories/gateway_repository/gateway_offline_repository.h"

#include "core/database/daos/gateway_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "repositories/offline_database.h"

namespace kelvora {

namespace {
// Every lookup failure in this file throws this same failure, naming the gateway id.
DbNotFoundFailure gatewayNotFound(const QString &gatewayId)
{
    return DbNotFoundFailure(QStringLiteral("Gateway with gatewayId %1 not found in local database.").arg(gatewayId));
}
} // namespace

bool GatewayOfflineRepository::existsFromServer(AppDatabase &db, const QString &gatewayId)
{
    // Existence is decided by the gateway id alone.
    return db.gatewayDao().findRowIdByGatewayId(gatewayId).has_value();
}

qint64 GatewayOfflineRepository::createFromServer(AppDatabase &db, const GatewayRelationApiDTO &record)
{
    return db.gatewayDao().insertFromServer(toRow(record));
}

qint64 GatewayOfflineRepository::updateFromServer(AppDatabase &db, const GatewayRelationApiDTO &record)
{
    const QString gatewayId = record.fields().gatewayId;
    // The current form looks up the whole row by the gateway_id column. Only the local id is taken
    // from that row.
    const auto found = db.gatewayDao().findOneBy("gateway_id", gatewayId);
    if (!found)
        throw gatewayNotFound(gatewayId);
    GatewaysCompanion row = toRow(record);
    // toRow leaves id unset. The found id makes the DAO write over that row, and a missing gateway
    // throws before any write.
    row.id = found->id;
    return db.gatewayDao().updateFromServer(row);
}

QCoro::Task<bool> GatewayOfflineRepository::existsFromServer(QString gatewayId) const
{
    return onAppDatabase(database(), [gatewayId](AppDatabase &db) { return existsFromServer(db, gatewayId); });
}

QCoro::Task<qint64> GatewayOfflineRepository::createFromServer(GatewayRelationApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> GatewayOfflineRepository::updateFromServer(GatewayRelationApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return updateFromServer(db, record); });
}

GatewaysCompanion GatewayOfflineRepository::toRow(const GatewayRelationApiDTO &record)
{
    const auto &f = record.fields();
    GatewaysCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    row.gatewayId = f.gatewayId;
    // The model as the server names it; nothing reads the column back.
    row.controlBoardModel = std::optional<qint64>(f.controlBoardModel.id());
    return row;
}

// The older form sets neither the model nor the entry link.
previous::GatewaysCompanion GatewayOfflineRepository::toRow(const previous::GatewayRelationApiDTO &record)
{
    const auto &f = record.fields();
    previous::GatewaysCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    row.gatewayId = f.gatewayId;
    return row;
}

qint64 GatewayOfflineRepository::createFromServer(AppDatabase &db, const previous::GatewayRelationApiDTO &record)
{
    return db.gatewayDao().insertFromServer(toRow(record));
}

qint64 GatewayOfflineRepository::updateFromServer(AppDatabase &db, const previous::GatewayRelationApiDTO &record)
{
    // The older form needs only the row id, which it takes from findRowIdByGatewayId.
    const auto id = db.gatewayDao().findRowIdByGatewayId(record.gatewayId());
    if (!id)
        throw gatewayNotFound(record.gatewayId());
    previous::GatewaysCompanion row = toRow(record);
    row.id = *id;
    return db.gatewayDao().updateFromServer(row);
}

GatewaySimpleDbDTO GatewayOfflineRepository::findOneByGatewayId(AppDatabase &db, const QString &gatewayId)
{
    const auto found = db.gatewayDao().findOneByGatewayId(gatewayId);
    if (!found)
        throw gatewayNotFound(gatewayId);
    // The DAO gives back a pair, and both parts go into the DTO.
    return GatewaySimpleDbDTO::fromDb(found->first, found->second);
}

void GatewayOfflineRepository::linkControlBoardEntry(AppDatabase &db, qint64 gatewayRowId, qint64 entryRowId)
{
    // The row carries only the local gateway id and the entry link, and it is written through the
    // DAO's server update.
    previous::GatewaysCompanion row;
    row.id = gatewayRowId;
    row.controlBoardEntry = std::optional<qint64>(entryRowId);
    db.gatewayDao().updateFromServer(row);
}

void GatewayOfflineRepository::deleteAllByControlBoardEntry(AppDatabase &db, qint64 entryRowId)
{
    // Every gateway row linked to this entry row is deleted in one DAO call.
    db.gatewayDao().deleteAllByControlBoardEntry(entryRowId);
}

QCoro::Task<GatewaySimpleDbDTO> GatewayOfflineRepository::findOneByGatewayId(QString gatewayId) const
{
    return onAppDatabase(database(), [gatewayId](AppDatabase &db) { return findOneByGatewayId(db, gatewayId); });
}

QCoro::Task<> GatewayOfflineRepository::linkControlBoardEntry(qint64 gatewayRowId, qint64 entryRowId) const
{
    // Both row ids are copied into the job.
    return onAppDatabase(database(), [=](AppDatabase &db) { linkControlBoardEntry(db, gatewayRowId, entryRowId); });
}

QCoro::Task<> GatewayOfflineRepository::deleteAllByControlBoardEntry(qint64 entryRowId) const
{
    return onAppDatabase(database(), [entryRowId](AppDatabase &db) { deleteAllByControlBoardEntry(db, entryRowId); });
}

} // namespace kelvora
