/*
 * Writes remote_button rows. A button made here is first inserted on its own, stamped with the
 * local time and marked for export. insertRelationships then ties it to a remote and a memory, so
 * callers make those two calls in that order. Buttons from the server come in unmarked for export,
 * and updateServerMetadata stores a server id and document id on a local row.
 */
#include "core/database/daos/remote_button_dao.h"

#include "core/database/tables/table_writer.h"

namespace kelvora {

RemoteButtonDao::RemoteButtonDao(AppDatabase &db)
    : DaoBase(db, RemoteButtonData::tableName, QStringLiteral("remote-buttons"))
{
}

std::optional<RemoteButtonData> RemoteButtonDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<RemoteButtonData>(connection(), column, value);
}

qint64 RemoteButtonDao::insert(qint64 order, qint64 channel) const
{
    RemoteButtonCompanion row = RemoteButtonCompanion::insert(order, channel);
    const QDateTime now = storeNow();
    row.createdAtLocal = now;
    row.updatedAtLocal = now;
    row.isDeleted = false;
    row.toExport = true;
    return insertRow(connection(), row);
}

qint64 RemoteButtonDao::insertRelationships(qint64 buttonId, qint64 remoteId, qint64 memoryId) const
{
    RemoteButtonCompanion row;
    // Linking refreshes the local update time but leaves toExport as it is.
    row.updatedAtLocal = storeNow();
    row.remote = remoteId;
    row.memory = memoryId;
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {buttonId});
    return buttonId;
}

void RemoteButtonDao::deleteAllByRemoteAndMemory(qint64 remoteId, qint64 memoryId) const
{
    // The rows are removed outright rather than flagged with is_deleted, and this applies to every
    // button of that remote in that memory.
    SqlQuery(connection(), QStringLiteral("DELETE FROM \"remote_button\" WHERE \"remote\" = ? AND \"memory\" = ?"))
        .bindAll(remoteId, memoryId)
        .execute();
}

qint64 RemoteButtonDao::insertFromServer(const RemoteButtonCompanion &from) const
{
    RemoteButtonCompanion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.createdAtServer = from.createdAtServer;
    row.updatedAtServer = from.updatedAtServer;
    row.order = from.order;
    row.channel = from.channel;
    row.remote = from.remote;
    row.memory = from.memory;
    row.isDeleted = false;
    row.toExport = false;
    return insertRow(connection(), row);
}

void RemoteButtonDao::updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId) const
{
    RemoteButtonCompanion row;
    row.serverId = serverId;
    row.serverDocumentId = documentId;
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
}

} // namespace kelvora
