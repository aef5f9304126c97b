/*
 * Statements on the gateways table for two row layouts: the current one, where a gateway carries
 * its control board model, and the `previous` one, where it points to a control board entry that
 * is linked to models through a relation table. Server imports insert only the server identity,
 * server times and gateway id, through one template shared by both layouts. Updates write the
 * server update time and the model or entry link, and clear the deleted mark on the row whose id
 * the record carries. Lookups by gateway id ignore the deleted mark, and removal by entry deletes
 * rows outright.
 */
#include "core/database/daos/gateway_dao.h"

#include "core/database/tables/table_writer.h"

namespace kelvora {

GatewayDao::GatewayDao(AppDatabase &db) : DaoBase(db, Gateway::tableName, QString()) {}

std::optional<Gateway> GatewayDao::findOneBy(const char *column, const SqlValue &value) const
{
    // No live-only filter: rows marked deleted are found too.
    return findOneByColumn<Gateway>(connection(), column, value);
}

namespace {
// The columns a server import inserts, in either build's row.
template <class Companion> Companion serverColumns(const Companion &from)
{
    // A fresh companion with only these five columns set, so the insert writes nothing else from
    // `from`; the model or entry link is not among them.
    Companion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.createdAtServer = from.createdAtServer;
    row.updatedAtServer = from.updatedAtServer;
    row.gatewayId = from.gatewayId;
    return row;
}
} // namespace

qint64 GatewayDao::insertFromServer(const GatewaysCompanion &from) const
{
    return insertRow(connection(), serverColumns(from));
}

qint64 GatewayDao::updateFromServer(const GatewaysCompanion &from) const
{
    GatewaysCompanion row;
    row.updatedAtServer = from.updatedAtServer;
    row.controlBoardModel = from.controlBoardModel;
    row.isDeleted = false;
    // `from` must carry the stored row's id; only the listed columns are written.
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {from.id.value()});
    // The id is returned whether or not the update matched a row.
    return from.id.value();
}

std::optional<qint64> GatewayDao::findRowIdByGatewayId(const QString &gatewayId) const
{
    // No is_deleted condition, so a gateway whose row was marked deleted still gives its row id.
    SqlQuery query(connection(), QStringLiteral("SELECT \"id\" FROM \"gateways\" WHERE \"gateway_id\" = ? LIMIT 1"));
    query.bindAll(gatewayId);
    if (!query.next())
        return std::nullopt;
    return query.row().integer(0);
}

qint64 GatewayDao::insertFromServer(const previous::GatewaysCompanion &from) const
{
    return insertRow(connection(), serverColumns(from));
}

qint64 GatewayDao::updateFromServer(const previous::GatewaysCompanion &from) const
{
    previous::GatewaysCompanion row;
    row.updatedAtServer = from.updatedAtServer;
    row.controlBoardEntry = from.controlBoardEntry;
    row.isDeleted = false;
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {from.id.value()});
    return from.id.value();
}

std::optional<std::pair<previous::Gateway, ControlBoardModelData>>
GatewayDao::findOneByGatewayId(const QString &gatewayId) const
{
    // Built once per process. Column lists are prefixed "g" and "m" so that the two fromRow calls
    // below can read their own columns out of the one result row. The INNER JOINs drop gateways
    // without an entry, or whose entry has no model. When an entry links several models, LIMIT 1
    // without ORDER BY takes one of them, and which one is not defined.
    static const QString sql =
        QStringLiteral("SELECT ") +
        selectColumns(previousTable(QStringLiteral("gateways")), QStringLiteral("g"), QStringLiteral("g")) +
        QStringLiteral(", ") +
        selectColumns(QStringLiteral("control_board_model"), QStringLiteral("m"), QStringLiteral("m")) +
        QStringLiteral(" FROM \"gateways\" g"
                       " INNER JOIN \"control_board_entry\" e ON e.\"id\" = g.\"control_board_entry\""
                       " INNER JOIN \"control_board_entry_model_relation\" mr ON mr.\"control_board_entry\" = e.\"id\""
                       " INNER JOIN \"control_board_model\" m ON m.\"id\" = mr.\"control_board_model\""
                       " WHERE g.\"gateway_id\" = ? LIMIT 1");
    SqlQuery query(connection(), sql);
    query.bindAll(gatewayId);
    if (!query.next())
        return std::nullopt;
    return std::pair(previous::Gateway::fromRow(query.row(), QByteArrayLiteral("g")),
                     ControlBoardModelData::fromRow(query.row(), QByteArrayLiteral("m")));
}

// The rows are removed with DELETE instead of getting a deletion mark, so no trace of them stays
// for sync.
int GatewayDao::deleteAllByControlBoardEntry(qint64 entryRowId) const
{
    SqlQuery query(connection(), QStringLiteral("DELETE FROM \"gateways\" WHERE \"control_board_entry\" = ?"));
    query.bindAll(entryRowId);
    query.execute();
    // Read right after execute: changes() counts the rows changed by the most recent statement on
    // this connection.
    return connection().changes();
}

} // namespace kelvora
