/*
 * Keeps the synchronisation's bookkeeping in tables inside the data file itself. These hold
 * pending local changes and their fields, last agreed values, last sent values, refusals, spells
 * of absence from the cloud, and notices for the user. ensure runs first on a connection: it fills
 * temp tables for the successor file, then in one transaction creates or upgrades the file's
 * tables and the delete triggers that purge a row's bookkeeping along with it. The other functions
 * query those tables through cached SqlQuery statements keyed by table name and row id. Notices
 * carry the account set by setRunAccount and are read per account, after those already handed to a
 * successor build's file are dropped.
 */
#include "core/database/sync_ledger.h"

#include <algorithm>
#include <iterator>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <sqlite3.h>

#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sqlite/sqlite_error.h"

namespace kelvora {

// Only warnings and above show by default, so the info line in handedOverUpTo stays hidden unless
// the category is enabled.
Q_LOGGING_CATEGORY(lcSyncLedger, "kelvora.database.sync_ledger", QtWarningMsg)

namespace {

// The rows a synchronisation merges or creates on the cloud.
constexpr const char *kTracked[] = {"memory", "control_board_entry", "remote"};
// The rows a pull may leave out as read before.
constexpr const char *kPulled[] = {"memory", "control_board_entry", "remote", "memory_type", "control_board_model"};

// Gives each kind the text stored in sync_notice.kind. kindOf must map the same texts back.
// deletedElsewhere falls through to the return after the switch, as would any value outside the
// enumerators.
QString kindText(SyncLedger::NoticeKind kind)
{
    switch (kind) {
    case SyncLedger::NoticeKind::refused:
        return QStringLiteral("refused");
    case SyncLedger::NoticeKind::conflict:
        return QStringLiteral("conflict");
    case SyncLedger::NoticeKind::remoteClash:
        return QStringLiteral("remote_clash");
    case SyncLedger::NoticeKind::deletedOverChange:
        return QStringLiteral("deleted_over_change");
    case SyncLedger::NoticeKind::changeDropped:
        return QStringLiteral("change_dropped");
    case SyncLedger::NoticeKind::replaced:
        return QStringLiteral("replaced");
    case SyncLedger::NoticeKind::sent:
        return QStringLiteral("sent");
    case SyncLedger::NoticeKind::deletionRefused:
        return QStringLiteral("deletion_refused");
    case SyncLedger::NoticeKind::deletedElsewhere:
        break;
    }
    return QStringLiteral("deleted_elsewhere");
}

// Inverse of kindText, trying every kind except deletedElsewhere in turn. Text matching none,
// including "deleted_elsewhere", comes back as deletedElsewhere: "conflict" gives conflict, while
// "sent_old" gives deletedElsewhere.
SyncLedger::NoticeKind kindOf(const QString &text)
{
    for (SyncLedger::NoticeKind kind :
         {SyncLedger::NoticeKind::refused, SyncLedger::NoticeKind::conflict, SyncLedger::NoticeKind::remoteClash,
          SyncLedger::NoticeKind::deletedOverChange, SyncLedger::NoticeKind::changeDropped,
          SyncLedger::NoticeKind::replaced, SyncLedger::NoticeKind::sent, SyncLedger::NoticeKind::deletionRefused}) {
        if (text == kindText(kind))
            return kind;
    }
    return SyncLedger::NoticeKind::deletedElsewhere;
}

// The newest notice that the build which took this file over carried with
// it, read from its file without writing; none when it took nothing over,
// or its file cannot be read now (the notices are then told here).
std::optional<qint64> handedOverUpTo(const QString &successor)
{
    // An empty path means no successor was recorded, and a missing file is not worth an open
    // attempt.
    if (successor.isEmpty() || !QFileInfo::exists(successor))
        return std::nullopt;
    sqlite3 *other = nullptr;
    std::optional<qint64> boundary;
    // Opened read-only so this build never writes to the successor's file. NOMUTEX fits because
    // the handle stays on this thread and is closed before returning.
    if (sqlite3_open_v2(successor.toUtf8().constData(), &other, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        // Waits up to 2000 ms when the successor holds a lock, instead of failing at once as busy.
        sqlite3_busy_timeout(other, 2000);
        sqlite3_stmt *query = nullptr;
        // MAX over an empty sync_takeover yields one row holding NULL, which leaves boundary
        // empty. A file without that table fails preparation and leaves it empty too.
        if (sqlite3_prepare_v2(other, "SELECT MAX(\"notice_boundary\") FROM \"sync_takeover\"", -1, &query, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW && sqlite3_column_type(query, 0) != SQLITE_NULL)
            boundary = sqlite3_column_int64(query, 0);
        sqlite3_finalize(query);
    }
    // Logs only when no boundary was read, a handle exists, and it records an actual error.
    if (!boundary && other && sqlite3_errcode(other) != SQLITE_OK && sqlite3_errcode(other) != SQLITE_DONE)
        qCInfo(lcSyncLedger) << "No notices handed over to" << successor << ":" << sqlite3_errmsg(other);
    // Closes the handle on every path; a null handle is accepted and does nothing.
    sqlite3_close_v2(other);
    return boundary;
}

// Forgets the notices that the build which took this file over tells now.
void dropHandedOver(SqliteConnection &connection)
{
    // The path comes from the temp table filled by ensure; it stays empty when none was given.
    QString successor;
    {
        // The braces end this lease, resetting the read, before any notice is deleted.
        SqlQuery query(connection, QStringLiteral("SELECT \"path\" FROM temp.\"sync_successor\" LIMIT 1"));
        if (query.next())
            successor = query.row().text(0);
    }
    // Drops every notice whose id is at or below the boundary. Ids are AUTOINCREMENT and never
    // reused, so newer notices lie above it. For example, a boundary of 42 drops ids 1 to 42 and
    // keeps 43.
    if (const std::optional<qint64> boundary = handedOverUpTo(successor))
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_notice\" WHERE \"id\" <= ?"))
            .bindAll(*boundary)
            .execute();
}

} // namespace

void SyncLedger::ensure(SqliteConnection &connection, const QString &takenOverBy)
{
    // A file without the synchronised tables (one a newer build made) is left as it is.
    if (std::none_of(std::begin(kTracked), std::end(kTracked),
                     [&](const char *table) { return connection.hasTable(QLatin1String(table)); }))
        return;
    // The temp tables are made before the file's own tables, so they exist even when the file
    // cannot be written. sync_successor is emptied on every call, so it holds at most the latest
    // path.
    connection.exec(QStringLiteral(
        // The account of the run under way on this connection; never in the file.
        "CREATE TEMP TABLE IF NOT EXISTS \"sync_run\" (\"account\" TEXT NOT NULL);"
        // The file of the build that adopts this one's; never in the file either.
        "CREATE TEMP TABLE IF NOT EXISTS \"sync_successor\" (\"path\" TEXT NOT NULL);"
        "DELETE FROM temp.\"sync_successor\";"));
    // An empty takenOverBy leaves the table empty, and dropHandedOver then finds no successor.
    if (!takenOverBy.isEmpty())
        SqlQuery(connection, QStringLiteral("INSERT INTO temp.\"sync_successor\" (\"path\") VALUES (?)"))
            .bindAll(takenOverBy)
            .execute();
    // Only a read-only failure is tolerated; every extended read-only code masks down to
    // SQLITE_READONLY. Any other error propagates. By then the transaction has rolled back, so the
    // file is as it was.
    try {
        ensureInFile(connection);
    } catch (const SqliteError &error) {
        if (error.primaryCode() != SQLITE_READONLY)
            throw;
        // Read as it is; made when the file is opened again once it may be written.
        qCWarning(lcSyncLedger) << "The synchronisation's tables wait for a file that may be written";
    }
}

void SyncLedger::ensureInFile(SqliteConnection &connection)
{
    // One transaction holds every table, column and trigger, so a failure leaves none of them
    // behind. Each step uses IF NOT EXISTS or a column check, so rerunning it on an up-to-date
    // file changes nothing.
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
            "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), \"account\" TEXT NOT NULL DEFAULT '', "
            "\"peeked\" INTEGER NOT NULL DEFAULT 0);"
            "CREATE TABLE IF NOT EXISTS \"sync_base\" (\"table_name\" TEXT NOT NULL, \"row_id\" INTEGER NOT NULL, "
            "\"base\" TEXT NOT NULL, PRIMARY KEY (\"table_name\", \"row_id\"));"
            "CREATE TABLE IF NOT EXISTS \"sync_sent\" (\"table_name\" TEXT NOT NULL, \"row_id\" INTEGER NOT NULL, "
            "\"sent\" TEXT NOT NULL, PRIMARY KEY (\"table_name\", \"row_id\"));"
            "CREATE TABLE IF NOT EXISTS \"sync_refused\" (\"table_name\" TEXT NOT NULL, \"row_id\" INTEGER NOT "
            "NULL, \"reason\" TEXT NOT NULL, PRIMARY KEY (\"table_name\", \"row_id\"));"
            "CREATE TABLE IF NOT EXISTS \"sync_absent\" (\"table_name\" TEXT NOT NULL, \"row_id\" INTEGER NOT "
            "NULL, \"since\" INTEGER NOT NULL, \"cloud_since\" INTEGER NULL, \"runs\" INTEGER NOT NULL DEFAULT "
            "1, \"hidden_at\" INTEGER NULL, PRIMARY KEY (\"table_name\", \"row_id\"));"));
        // A spell noted by a build that kept no date of the cloud's and no
        // count of runs: undated, and seen once.
        for (const char *column :
             {"\"cloud_since\" INTEGER NULL", "\"runs\" INTEGER NOT NULL DEFAULT 1", "\"hidden_at\" INTEGER NULL"}) {
            // The column name is the text between the first pair of double quotes. For example,
            // "\"runs\" INTEGER NOT NULL DEFAULT 1" gives runs. Only a column that is missing gets
            // added.
            const QString definition = QLatin1String(column);
            if (!connection.hasColumn(QStringLiteral("sync_absent"), definition.section(u'"', 1, 1)))
                connection.exec(QStringLiteral("ALTER TABLE \"sync_absent\" ADD COLUMN ") + definition);
        }
        // When the record stored in a row was read, and at which of its times.
        connection.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"sync_read\" (\"table_name\" TEXT NOT NULL, \"row_id\" INTEGER NOT NULL, "
            "\"server_time\" NOT NULL, \"read_at\" INTEGER NOT NULL, PRIMARY KEY (\"table_name\", \"row_id\"));"));
        // sync_read is purged on deletion for each pulled table that exists, a wider list than the
        // tracked tables. Names come only from the fixed list before being pasted into the SQL.
        for (const char *table : kPulled) {
            if (connection.hasTable(QLatin1String(table)))
                connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_read_delete\" AFTER DELETE ON "
                                               "\"%1\" BEGIN DELETE FROM \"sync_read\" WHERE \"table_name\" = '%1' "
                                               "AND \"row_id\" = OLD.\"id\"; END;")
                                    .arg(QLatin1String(table)));
        }
        // Notices from a file without peeked get 0, so they count as not yet handed out.
        if (!connection.hasColumn(QStringLiteral("sync_notice"), QStringLiteral("peeked")))
            connection.exec(
                QStringLiteral("ALTER TABLE \"sync_notice\" ADD COLUMN \"peeked\" INTEGER NOT NULL DEFAULT 0"));
        if (!connection.hasColumn(QStringLiteral("sync_notice"), QStringLiteral("account"))) {
            // Notices kept by a build that did not note their account go to the
            // owner of their row; one of no owner's row is told to nobody.
            connection.exec(
                QStringLiteral("ALTER TABLE \"sync_notice\" ADD COLUMN \"account\" TEXT NOT NULL DEFAULT ''"));
            // This backfill runs only in the call that adds the column, so it happens once per
            // file. A control board entry with several users takes the first related user SQLite
            // returns. Notices of other tables keep the empty account.
            if (connection.hasTable(QStringLiteral("memory")) &&
                connection.hasTable(QStringLiteral("control_board_entry_user_relation")))
                connection.exec(QStringLiteral(
                    "UPDATE \"sync_notice\" SET \"account\" = IFNULL((SELECT u.\"email\" FROM \"memory\" m INNER JOIN "
                    "\"user\" u ON u.\"id\" = m.\"user\" WHERE m.\"id\" = \"sync_notice\".\"row_id\"), '') WHERE "
                    "\"table_name\" = 'memory';"
                    "UPDATE \"sync_notice\" SET \"account\" = IFNULL((SELECT u.\"email\" FROM "
                    "\"control_board_entry_user_relation\" l INNER JOIN \"user\" u ON u.\"id\" = l.\"user\" WHERE "
                    "l.\"control_board_entry\" = \"sync_notice\".\"row_id\" LIMIT 1), '') WHERE \"table_name\" = "
                    "'control_board_entry';"));
        }
        // For each tracked table present, five triggers remove a deleted row's change, base, sent,
        // refusal and absence records. sync_notice gets no trigger, so notices about deleted rows
        // remain.
        for (const char *table : kTracked) {
            const QString name = QLatin1String(table);
            if (!connection.hasTable(name))
                continue;
            connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_change_delete\" AFTER DELETE ON "
                                           "\"%1\" BEGIN DELETE FROM \"sync_change\" WHERE \"table_name\" = '%1' AND "
                                           "\"row_id\" = OLD.\"id\"; END;")
                                .arg(name));
            connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_base_delete\" AFTER DELETE ON "
                                           "\"%1\" BEGIN DELETE FROM \"sync_base\" WHERE \"table_name\" = '%1' AND "
                                           "\"row_id\" = OLD.\"id\"; END;")
                                .arg(name));
            connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_sent_delete\" AFTER DELETE ON "
                                           "\"%1\" BEGIN DELETE FROM \"sync_sent\" WHERE \"table_name\" = '%1' AND "
                                           "\"row_id\" = OLD.\"id\"; END;")
                                .arg(name));
            connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_refused_delete\" AFTER DELETE ON "
                                           "\"%1\" BEGIN DELETE FROM \"sync_refused\" WHERE \"table_name\" = '%1' "
                                           "AND \"row_id\" = OLD.\"id\"; END;")
                                .arg(name));
            connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_absent_delete\" AFTER DELETE ON "
                                           "\"%1\" BEGIN DELETE FROM \"sync_absent\" WHERE \"table_name\" = '%1' "
                                           "AND \"row_id\" = OLD.\"id\"; END;")
                                .arg(name));
        }
    });
}

void SyncLedger::noteChanged(SqliteConnection &connection, const QString &table, qint64 id, const QStringList &fields)
{
    // Unions the new fields with those already pending, without duplicates. If allFields is among
    // them, the list collapses to allFields alone. Sorting makes the stored text independent of
    // edit order: pending "body,title" plus {"tag","title"} is stored as "body,tag,title".
    QStringList merged = changedFields(connection, table, id).value_or(QStringList());
    for (const QString &field : fields) {
        if (!merged.contains(field))
            merged.append(field);
    }
    if (merged.contains(allFields))
        merged = QStringList{allFields};
    merged.sort();
    // Edited again: a refusal of the change is news again.
    SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_refused\" WHERE \"table_name\" = ? AND \"row_id\" = ?"))
        .bindAll(table, id)
        .execute();
    // The upsert rewrites only fields, so a sent_create key already noted for the row survives the
    // edit.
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
    // nullopt means no pending change. An existing row whose fields are empty gives an empty list,
    // which callers can tell apart from nullopt.
    return query.row().text(0).split(u',', Qt::SkipEmptyParts);
}

void SyncLedger::forget(SqliteConnection &connection, const QString &table, const QList<qint64> &ids)
{
    // Clears the pending change, base, refusal and any absence spell, hidden or not, for each id.
    // sync_sent is left as it is.
    for (qint64 id : ids) {
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_change\" WHERE \"table_name\" = ? AND \"row_id\" = ?"))
            .bindAll(table, id)
            .execute();
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_base\" WHERE \"table_name\" = ? AND \"row_id\" = ?"))
            .bindAll(table, id)
            .execute();
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_refused\" WHERE \"table_name\" = ? AND \"row_id\" = ?"))
            .bindAll(table, id)
            .execute();
        // Nothing of it waits: nor does a row hidden on absence.
        forgetHidden(connection, table, id);
    }
}

// Records or extends a spell during which the row was missing from the cloud. On a repeat, since
// keeps the earliest time and cloud_since the earliest known cloud time, with NULL on one side
// yielding the other. runs counts sightings. For example, a stored 100, NULL, 1 followed by
// noteAbsent at 150 with cloud 90 becomes 100, 90, 2.
SyncLedger::Absence SyncLedger::noteAbsent(SqliteConnection &connection, const QString &table, qint64 id, qint64 at,
                                           std::optional<qint64> cloudAt)
{
    // An absent cloud time binds the empty variant, which bind turns into SQL NULL.
    const SqlValue cloud = cloudAt ? SqlValue(*cloudAt) : SqlValue();
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"sync_absent\" (\"table_name\", \"row_id\", \"since\", \"cloud_since\") "
                            "VALUES (?, ?, ?, ?) ON CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET \"since\" = "
                            "MIN(\"since\", excluded.\"since\"), \"cloud_since\" = MIN(IFNULL(\"cloud_since\", "
                            "excluded.\"cloud_since\"), IFNULL(excluded.\"cloud_since\", \"cloud_since\")), \"runs\" = "
                            "\"runs\" + 1"))
        .bindAll(table, id, at, cloud)
        .execute();
    SqlQuery spell(connection, QStringLiteral("SELECT \"since\", \"cloud_since\", \"runs\" FROM \"sync_absent\" WHERE "
                                              "\"table_name\" = ? AND \"row_id\" = ?"));
    spell.bindAll(table, id);
    // The row was just upserted. The fallback describes a first sighting built from the arguments.
    if (!spell.next())
        return {at, cloudAt, 1};
    const SqliteStatement &row = spell.row();
    return {row.integer(0), row.isNull(1) ? std::nullopt : std::optional(row.integer(1)), int(row.integer(2))};
}

void SyncLedger::forgetAbsent(SqliteConnection &connection, const QString &table, const QList<qint64> &ids)
{
    // Ends only spells that were not hidden. A hidden row keeps its entry until forgetHidden or
    // forget.
    for (qint64 id : ids)
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_absent\" WHERE \"table_name\" = ? AND \"row_id\" = ? "
                                            "AND \"hidden_at\" IS NULL"))
            .bindAll(table, id)
            .execute();
}

// Like forgetAbsent, but matches rows through a key column of the table itself. The keys travel as
// one JSON array parameter, so the list's length never changes the SQL text or the cached
// statement. table and keyColumn are pasted in as identifiers.
void SyncLedger::forgetAbsentByKey(SqliteConnection &connection, const QString &table, const QString &keyColumn,
                                   const QStringList &keys)
{
    // An empty list can match nothing, so no query runs.
    if (keys.isEmpty())
        return;
    // Most lists meet no spell at all: one look at the ledger then.
    SqlQuery any(connection, QStringLiteral("SELECT 1 FROM \"sync_absent\" WHERE \"table_name\" = ? AND "
                                            "\"hidden_at\" IS NULL LIMIT 1"));
    any.bindAll(table);
    // With no open spell for this table there is nothing to delete, and the join-heavy delete is
    // skipped.
    if (!any.next())
        return;
    SqlQuery(connection,
             QStringLiteral("DELETE FROM \"sync_absent\" WHERE \"table_name\" = ? AND \"hidden_at\" IS NULL AND "
                            "\"row_id\" IN (SELECT \"id\" FROM \"%1\" WHERE \"%2\" IN (SELECT \"value\" FROM "
                            "json_each(?)))")
                 .arg(table, keyColumn))
        .bindAll(table,
                 QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)))
        .execute();
}

void SyncLedger::noteHidden(SqliteConnection &connection, const QString &table, qint64 id, qint64 at)
{
    // An existing spell keeps its since and runs and only gains hidden_at. A new spell starts with
    // since and hidden_at both set to at, and runs at its default of 1.
    SqlQuery(
        connection,
        QStringLiteral("INSERT INTO \"sync_absent\" (\"table_name\", \"row_id\", \"since\", \"hidden_at\") "
                       "VALUES (?, ?, ?, ?) ON CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET \"hidden_at\" = "
                       "excluded.\"hidden_at\""))
        .bindAll(table, id, at, at)
        .execute();
}

// For a row seen again, ends an open spell that was not hidden. Returns whether a spell exists and
// is hidden, leaving such a spell in place; with no spell it returns false.
bool SyncLedger::takeSighting(SqliteConnection &connection, const QString &table, qint64 id)
{
    std::optional<bool> hidden;
    {
        SqlQuery spell(connection, QStringLiteral("SELECT \"hidden_at\" IS NOT NULL FROM \"sync_absent\" WHERE "
                                                  "\"table_name\" = ? AND \"row_id\" = ?"));
        spell.bindAll(table, id);
        if (spell.next())
            hidden = spell.row().integer(0) != 0;
    }
    // Holds only when a spell exists and is not hidden. An empty optional compares unequal to
    // false.
    if (hidden == false)
        forgetAbsent(connection, table, {id});
    return hidden.value_or(false);
}

void SyncLedger::forgetHidden(SqliteConnection &connection, const QString &table, qint64 id)
{
    SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_absent\" WHERE \"table_name\" = ? AND \"row_id\" = ?"))
        .bindAll(table, id)
        .execute();
}

bool SyncLedger::noteRefusal(SqliteConnection &connection, const QString &table, qint64 id, const QString &reason)
{
    // The status tells the refusal; the cloud's words may carry what changes
    // at every answer.
    const auto status = [](const QString &text) { return text.section(u':', 0, 0).trimmed(); };
    SqlQuery told(
        connection,
        QStringLiteral("SELECT \"reason\" FROM \"sync_refused\" WHERE \"table_name\" = ? AND \"row_id\" = ?"));
    told.bindAll(table, id);
    // Returns false and keeps the old wording when the status matches. For example, stored "403:
    // quota 5" and new "403: quota 6" both give 403. Otherwise the new reason is stored and true
    // is returned.
    if (told.next() && status(told.row().text(0)) == status(reason))
        return false;
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"sync_refused\" (\"table_name\", \"row_id\", \"reason\") VALUES (?, ?, ?) "
                            "ON CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET \"reason\" = excluded.\"reason\""))
        .bindAll(table, id, reason)
        .execute();
    return true;
}

void SyncLedger::noteBase(SqliteConnection &connection, const QString &table, qint64 id, const QJsonObject &values)
{
    // Adds only keys the stored base lacks, so the first value recorded for a field wins: {a:1}
    // merged with {a:2,b:3} becomes {a:1,b:3}.
    QJsonObject merged = base(connection, table, id);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!merged.contains(it.key()))
            merged.insert(it.key(), it.value());
    }
    setBase(connection, table, id, merged);
}

QJsonObject SyncLedger::base(SqliteConnection &connection, const QString &table, qint64 id)
{
    SqlQuery query(connection,
                   QStringLiteral("SELECT \"base\" FROM \"sync_base\" WHERE \"table_name\" = ? AND \"row_id\" = ?"));
    query.bindAll(table, id);
    if (!query.next())
        return {};
    // No row yields an empty object, and so does stored text that does not parse as a JSON object.
    return QJsonDocument::fromJson(query.row().text(0).toUtf8()).object();
}

void SyncLedger::setBase(SqliteConnection &connection, const QString &table, qint64 id, const QJsonObject &values)
{
    // Replaces the whole stored base with the object in compact JSON.
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"sync_base\" (\"table_name\", \"row_id\", \"base\") VALUES (?, ?, "
                            "?) ON CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET \"base\" = "
                            "excluded.\"base\""))
        .bindAll(table, id, QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)))
        .execute();
}

QJsonObject SyncLedger::sent(SqliteConnection &connection, const QString &table, qint64 id)
{
    SqlQuery query(connection,
                   QStringLiteral("SELECT \"sent\" FROM \"sync_sent\" WHERE \"table_name\" = ? AND \"row_id\" = ?"));
    query.bindAll(table, id);
    if (!query.next())
        return {};
    return QJsonDocument::fromJson(query.row().text(0).toUtf8()).object();
}

void SyncLedger::setSent(SqliteConnection &connection, const QString &table, qint64 id, const QJsonObject &values)
{
    // An empty object deletes the record rather than storing {}, so sent() reports empty the same
    // way it does for no row.
    if (values.isEmpty()) {
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_sent\" WHERE \"table_name\" = ? AND \"row_id\" = ?"))
            .bindAll(table, id)
            .execute();
        return;
    }
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"sync_sent\" (\"table_name\", \"row_id\", \"sent\") VALUES (?, ?, ?) ON "
                            "CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET \"sent\" = excluded.\"sent\""))
        .bindAll(table, id, QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)))
        .execute();
}

void SyncLedger::noteCreateSent(SqliteConnection &connection, const QString &table, qint64 id, const QString &key)
{
    // A new change row starts with allFields. An existing one keeps its fields and only gains the
    // key.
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
    // The IS NOT NULL filter lets a pending change without a sent create give nullopt, the same as
    // no change at all.
    return query.row().text(0);
}

void SyncLedger::setRunAccount(SqliteConnection &connection, const QString &account)
{
    // Clears and refills within a transaction, so sync_run holds a single account that addNotice
    // and keepSentCount read.
    connection.transaction([&] {
        connection.exec(QStringLiteral("DELETE FROM temp.\"sync_run\""));
        SqlQuery(connection, QStringLiteral("INSERT INTO temp.\"sync_run\" (\"account\") VALUES (?)"))
            .bindAll(account)
            .execute();
    });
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
    // The account is read from temp sync_run at insert time; when no run account is set, the
    // notice is stored under the empty account.
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"sync_notice\" (\"kind\", \"table_name\", \"row_id\", \"name\", \"reason\", "
                            "\"account\") VALUES (?, ?, ?, ?, ?, IFNULL((SELECT \"account\" FROM temp.\"sync_run\" "
                            "LIMIT 1), ''))"))
        .bindAll(kindText(notice.kind), notice.table, notice.rowId, notice.name, notice.reason)
        .execute();
}

void SyncLedger::keepSentCount(SqliteConnection &connection, int count)
{
    // Stores a count as a sent notice with no table or row. peeked starts at 1, so peekNewNotices
    // never returns it but takeNotices does.
    SqlQuery(connection,
             QStringLiteral("INSERT INTO \"sync_notice\" (\"kind\", \"table_name\", \"row_id\", \"name\", \"reason\", "
                            "\"account\", \"peeked\") VALUES (?, '', 0, '', ?, IFNULL((SELECT \"account\" FROM "
                            "temp.\"sync_run\" LIMIT 1), ''), 1)"))
        .bindAll(kindText(NoticeKind::sent), QString::number(count))
        .execute();
}

int SyncLedger::dropNotices(SqliteConnection &connection, NoticeKind kind, const QString &table, qint64 rowId)
{
    // Only unpeeked notices are dropped. The result is the connection's change count read right
    // after this delete.
    SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_notice\" WHERE \"kind\" = ? AND \"table_name\" = ? AND "
                                        "\"row_id\" = ? AND \"peeked\" = 0"))
        .bindAll(kindText(kind), table, rowId)
        .execute();
    return connection.changes();
}

void SyncLedger::noteTakeOver(SqliteConnection &connection)
{
    // A file without sync_notice has nothing to hand over.
    if (!connection.hasTable(QStringLiteral("sync_notice")))
        return;
    connection.transaction([&] {
        // Appends the highest notice id at this point, or 0 when there are none. handedOverUpTo
        // takes the maximum of these rows.
        connection.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"sync_takeover\" (\"notice_boundary\" INTEGER NOT NULL);"
            "INSERT INTO \"sync_takeover\" (\"notice_boundary\") SELECT IFNULL(MAX(\"id\"), 0) FROM \"sync_notice\";"));
    });
}

namespace {

// The account's notices, oldest first; only those no timed run was handed yet
// when `onlyNew`.
QList<SyncLedger::Notice> readNotices(SqliteConnection &connection, const QString &account, bool onlyNew)
{
    // onlyNew adds the peeked filter. The two query texts differ, so each is cached as its own
    // statement.
    QList<SyncLedger::Notice> notices;
    SqlQuery query(connection,
                   QStringLiteral("SELECT \"id\", \"kind\", \"table_name\", \"row_id\", \"name\", \"reason\" FROM "
                                  "\"sync_notice\" WHERE \"account\" = ?") +
                       (onlyNew ? QStringLiteral(" AND \"peeked\" = 0") : QString()) +
                       QStringLiteral(" ORDER BY \"id\""));
    query.bindAll(account);
    while (query.next()) {
        const SqliteStatement &row = query.row();
        notices.append(SyncLedger::Notice{row.integer(0), kindOf(row.text(1)), row.text(2), row.integer(3), row.text(4),
                                          row.text(5)});
    }
    return notices;
}

} // namespace

QList<SyncLedger::Notice> SyncLedger::peekNewNotices(SqliteConnection &connection, const QString &account)
{
    // In one transaction this drops handed-over notices, reads the account's unpeeked notices,
    // then marks all of the account's notices peeked. A second call therefore returns none until
    // new ones arrive, while takeNotices still sees them.
    return connection.transaction([&] {
        dropHandedOver(connection);
        const QList<Notice> notices = readNotices(connection, account, true);
        SqlQuery(connection, QStringLiteral("UPDATE \"sync_notice\" SET \"peeked\" = 1 WHERE \"account\" = ?"))
            .bindAll(account)
            .execute();
        return notices;
    });
}

QList<SyncLedger::Notice> SyncLedger::takeNotices(SqliteConnection &connection, const QString &account)
{
    // Returns peeked notices too, then deletes all of the account's notices. Reading and deleting
    // share one transaction, so a failure in either leaves them stored.
    return connection.transaction([&] {
        dropHandedOver(connection);
        const QList<Notice> notices = readNotices(connection, account, false);
        SqlQuery(connection, QStringLiteral("DELETE FROM \"sync_notice\" WHERE \"account\" = ?"))
            .bindAll(account)
            .execute();
        return notices;
    });
}

} // namespace kelvora
