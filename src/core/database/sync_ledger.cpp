#include "core/database/sync_ledger.h"

#include <algorithm>
#include <iterator>

#include "core/database/sqlite/sqlite_connection.h"

namespace kelvora {

namespace {

// The rows a synchronisation merges or creates on the cloud.
constexpr const char *kTracked[] = {"memory", "control_board_entry", "remote"};

bool hasTable(SqliteConnection &c, const QString &name)
{
    SqlQuery query(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.bindAll(name);
    return query.next();
}

QString kindText(SyncLedger::NoticeKind kind)
{
    return kind == SyncLedger::NoticeKind::refused ? QStringLiteral("refused") : QStringLiteral("deleted_elsewhere");
}

} // namespace

void SyncLedger::ensure(SqliteConnection &connection)
{
    // A file without the synchronised tables (one a newer build made) is left as it is.
    if (std::none_of(std::begin(kTracked), std::end(kTracked),
                     [&](const char *table) { return hasTable(connection, QLatin1String(table)); }))
        return;
    connection.transaction([&] {
        connection.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"sync_change\" (\"table_name\" TEXT NOT NULL, \"row_id\" INTEGER NOT NULL, "
            "\"fields\" TEXT NOT NULL DEFAULT '', \"sent_create\" TEXT NULL, PRIMARY KEY (\"table_name\", "
            "\"row_id\"));"
            "CREATE INDEX IF NOT EXISTS \"sync_change_sent_create\" ON \"sync_change\" (\"table_name\", "
            "\"sent_create\") WHERE \"sent_create\" IS NOT NULL;"
            "CREATE TABLE IF NOT EXISTS \"sync_notice\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
            "\"kind\" TEXT NOT NULL, \"table_name\" TEXT NOT NULL, \"row_id\" INTEGER NOT NULL, \"name\" TEXT NOT "
            "NULL, \"reason\" TEXT NOT NULL DEFAULT '', \"created_at\" INTEGER NOT NULL DEFAULT "
            "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)));"));
        for (const char *table : kTracked) {
            const QString name = QLatin1String(table);
            if (!hasTable(connection, name))
                continue;
            connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_change_delete\" AFTER DELETE ON "
                                           "\"%1\" BEGIN DELETE FROM \"sync_change\" WHERE \"table_name\" = '%1' AND "
                                           "\"row_id\" = OLD.\"id\"; END;")
                                .arg(name));
        }
    });
}

void SyncLedger::noteChanged(SqliteConnection &connection, const QString &table, qint64 id, const QStringList &fields)
{
    QStringList merged = changedFields(connection, table, id).value_or(QStringList());
    for (const QString &field : fields) {
        if (!merged.contains(field))
            merged.append(field);
    }
    if (merged.contains(allFields))
        merged = QStringList{allFields};
    merged.sort();
    SqlQuery(connection, QStringLiteral("INSERT INTO \"sync_change\" (\"table_name\", \"row_id\", \"fields\") VALUES "
                                        "(?, ?, ?) ON CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET \"fields\" = "
                                        "excluded.\"fields\""))
        .bindAll(table, id, merged.join(u','))
        .execute();
}

std::optional<QStringList> SyncLedger::changedFields(SqliteConnection &connection, const QString &table, qint64 id)
{
    SqlQuery query(
        connection,
        QStringLiteral("SELECT \"fields\" FROM \"sync_change\" WHERE \"table_name\" = ? AND \"row_id\" = ?"));
    query.bindAll(table, id);
    if (!query.next())
        return std::nullopt;
    return query.row().text(0).split(u',', Qt::SkipEmptyParts);
}

void SyncLedger::forget(SqliteConnection &connection, const QString &table, const QList<qint64> &ids)
{
    for (qint64 id : ids) {
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_change\" WHERE \"table_name\" = ? AND \"row_id\" = ?"))
            .bindAll(table, id)
            .execute();
    }
}

void SyncLedger::noteCreateSent(SqliteConnection &connection, const QString &table, qint64 id, const QString &key)
{
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"sync_change\" (\"table_name\", \"row_id\", \"fields\", \"sent_create\") "
                            "VALUES (?, ?, ?, ?) ON CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET "
                            "\"sent_create\" = excluded.\"sent_create\""))
        .bindAll(table, id, allFields, key)
        .execute();
}

std::optional<qint64> SyncLedger::sentCreate(SqliteConnection &connection, const QString &table, const QString &key)
{
    // The table name comes from the fixed list of the stores, never from outside.
    SqlQuery query(connection,
                   QStringLiteral("SELECT c.\"row_id\" FROM \"sync_change\" c INNER JOIN \"%1\" t ON t.\"id\" "
                                  "= c.\"row_id\" WHERE c.\"table_name\" = ? AND c.\"sent_create\" = ? AND "
                                  "t.\"server_document_id\" IS NULL ORDER BY c.\"row_id\" LIMIT 1")
                       .arg(table));
    query.bindAll(table, key);
    if (!query.next())
        return std::nullopt;
    return query.row().integer(0);
}

std::optional<QString> SyncLedger::sentCreateKey(SqliteConnection &connection, const QString &table, qint64 id)
{
    SqlQuery query(connection, QStringLiteral("SELECT \"sent_create\" FROM \"sync_change\" WHERE \"table_name\" = ? "
                                              "AND \"row_id\" = ? AND \"sent_create\" IS NOT NULL"));
    query.bindAll(table, id);
    if (!query.next())
        return std::nullopt;
    return query.row().text(0);
}

QList<std::pair<qint64, QString>> SyncLedger::sentCreates(SqliteConnection &connection, const QString &table)
{
    // The table name comes from the fixed list of the stores, never from outside.
    SqlQuery query(
        connection,
        QStringLiteral("SELECT c.\"row_id\", c.\"sent_create\" FROM \"sync_change\" c INNER JOIN \"%1\" t ON "
                       "t.\"id\" = c.\"row_id\" WHERE c.\"table_name\" = ? AND c.\"sent_create\" IS NOT NULL "
                       "AND t.\"server_document_id\" IS NULL ORDER BY c.\"row_id\"")
            .arg(table));
    query.bindAll(table);
    QList<std::pair<qint64, QString>> rows;
    while (query.next())
        rows.append({query.row().integer(0), query.row().text(1)});
    return rows;
}

void SyncLedger::addNotice(SqliteConnection &connection, const Notice &notice)
{
    SqlQuery(connection, QStringLiteral("INSERT INTO \"sync_notice\" (\"kind\", \"table_name\", \"row_id\", \"name\", "
                                        "\"reason\") VALUES (?, ?, ?, ?, ?)"))
        .bindAll(kindText(notice.kind), notice.table, notice.rowId, notice.name, notice.reason)
        .execute();
}

QList<SyncLedger::Notice> SyncLedger::takeNotices(SqliteConnection &connection)
{
    return connection.transaction([&] {
        QList<Notice> notices;
        {
            SqlQuery query(connection, QStringLiteral("SELECT \"id\", \"kind\", \"table_name\", \"row_id\", "
                                                      "\"name\", \"reason\" FROM \"sync_notice\" ORDER BY \"id\""));
            while (query.next()) {
                const SqliteStatement &row = query.row();
                notices.append(Notice{row.integer(0),
                                      row.text(1) == kindText(NoticeKind::refused) ? NoticeKind::refused
                                                                                   : NoticeKind::deletedElsewhere,
                                      row.text(2), row.integer(3), row.text(4), row.text(5)});
            }
        }
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_notice\"")).execute();
        return notices;
    });
}

} // namespace kelvora
