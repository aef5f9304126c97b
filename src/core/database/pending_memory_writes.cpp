#include "core/database/pending_memory_writes.h"

#include "core/database/sqlite/sqlite_connection.h"

namespace kelvora {

void PendingMemoryWrites::ensure(SqliteConnection &connection)
{
    // A file without memories (one a newer build made) is left as it is.
    SqlQuery memories(connection,
                      QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'memory'"));
    if (!memories.next())
        return;
    connection.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"pending_memory_write\" (\"path\" TEXT NOT NULL, \"device_id\" TEXT NOT NULL, "
        "\"memory\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) "
        "AS INTEGER)), PRIMARY KEY (\"path\", \"device_id\"))"));
}

void PendingMemoryWrites::keep(SqliteConnection &connection, const QString &path, const QString &deviceId,
                               const QString &memory)
{
    SqlQuery(connection, QStringLiteral("INSERT INTO \"pending_memory_write\" (\"path\", \"device_id\", \"memory\") "
                                        "VALUES (?, ?, ?) ON CONFLICT (\"path\", \"device_id\") DO UPDATE SET "
                                        "\"memory\" = excluded.\"memory\", \"created_at\" = excluded.\"created_at\""))
        .bindAll(path, deviceId, memory)
        .execute();
}

std::optional<QString> PendingMemoryWrites::find(SqliteConnection &connection, const QString &path,
                                                 const QString &deviceId)
{
    SqlQuery query(connection, QStringLiteral("SELECT \"memory\" FROM \"pending_memory_write\" WHERE \"path\" = ? "
                                              "AND \"device_id\" = ?"));
    query.bindAll(path, deviceId);
    if (!query.next())
        return std::nullopt;
    return query.row().text(0);
}

void PendingMemoryWrites::forget(SqliteConnection &connection, const QString &path, const QString &deviceId)
{
    SqlQuery(connection,
             QStringLiteral("DELETE FROM \"pending_memory_write\" WHERE \"path\" = ? AND \"device_id\" = ?"))
        .bindAll(path, deviceId)
        .execute();
}

} // namespace kelvora
