#include "repositories/gateway_repository/gateway_offline_repository.h"

#include "core/database/daos/gateway_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "repositories/offline_database.h"

namespace kelvora {

bool GatewayOfflineRepository::existsFromServer(AppDatabase &db, const QString &gatewayId)
{
    return db.gatewayDao().findOneBy("gateway_id", gatewayId).has_value();
}

qint64 GatewayOfflineRepository::createFromServer(AppDatabase &db, const GatewayRelationApiDTO &record)
{
    return db.gatewayDao().insertFromServer(toRow(record));
}

qint64 GatewayOfflineRepository::updateFromServer(AppDatabase &db, const GatewayRelationApiDTO &record)
{
    const QString gatewayId = record.fields().gatewayId;
    const auto found = db.gatewayDao().findOneBy("gateway_id", gatewayId);
    if (!found)
        throw DbNotFoundFailure(
            QStringLiteral("Gateway with gatewayId %1 not found in local database.").arg(gatewayId));
    GatewaysCompanion row = toRow(record);
    row.id = found->id;
    return db.gatewayDao().updateFromServer(row);
}

QCoro::Task<bool> GatewayOfflineRepository::existsFromServer(QString gatewayId) const
{
    return onAppDatabase([gatewayId](AppDatabase &db) { return existsFromServer(db, gatewayId); });
}

QCoro::Task<qint64> GatewayOfflineRepository::createFromServer(GatewayRelationApiDTO record) const
{
    return onAppDatabase([record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> GatewayOfflineRepository::updateFromServer(GatewayRelationApiDTO record) const
{
    return onAppDatabase([record](AppDatabase &db) { return updateFromServer(db, record); });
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

} // namespace kelvora
