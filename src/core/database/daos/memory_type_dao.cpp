/*
 * Reads and writes memory_type rows for the database worker. It offers a lookup by one column, a
 * paged list of live types ordered by size with an optional LIKE filter on the type text, and the
 * two writes a pull from the server makes. Rows from the server arrive marked neither deleted nor
 * waiting for export. An update from the server sets only size, type and the server's update time,
 * keyed by the local id.
 */
#include "core/database/daos/memory_type_dao.h"

#include "core/database/tables/table_writer.h"

namespace kelvora {

MemoryTypeDao::MemoryTypeDao(AppDatabase &db) : DaoBase(db, MemoryTypeData::tableName, QStringLiteral("memory-types"))
{
}

std::optional<MemoryTypeData> MemoryTypeDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<MemoryTypeData>(connection(), column, value);
}

QList<MemoryTypeData> MemoryTypeDao::findAll(int page, const std::optional<QString> &search) const
{
    // An empty search counts as none, so no LIKE placeholder is added.
    const bool searching = search && !search->isEmpty();
    SqlQuery query(connection(), QStringLiteral("SELECT * FROM \"memory_type\" WHERE \"is_deleted\" = 0%1 ORDER BY "
                                                "\"size\" ASC LIMIT ? OFFSET ?")
                                     .arg(searching ? QStringLiteral(" AND \"type\" LIKE ?") : QString()));
    // Placeholders are numbered from 1 in order: with a search, the pattern takes 1, the limit 2
    // and the offset 3; without one, the limit takes 1 and the offset 2.
    int index = 1;
    if (searching)
        query.bind(index++, likePattern(*search));
    const auto [limit, offset] = pageBounds(page);
    query.bind(index++, limit);
    query.bind(index, offset);
    QList<MemoryTypeData> rows;
    while (query.next())
        rows.append(MemoryTypeData::fromRow(query.row()));
    return rows;
}

qint64 MemoryTypeDao::insertFromServer(const MemoryTypeCompanion &from) const
{
    MemoryTypeCompanion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.createdAtServer = from.createdAtServer;
    row.updatedAtServer = from.updatedAtServer;
    row.size = from.size;
    row.type = from.type;
    row.isDeleted = false;
    row.toExport = false;
    return insertRow(connection(), row);
}

qint64 MemoryTypeDao::updateFromServer(const MemoryTypeCompanion &from) const
{
    MemoryTypeCompanion row;
    row.updatedAtServer = from.updatedAtServer;
    row.size = from.size;
    row.type = from.type;
    // from.id must hold the local row id; the returned id is that same one.
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {from.id.value()});
    return from.id.value();
}

} // namespace kelvora
