/*
 * Keeps, in a table outside the versioned schema, the memory text being written to a receiver.
 * Each entry is keyed by path, device id and account. ensure creates the table, or brings an older
 * layout up to date, when a file opens. keep then upserts the entry before a write, find reads it
 * back, markWrittenSince flags the other accounts' entries once a write finishes, and forget
 * removes the entry. find also works on files whose table is missing or lacks later columns.
 */
#include "core/database/pending_memory_writes.h"

#include <QLoggingCategory>

#include <sqlite3.h>

#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sqlite/sqlite_error.h"

namespace kelvora {

// Messages in this category show at warning level and above unless configured otherwise.
Q_LOGGING_CATEGORY(lcPendingMemoryWrites, "kelvora.database.pending_writes", QtWarningMsg)

namespace {
const QString kTable = QStringLiteral("pending_memory_write");

const QString kWrittenSince = QStringLiteral("written_since");

// Takes the table name as a parameter so that the same definition creates both the live table and
// the staging table used when rebuilding. The primary key allows one row per path, device id and
// account. created_at defaults to the current time in epoch seconds.
QString createStatement(const QString &name)
{
    return QStringLiteral(
               "CREATE TABLE IF NOT EXISTS \"%1\" (\"path\" TEXT NOT NULL, \"device_id\" TEXT NOT NULL, "
               "\"account\" TEXT NOT NULL DEFAULT '', \"memory\" TEXT NOT NULL, \"created_at\" INTEGER NOT "
               "NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), \"written_since\" INTEGER, "
               "PRIMARY KEY (\"path\", \"device_id\", \"account\"))")
        .arg(name);
}
} // namespace

void PendingMemoryWrites::ensure(SqliteConnection &connection)
{
    // A file without memories (one a newer build made) is left as it is.
    if (!connection.hasTable(QStringLiteral("memory")))
        return;
    // There are four cases: no table; a table without account; a table with account but without
    // written_since; or a current table, which returns here without opening a transaction.
    const bool present = connection.hasTable(kTable);
    const bool accounts = present && connection.hasColumn(kTable, QStringLiteral("account"));
    if (accounts && connection.hasColumn(kTable, kWrittenSince))
        return;
    try {
        connection.transaction([&] {
            // No table yet: it is created with every column, so nothing else is needed.
            if (!present) {
                connection.exec(createStatement(kTable));
                return;
            }
            // Only written_since is missing. Existing rows get NULL in it.
            if (accounts) {
                connection.exec(
                    QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" INTEGER").arg(kTable, kWrittenSince));
                return;
            }
            // Kept before the account was: each goes to the owner of the memory it holds.
            const QString moved = kTable + QStringLiteral("_accounts");
            // The account joins the primary key, which ALTER TABLE cannot change in SQLite, so the
            // rows are copied into a new table that then replaces the old one.
            connection.exec(createStatement(moved));
            // Each row's account becomes the e-mail of the user whose id equals $.user in the
            // memory JSON. Invalid JSON, or no such user, gives ''. written_since is not copied
            // and starts out NULL.
            connection.exec(
                QStringLiteral("INSERT INTO \"%1\" (\"path\", \"device_id\", \"account\", \"memory\", \"created_at\") "
                               "SELECT p.\"path\", p.\"device_id\", IFNULL((SELECT u.\"email\" FROM \"user\" u WHERE "
                               "json_valid(p.\"memory\") AND u.\"id\" = json_extract(p.\"memory\", '$.user')), ''), "
                               "p.\"memory\", p.\"created_at\" FROM \"%2\" p")
                    .arg(moved, kTable));
            // The old table is dropped before the rename frees its name. Both steps run inside the
            // transaction, so a failure leaves the old table in place.
            connection.exec(QStringLiteral("DROP TABLE \"%1\"").arg(kTable));
            connection.exec(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(moved, kTable));
        });
    } catch (const SqliteError &error) {
        // Only a read-only file is tolerated. Any other SQLite error propagates to the caller.
        if (error.primaryCode() != SQLITE_READONLY)
            throw;
        // Read as it is; made when the file is opened again once it may be written.
        qCWarning(lcPendingMemoryWrites) << "No kept memory writes in a file that may not be written";
    }
}

void PendingMemoryWrites::keep(SqliteConnection &connection, const QString &path, const QString &deviceId,
                               const QString &account, const QString &memory)
{
    // The upsert replaces this account's entry. It also resets created_at to the insert's default
    // time and clears written_since, since a new write starts over.
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"pending_memory_write\" (\"path\", \"device_id\", \"account\", \"memory\") "
                            "VALUES (?, ?, ?, ?) ON CONFLICT (\"path\", \"device_id\", \"account\") DO UPDATE SET "
                            "\"memory\" = excluded.\"memory\", \"created_at\" = excluded.\"created_at\", "
                            "\"written_since\" = NULL"))
        .bindAll(path, deviceId, account, memory)
        .execute();
}

std::optional<PendingMemoryWrites::Kept> PendingMemoryWrites::find(SqliteConnection &connection, const QString &path,
                                                                   const QString &deviceId, const QString &account)
{
    // A read-only file of an earlier build may lack the table: it keeps none.
    if (!connection.hasTable(kTable) || !connection.hasColumn(kTable, QStringLiteral("account")))
        return std::nullopt;
    // Nor has it been told of a write since.
    const QString since =
        connection.hasColumn(kTable, kWrittenSince) ? QStringLiteral("\"written_since\"") : QStringLiteral("NULL");
    // The second column is the literal NULL when written_since is absent, so one statement serves
    // both layouts.
    SqlQuery query(connection, QStringLiteral("SELECT \"memory\", %1 FROM \"pending_memory_write\" WHERE \"path\" = ? "
                                              "AND \"device_id\" = ? AND \"account\" = ?")
                                   .arg(since));
    query.bindAll(path, deviceId, account);
    if (!query.next())
        return std::nullopt;
    // written_since holds epoch seconds and is read back as a QDateTime only when it is not NULL.
    Kept kept{query.row().text(0), std::nullopt};
    if (!query.row().isNull(1))
        kept.writtenSince = QDateTime::fromSecsSinceEpoch(query.row().integer(1));
    return kept;
}

void PendingMemoryWrites::markWrittenSince(SqliteConnection &connection, const QString &path, const QString &deviceId,
                                           const QString &account, const QDateTime &at)
{
    // The <> condition updates every other account's entry for the same receiver, never the
    // writer's own, and overwrites any earlier time.
    SqlQuery(connection, QStringLiteral("UPDATE \"pending_memory_write\" SET \"written_since\" = ? WHERE \"path\" = ? "
                                        "AND \"device_id\" = ? AND \"account\" <> ?"))
        .bindAll(at.toSecsSinceEpoch(), path, deviceId, account)
        .execute();
}

void PendingMemoryWrites::forget(SqliteConnection &connection, const QString &path, const QString &deviceId,
                                 const QString &account)
{
    // Removes only this account's entry, so other accounts' entries for the receiver remain.
    SqlQuery(connection, QStringLiteral("DELETE FROM \"pending_memory_write\" WHERE \"path\" = ? AND \"device_id\" = ? "
                                        "AND \"account\" = ?"))
        .bindAll(path, deviceId, account)
        .execute();
}

} // namespace kelvora
