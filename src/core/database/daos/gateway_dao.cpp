#include "core/database/daos/gateway_dao.h"

#include "core/database/tables/table_writer.h"

namespace kelvora {

GatewayDao::GatewayDao(AppDatabase &db) : DaoBase(db, Gateway::tableName, QString()) {}

std::optional<Gateway> GatewayDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<Gateway>(connection(), column, value);
}

qint64 GatewayDao::insertFromServer(const GatewaysCompanion &from) const
{
    GatewaysCompanion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.createdAtServer = from.createdAtServer;
    row.updatedAtServer = from.updatedAtServer;
    row.gatewayId = from.gatewayId;
    return insertRow(connection(), row);
}

qint64 GatewayDao::updateFromServer(const GatewaysCompanion &from) const
{
    GatewaysCompanion row;
    row.updatedAtServer = from.updatedAtServer;
    row.controlBoardModel = from.controlBoardModel;
    row.isDeleted = false;
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {from.id.value()});
    return from.id.value();
}

} // namespace kelvora
