/*
 * Base class for table DAOs that holds the database, the table name and a sync key, plus the
 * bookkeeping a cloud sync needs for each table. Sync times live in sync_status rows named from
 * the key, per account and per walk, with one extra row for the cloud clock. Proofs that a row was
 * read after a server write live in sync_read, and each row's local edits, base values and sent
 * values live in the SyncLedger. A local edit is noted with noteLocalEdit before it is written,
 * because that call reads the old values; an upload is marked with noteSending and recorded after
 * its answer with noteFieldsSent. A pull goes through mergeColumns, which weighs the cloud's
 * columns against the local changes and adds conflict, replaced or deletion notices before
 * writing. Free helpers build shared SQL pieces and convert times.
 */
#include "core/database/daos/dao_base.h"

#include <cmath>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/app_database.h"
#include "core/database/sync_ledger.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_schema.h"

namespace kelvora {

// An empty sync key turns init into a no-op, so such a DAO gets no sync_status row of its own.
DaoBase::DaoBase(AppDatabase &db, const char *table, QString syncKey)
    : m_db(db), m_table(table), m_syncKey(std::move(syncKey))
{
}

void DaoBase::init()
{
    if (m_syncKey.isEmpty())
        return;
    // The key is captured by value because the job may run after init returns. Nothing waits for
    // it, and INSERT OR IGNORE leaves an existing row and its times untouched, so repeated calls
    // do no harm.
    m_db.runDetachedJob([key = m_syncKey](SqliteConnection &c) {
        SqlQuery(c, QStringLiteral("INSERT OR IGNORE INTO \"sync_status\" (\"entity\") VALUES (?)"))
            .bindAll(key)
            .execute();
    });
}

SqliteConnection &DaoBase::connection() const
{
    return m_db.connection();
}

std::optional<QDateTime> DaoBase::getLastSyncDate() const
{
    // Reads the table itself, not sync_status, and takes the newest local update time in whole
    // seconds. SQLite sorts NULL lowest, so DESC puts NULLs last and a NULL comes back only when
    // every row has one.
    SqlQuery query(connection(), QStringLiteral("SELECT \"updated_at_local\" FROM \"%1\" ORDER BY \"updated_at_local\" "
                                                "DESC LIMIT 1")
                                     .arg(QLatin1String(m_table)));
    // An empty table, or a column that is NULL in every row, gives no date.
    if (!query.next() || query.row().isNull(0))
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(query.row().integer(0), Qt::UTC);
}

void DaoBase::updateServerSyncDate(const QDateTime &time) const
{
    // Writes the kind's own row in whole seconds via toSeconds. Before init's job has made that
    // row, the UPDATE changes nothing.
    SqlQuery(connection(), QStringLiteral("UPDATE \"sync_status\" SET \"last_sync_server\" = ? WHERE \"entity\" = ?"))
        .bindAll(toSeconds(time), m_syncKey)
        .execute();
}

namespace {
// For example, key control-board-models with account a1 gives control-board-models/a1, while an
// empty account gives the kind's own row.
QString watermarkKey(const QString &syncKey, const QString &account)
{
    return account.isEmpty() ? syncKey : syncKey + u'/' + account;
}

// Same name with a walk: prefix, for example walk:control-board-models/a1, so the walk time gets a
// sync_status row separate from the watermark.
QString walkKey(const QString &syncKey, const QString &account)
{
    return QStringLiteral("walk:") + watermarkKey(syncKey, account);
}

// The time a sync_status row keeps under this name, in microseconds.
std::optional<qint64> statusMicros(SqliteConnection &connection, const QString &key)
{
    // Watermarks, walk times and the cloud clock all reuse the last_sync_local column, in
    // microseconds. A missing row and a NULL value both give nullopt.
    SqlQuery query(connection, QStringLiteral("SELECT \"last_sync_local\" FROM \"sync_status\" WHERE \"entity\" = ?"));
    query.bindAll(key);
    if (!query.next() || query.row().isNull(0))
        return std::nullopt;
    return query.row().integer(0);
}
} // namespace

std::optional<qint64> DaoBase::pullWatermark(const QString &account) const
{
    return statusMicros(connection(), watermarkKey(m_syncKey, account));
}

std::optional<qint64> DaoBase::lastWalk(const QString &account) const
{
    return statusMicros(connection(), walkKey(m_syncKey, account));
}

void DaoBase::finishPull(std::optional<qint64> serverMicros, const QDateTime &now, const QString &account,
                         std::optional<qint64> walkedAt) const
{
    // Insert-or-ignore followed by an update, so a row made earlier keeps its other columns while
    // this one is set.
    const auto keep = [this](const QString &key, const SqlValue &value) {
        SqlQuery(connection(), QStringLiteral("INSERT OR IGNORE INTO \"sync_status\" (\"entity\") VALUES (?)"))
            .bindAll(key)
            .execute();
        SqlQuery(connection(),
                 QStringLiteral("UPDATE \"sync_status\" SET \"last_sync_local\" = ? WHERE \"entity\" = ?"))
            .bindAll(value, key)
            .execute();
    };
    // The account's watermark, the walk time and the server sync date are written in one
    // transaction.
    connection().transaction([&] {
        // The kind's own row is made by init, which nobody waits for; an
        // account's row is made here.
        keep(watermarkKey(m_syncKey, account), serverMicros ? SqlValue(*serverMicros) : SqlValue());
        // Without a walk time, the stored walk time stays as it was. A missing serverMicros, by
        // contrast, writes NULL and clears the watermark.
        if (walkedAt)
            keep(walkKey(m_syncKey, account), SqlValue(*walkedAt));
        // This stamps the kind's own row whatever the account.
        updateServerSyncDate(now);
    });
}

QSet<QString> DaoBase::heldUnchanged(const char *keyColumn, const QList<std::pair<QString, ServerTime>> &listed) const
{
    // Past the second its time names, so that no later change can share it.
    constexpr qint64 kReadPastTime = 2 * 1000 * 1000;
    // A listed key counts as unchanged only when its live row holds exactly the listed server time
    // and a sync_read record of that same time shows a read at least two seconds later. For
    // example, a held time of 10,000,000 µs needs a read_at of at least 12,000,000.
    const QString table = QLatin1String(m_table);
    const QString column = QLatin1String(keyColumn);
    // The key column is spliced into the SQL, so it must name a column of the current schema.
    if (!currentTable(table).column(column))
        throw std::invalid_argument("No such key column");
    QStringList keys;
    keys.reserve(listed.size());
    for (const auto &[key, time] : listed)
        keys.append(key);
    // One bound list, whatever the page's size.
    SqlQuery query(connection(),
                   QStringLiteral("SELECT t.\"%1\", t.\"updated_at_server\", r.\"read_at\" FROM \"%2\" t INNER JOIN "
                                  "\"sync_read\" r ON r.\"table_name\" = '%2' AND r.\"row_id\" = t.\"id\" AND "
                                  "r.\"server_time\" = t.\"updated_at_server\" WHERE t.\"%1\" IN (SELECT \"value\" "
                                  "FROM json_each(?)) AND t.\"is_deleted\" = 0")
                       .arg(column, table));
    // Keys are bound as one compact JSON array that json_each reads, so the statement keeps a
    // single parameter for any page size.
    query.bindAll(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
    QHash<QString, ServerTime> proven;
    // A server time set without a fresh read drops the row from these results, since the record's
    // server_time then differs from updated_at_server and the join fails.
    while (query.next()) {
        const ServerTime held = serverTimeOf(query.row().value(1));
        if (query.row().integer(2) >= held.micros + kReadPastTime)
            proven.insert(query.row().text(0), held);
    }
    QSet<QString> unchanged;
    for (const auto &[key, time] : listed) {
        const auto at = proven.constFind(key);
        // Duplicate listed keys collapse into one entry of the set.
        if (at != proven.cend() && *at == time)
            unchanged.insert(key);
    }
    return unchanged;
}

void DaoBase::noteRead(const char *keyColumn, const QString &key, qint64 readAt) const
{
    const QString table = QLatin1String(m_table);
    const QString column = QLatin1String(keyColumn);
    if (!currentTable(table).column(column))
        throw std::invalid_argument("No such key column");
    // Upserts one record per matching row, keyed by table and row id, and snapshots the row's
    // current server time together with readAt. Rows without a server time are skipped. The first
    // placeholder is readAt and the second is the key.
    SqlQuery(connection(),
             QStringLiteral("INSERT INTO \"sync_read\" (\"table_name\", \"row_id\", \"server_time\", \"read_at\") "
                            "SELECT '%2', \"id\", \"updated_at_server\", ? FROM \"%2\" WHERE \"%1\" = ? AND "
                            "\"updated_at_server\" IS NOT NULL ON CONFLICT (\"table_name\", \"row_id\") DO UPDATE SET "
                            "\"server_time\" = excluded.\"server_time\", \"read_at\" = excluded.\"read_at\"")
                 .arg(column, table))
        .bindAll(readAt, key)
        .execute();
}

void DaoBase::setServerTime(qint64 id, ServerTime time) const
{
    // The sync_read record keeps the old time, so heldUnchanged stops counting the row until
    // noteRead runs again.
    SqlQuery(connection(),
             QStringLiteral("UPDATE \"%1\" SET \"updated_at_server\" = ? WHERE \"id\" = ?").arg(QLatin1String(m_table)))
        .bindAll(serverTimeValue(time), id)
        .execute();
}

void DaoBase::noteListed(const char *keyColumn, const QStringList &keys) const
{
    const QString table = QLatin1String(m_table);
    // Checks the column before handing the table, the column and the listed keys to the ledger.
    if (!currentTable(table).column(QLatin1String(keyColumn)))
        throw std::invalid_argument("No such key column");
    SyncLedger::forgetAbsentByKey(connection(), table, QLatin1String(keyColumn), keys);
}

namespace {
// A sync_status name tied to no table; its microseconds live in last_sync_local like the others.
const QString kCloudClockKey = QStringLiteral("cloud-clock");
} // namespace

std::optional<qint64> cloudClockLead(SqliteConnection &connection)
{
    return statusMicros(connection, kCloudClockKey);
}

void noteCloudClockLead(SqliteConnection &connection, qint64 micros)
{
    // Seeded and set in one transaction, the same two steps as finishPull's helper.
    connection.transaction([&] {
        SqlQuery(connection, QStringLiteral("INSERT OR IGNORE INTO \"sync_status\" (\"entity\") VALUES (?)"))
            .bindAll(kCloudClockKey)
            .execute();
        SqlQuery(connection, QStringLiteral("UPDATE \"sync_status\" SET \"last_sync_local\" = ? WHERE \"entity\" = ?"))
            .bindAll(micros, kCloudClockKey)
            .execute();
    });
}

QStringList DaoBase::localFields(qint64 id) const
{
    const QString table = QLatin1String(m_table);
    // The ledger's list of changed fields, or nullopt when it has no entry for the row.
    const std::optional<QStringList> known = SyncLedger::changedFields(connection(), table, id);
    // A remote the ledger does not know travels inside its memories: the mark
    // of one that waits from before the ledger counts, as the remote's own
    // was not always cleared. A memory the ledger knows notes its remotes'
    // changes itself.
    const QString sql =
        table == u"remote" && !known
            ? QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"memory_remote_relation\" l INNER JOIN \"memory\" m ON "
                             "m.\"id\" = l.\"memory\" WHERE l.\"remote\" = ? AND m.\"to_export\" = 1 AND NOT "
                             "EXISTS (SELECT 1 FROM \"sync_change\" c WHERE c.\"table_name\" = 'memory' AND "
                             "c.\"row_id\" = m.\"id\"))")
            : QStringLiteral("SELECT \"to_export\" FROM \"%1\" WHERE \"id\" = ?").arg(table);
    // Either query gives 0 or 1 in its first column.
    SqlQuery query(connection(), sql);
    query.bindAll(id);
    // A missing row, or one not waiting for export, has no local fields. A waiting row the ledger
    // does not know counts as changed in every field.
    if (!query.next() || query.row().integer(0) == 0)
        return {};
    return known.value_or(QStringList{SyncLedger::allFields});
}

namespace {
QJsonValue jsonOf(const SqlValue &value)
{
    // Integers become JSON doubles, so magnitudes beyond 2^53 lose precision. Any other
    // alternative becomes JSON null.
    if (const qint64 *number = std::get_if<qint64>(&value))
        return double(*number);
    if (const double *number = std::get_if<double>(&value))
        return *number;
    if (const QString *text = std::get_if<QString>(&value))
        return *text;
    return QJsonValue::Null;
}

QString shownValue(const QJsonValue &value)
{
    // Text is returned as is, null as an empty string, and numbers through QVariant's string form.
    return value.isString() ? value.toString() : value.isNull() ? QString() : value.toVariant().toString();
}

// Kept in the row's base beside its fields while its changes wait: every
// value sent from here since the row last met the cloud (field to a list,
// the newest last), and those of the upload under way.
const QString kSentValues = QStringLiteral("~sent");
const QString kSending = QStringLiteral("~sending");
// What the ledger keeps of an answered upload's fields.
const QString kSentFields = QStringLiteral("fields");
const QString kSentFieldsAt = QStringLiteral("fieldsAt");

// True when the value appears in the field's list of values sent from here.
bool wasSent(const QJsonObject &base, const QString &field, const QJsonValue &value)
{
    return base.value(kSentValues).toObject().value(field).toArray().contains(value);
}

// A server time as the store writes it (whole or fractional seconds), in microseconds.
std::optional<qint64> microsOf(const SqlValue &value)
{
    // For example, 12 gives 12,000,000 and 1.5 gives 1,500,000. Any other value, NULL included,
    // gives nullopt.
    if (const qint64 *seconds = std::get_if<qint64>(&value))
        return *seconds * 1000000;
    if (const double *seconds = std::get_if<double>(&value))
        return std::llround(*seconds * 1e6);
    return std::nullopt;
}
} // namespace

QJsonValue DaoBase::storedValue(qint64 id, const QString &field) const
{
    // The field names come from the stores' own lists, checked against the table.
    if (!currentTable(QLatin1String(m_table)).column(field))
        return QJsonValue::Undefined;
    // The column check also limits the spliced field name to schema columns. Unknown columns and
    // missing rows give Undefined, which callers treat as nothing to read.
    SqlQuery query(connection(),
                   QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"id\" = ?").arg(field, QLatin1String(m_table)));
    query.bindAll(id);
    if (!query.next())
        return QJsonValue::Undefined;
    return jsonOf(query.row().value(0));
}

void DaoBase::noteLocalEdit(qint64 id, const QStringList &fields) const
{
    // A row that waited before the ledger knew it keeps all its fields local.
    const QString table = QLatin1String(m_table);
    // Worked out before noteChanged, which would make the ledger know the row. The values below
    // are read as stored now, so this call must come before the new values are written.
    const bool waitedUnknown =
        !SyncLedger::changedFields(connection(), table, id).has_value() && !localFields(id).isEmpty();
    // What the fields held before this machine first changed them: a pull
    // that brings other values tells of a change on another device too.
    QJsonObject base;
    for (const QString &field : fields) {
        const QJsonValue before = storedValue(id, field);
        // Unknown fields and missing rows add nothing to the base.
        if (!before.isUndefined())
            base.insert(field, before);
    }
    if (!base.isEmpty())
        SyncLedger::noteBase(connection(), table, id, base);
    SyncLedger::noteChanged(connection(), table, id, waitedUnknown ? QStringList{SyncLedger::allFields} : fields);
}

QStringList DaoBase::changing(std::initializer_list<std::pair<const char *, bool>> fields)
{
    // For example, a name flagged true and an address flagged false give just name.
    QStringList names;
    for (const auto &[name, changes] : fields) {
        if (changes)
            names << QLatin1String(name);
    }
    return names;
}

void DaoBase::noteCreatedHere(qint64 id) const
{
    // A row made here has every field local, so while it waits for export a pull writes none of
    // the cloud's columns over it.
    SyncLedger::noteChanged(connection(), QLatin1String(m_table), id, {SyncLedger::allFields});
}

void DaoBase::forgetLocalEdits(const QList<qint64> &ids) const
{
    SyncLedger::forget(connection(), QLatin1String(m_table), ids);
}

void DaoBase::noteConflicts(const QStringList &local, const ColumnMap &server, qint64 id) const
{
    const QString table = QLatin1String(m_table);
    // Each server column is checked only when it is changed here and the ledger holds its base
    // value.
    QJsonObject base = SyncLedger::base(connection(), table, id);
    bool moved = false;
    for (const ColumnEntry &entry : server) {
        const QString field = QLatin1String(entry.name);
        if (!local.contains(field) || !base.contains(field))
            continue;
        const QJsonValue theirs = jsonOf(entry.value);
        // Equal to the base means the cloud has not moved since this machine's edit.
        if (theirs == base.value(field))
            continue;
        // Told once: the next pull compares with what the cloud holds now.
        base.insert(field, theirs);
        moved = true;
        // A notice needs the local value to differ from the cloud's, and the cloud's value must
        // not be one this machine sent.
        const QJsonValue yours = storedValue(id, field);
        // Sent from here, its answer lost: this machine's own, not another device's.
        if (yours == theirs || wasSent(base, field, theirs))
            continue;
        // The notice is named by the row's name column; a table without one gives an empty name.
        const QJsonValue name = storedValue(id, QStringLiteral("name"));
        const QJsonObject reason{{QStringLiteral("field"), field},
                                 {QStringLiteral("yours"), shownValue(yours)},
                                 {QStringLiteral("theirs"), shownValue(theirs)}};
        SyncLedger::addNotice(connection(), {0, SyncLedger::NoticeKind::conflict, table, id, name.toString(),
                                             QString::fromUtf8(QJsonDocument(reason).toJson(QJsonDocument::Compact))});
    }
    // Written back only when a base value moved.
    if (moved)
        SyncLedger::setBase(connection(), table, id, base);
}

QList<DaoBase::FieldChange> DaoBase::changedValues(const ColumnMap &server,
                                                   const std::function<QJsonValue(const QString &)> &seen) const
{
    // Ids, times and marks are the cloud's bookkeeping; the memory type is a
    // row of this machine's.
    static const QStringList bookkeeping{QStringLiteral("server_id"),         QStringLiteral("server_document_id"),
                                         QStringLiteral("created_at_server"), QStringLiteral("updated_at_server"),
                                         QStringLiteral("created_at_local"),  QStringLiteral("updated_at_local"),
                                         QStringLiteral("is_deleted"),        QStringLiteral("to_export"),
                                         QStringLiteral("memory_type"),       QStringLiteral("user")};
    QList<FieldChange> changes;
    for (const ColumnEntry &entry : server) {
        const QString field = QLatin1String(entry.name);
        // The listed bookkeeping columns are never reported, even when they differ.
        if (bookkeeping.contains(field))
            continue;
        const QJsonValue was = seen(field);
        const QJsonValue theirs = jsonOf(entry.value);
        // Undefined from seen means there is no known value, so the field is left out. Each entry
        // holds the field, the cloud's value and the seen value.
        if (!was.isUndefined() && was != theirs)
            changes.append({field, theirs, was});
    }
    return changes;
}

void DaoBase::noteDeletionOverChange(bool deletedHere, qint64 id, const QList<FieldChange> &changes) const
{
    // An empty list adds no notice.
    if (changes.isEmpty())
        return;
    QJsonArray values;
    // A deletion here lists the cloud's values, which it dropped. A deletion there lists the
    // values seen here.
    for (const FieldChange &change : changes)
        values.append(QJsonObject{{QStringLiteral("field"), change.field},
                                  {QStringLiteral("value"), shownValue(deletedHere ? change.theirs : change.seen)}});
    const QString reason = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("changes"), values}}).toJson(QJsonDocument::Compact));
    // The row's name is read now, so callers call this before changing the row.
    SyncLedger::addNotice(
        connection(),
        {0, deletedHere ? SyncLedger::NoticeKind::deletedOverChange : SyncLedger::NoticeKind::changeDropped,
         QLatin1String(m_table), id, storedValue(id, QStringLiteral("name")).toString(), reason});
}

void DaoBase::noteSending(qint64 id, const QJsonObject &extra) const
{
    const QString table = QLatin1String(m_table);
    QJsonObject sending;
    // Every local field is sent, and a value in extra takes the place of the stored one.
    for (const QString &field : localFields(id)) {
        const QJsonValue value = extra.contains(field) ? extra.value(field) : storedValue(id, field);
        if (!value.isUndefined())
            sending.insert(field, value);
    }
    QJsonObject base = SyncLedger::base(connection(), table, id);
    // Returns only when nothing is sent and no earlier upload is marked. An empty send still
    // replaces a leftover marker.
    if (sending.isEmpty() && !base.contains(kSending))
        return;
    QJsonObject history = base.value(kSentValues).toObject();
    for (auto it = sending.begin(); it != sending.end(); ++it) {
        QJsonArray values = history.value(it.key()).toArray();
        // Earlier equal entries are removed before the append, so each value appears once with the
        // newest last. For example, a history of a, b followed by sending a becomes b, a.
        for (qsizetype i = values.size() - 1; i >= 0; --i) {
            if (values.at(i) == it.value())
                values.removeAt(i);
        }
        values.append(it.value());
        history.insert(it.key(), values);
    }
    base.insert(kSentValues, history);
    base.insert(kSending, sending);
    SyncLedger::setBase(connection(), table, id, base);
}

void DaoBase::noteFieldsSent(qint64 id, qint64 writtenAt) const
{
    const QString table = QLatin1String(m_table);
    // Reads the upload marked by noteSending; the marker is not cleared here.
    const QJsonObject sending = SyncLedger::base(connection(), table, id).value(kSending).toObject();
    QJsonObject kept = SyncLedger::sent(connection(), table, id);
    QJsonObject fields = kept.value(kSentFields).toObject();
    // The columns only: a memory keeps what it sent of its remotes itself.
    const TableDef &columns = currentTable(table);
    // Later writes replace earlier values field by field.
    for (auto it = sending.begin(); it != sending.end(); ++it) {
        if (columns.column(it.key()))
            fields.insert(it.key(), it.value());
    }
    // With no column sent and none kept, nothing is recorded.
    if (fields.isEmpty())
        return;
    kept.insert(kSentFields, fields);
    // The record this write made is this machine's own, also for what an
    // earlier write sent.
    kept.insert(kSentFieldsAt, QString::number(writtenAt));
    // writtenAt is stored as a decimal string, which noteReplaced compares with the server's
    // update time in microseconds.
    SyncLedger::setSent(connection(), table, id, kept);
}

QList<std::pair<QString, QString>> DaoBase::cloudValues(qint64 id) const
{
    const QString table = QLatin1String(m_table);
    const QStringList local = localFields(id);
    const QJsonObject base = SyncLedger::base(connection(), table, id);
    QList<std::pair<QString, QString>> values;
    // Lists, in the table's column order, each local field whose base value differs from the
    // stored one, as the column name and the shown base value.
    for (const ColumnDef &column : currentTable(table).columns) {
        if (!local.contains(column.name) || !base.contains(column.name))
            continue;
        const QJsonValue theirs = base.value(column.name);
        if (theirs != storedValue(id, column.name))
            values.append({column.name, shownValue(theirs)});
    }
    return values;
}

void DaoBase::noteReplaced(const QStringList &local, const ColumnMap &server, qint64 id, bool deletionTells) const
{
    const QString table = QLatin1String(m_table);
    QJsonObject kept = SyncLedger::sent(connection(), table, id);
    const QJsonObject fields = kept.value(kSentFields).toObject();
    // Nothing is recorded from an answered upload, so there is nothing to tell.
    if (fields.isEmpty())
        return;
    // For example, with fieldsAt at 5,000,000, a server time of 5.0 s returns early as this
    // machine's write. A server time of 6.2 s gives 6,200,000, which is later, so the record is
    // settled. A missing fieldsAt reads as 0, and a missing server time also returns early and
    // keeps the record.
    std::optional<qint64> writtenAt;
    QJsonValue name = QJsonValue::Undefined;
    // The server's own update time and name are picked out of the pulled columns.
    for (const ColumnEntry &entry : server) {
        if (qstrcmp(entry.name, "updated_at_server") == 0)
            writtenAt = microsOf(entry.value);
        else if (qstrcmp(entry.name, "name") == 0)
            name = jsonOf(entry.value);
    }
    // This machine's own write, or one before it.
    if (!writtenAt || *writtenAt <= kept.value(kSentFieldsAt).toString().toLongLong())
        return;
    // A deletion tells what it dropped itself.
    if (!deletionTells && !local.contains(SyncLedger::allFields)) {
        // The pulled name is used when present; otherwise the stored one.
        if (name.isUndefined())
            name = storedValue(id, QStringLiteral("name"));
        for (const ColumnEntry &entry : server) {
            const QString field = QLatin1String(entry.name);
            // Changed here again: the pull settles it as a conflict.
            if (!fields.contains(field) || local.contains(field))
                continue;
            const QJsonValue yours = fields.value(field);
            const QJsonValue theirs = jsonOf(entry.value);
            // No notice where the cloud holds what was sent.
            if (yours == theirs)
                continue;
            const QJsonObject reason{{QStringLiteral("field"), field},
                                     {QStringLiteral("yours"), shownValue(yours)},
                                     {QStringLiteral("theirs"), shownValue(theirs)}};
            SyncLedger::addNotice(connection(),
                                  {0, SyncLedger::NoticeKind::replaced, table, id, shownValue(name),
                                   QString::fromUtf8(QJsonDocument(reason).toJson(QJsonDocument::Compact))});
        }
    }
    // The first later write of another device settles it: any change after
    // it is made over what that device saw.
    kept.remove(kSentFields);
    kept.remove(kSentFieldsAt);
    SyncLedger::setSent(connection(), table, id, kept);
}

// No owner filter by default, in which case hiddenOnAbsence ignores ownerId.
QString DaoBase::ownerCondition(const QString &) const
{
    return {};
}

std::optional<std::pair<QString, QString>> DaoBase::shownChange(qint64 id, const QString &field) const
{
    const QJsonValue value = storedValue(id, field);
    // Fields that cannot be read give no entry.
    if (value.isUndefined())
        return std::nullopt;
    return std::pair(field, shownValue(value));
}

QJsonObject DaoBase::keptChanges(qint64 id, const QStringList &local) const
{
    // Builds an object whose changes array holds one field and shown value per readable local
    // field.
    QJsonArray changes;
    for (const QString &field : local) {
        if (const std::optional<std::pair<QString, QString>> change = shownChange(id, field))
            changes.append(
                QJsonObject{{QStringLiteral("field"), change->first}, {QStringLiteral("value"), change->second}});
    }
    return QJsonObject{{QStringLiteral("changes"), changes}};
}

void DaoBase::hideOnAbsence(qint64 id, qint64 at) const
{
    const QString table = QLatin1String(m_table);
    const QStringList local = localFields(id);
    // A local deletion that meets the cloud's absence is taken as the deletion, with a
    // deletedElsewhere notice, and the ledger's edits are forgotten.
    if (local.contains(QStringLiteral("is_deleted")) && storedValue(id, QStringLiteral("is_deleted")).toInt() == 1) {
        takeDeletion(id, {});
        return;
    }
    // Named before the row changes.
    QJsonObject reason = keptChanges(id, local);
    // Unlike takeDeletion, this path keeps the edits in the ledger, so showAgain can send them
    // again.
    reason.insert(QStringLiteral("kept"), true);
    SyncLedger::addNotice(connection(), {0, SyncLedger::NoticeKind::changeDropped, table, id,
                                         storedValue(id, QStringLiteral("name")).toString(),
                                         QString::fromUtf8(QJsonDocument(reason).toJson(QJsonDocument::Compact))});
    // Not sent while hidden: an update of a record the cloud does not hold
    // would only be answered 404 again.
    SqlQuery(connection(),
             QStringLiteral("UPDATE \"%1\" SET \"is_deleted\" = 1, \"to_export\" = 0 WHERE \"id\" = ?").arg(table))
        .bindAll(id)
        .execute();
    SyncLedger::noteHidden(connection(), table, id, at);
}

QList<std::pair<qint64, QString>> DaoBase::hiddenOnAbsence(qint64 hiddenFrom, qint64 ownerId) const
{
    const QString table = QLatin1String(m_table);
    // The subclass's condition uses alias t and, when not empty, is ANDed in. Its parameter is
    // bound third, after the table name and hiddenFrom.
    const QString owner = ownerCondition(QStringLiteral("t"));
    SqlQuery query(
        connection(),
        QStringLiteral("SELECT t.\"id\", t.\"server_document_id\" FROM \"sync_absent\" a INNER JOIN \"%1\" t "
                       "ON t.\"id\" = a.\"row_id\" WHERE a.\"table_name\" = ? AND a.\"hidden_at\" >= ? AND "
                       "t.\"server_document_id\" IS NOT NULL%2 ORDER BY a.\"hidden_at\", t.\"id\"")
            .arg(table, owner.isEmpty() ? QString() : QStringLiteral(" AND ") + owner));
    query.bindAll(table, hiddenFrom);
    if (!owner.isEmpty())
        query.bind(3, ownerId);
    // Rows hidden at or after hiddenFrom that have a cloud document id, oldest hidden first and
    // then by id, each given as its id and document id.
    QList<std::pair<qint64, QString>> rows;
    while (query.next())
        rows.append({query.row().integer(0), query.row().text(1)});
    return rows;
}

void DaoBase::showAgain(qint64 id, bool deletedThere) const
{
    const QString table = QLatin1String(m_table);
    // to_export goes back to 1 so the kept local changes are sent again.
    SqlQuery(connection(),
             QStringLiteral("UPDATE \"%1\" SET \"is_deleted\" = 0, \"to_export\" = 1 WHERE \"id\" = ?").arg(table))
        .bindAll(id)
        .execute();
    // Returns without a notice when it removed a changeDropped notice of the row, or when the
    // cloud deleted the row. Otherwise it adds a sent notice, with back set, that lists the local
    // changes.
    SyncLedger::forgetHidden(connection(), table, id);
    // Hidden and back before anyone was told: there is nothing to tell. A
    // deletion on the cloud tells what it dropped itself.
    if (SyncLedger::dropNotices(connection(), SyncLedger::NoticeKind::changeDropped, table, id) > 0 || deletedThere)
        return;
    QJsonObject reason = keptChanges(id, localFields(id));
    reason.insert(QStringLiteral("back"), true);
    SyncLedger::addNotice(connection(), {0, SyncLedger::NoticeKind::sent, table, id,
                                         storedValue(id, QStringLiteral("name")).toString(),
                                         QString::fromUtf8(QJsonDocument(reason).toJson(QJsonDocument::Compact))});
}

void DaoBase::takeDeletion(qint64 id, const QList<FieldChange> &dropped) const
{
    const QString table = QLatin1String(m_table);
    // Named before the row changes; the changes dropped, where known.
    if (!dropped.isEmpty())
        noteDeletionOverChange(false, id, dropped);
    else
        SyncLedger::addNotice(connection(), {0, SyncLedger::NoticeKind::deletedElsewhere, table, id,
                                             storedValue(id, QStringLiteral("name")).toString(), QString()});
    // With no dropped changes known, a plain deletedElsewhere notice is added instead. The row is
    // then marked deleted, kept from export, and its ledger edits are forgotten.
    SqlQuery(connection(),
             QStringLiteral("UPDATE \"%1\" SET \"is_deleted\" = 1, \"to_export\" = 0 WHERE \"id\" = ?").arg(table))
        .bindAll(id)
        .execute();
    forgetLocalEdits({id});
}

void DaoBase::giveUpDeletion(qint64 id) const
{
    // Undoes a local deletion without exporting anything: the row shows again, is not marked for
    // export, and its ledger edits are removed.
    SqlQuery(connection(), QStringLiteral("UPDATE \"%1\" SET \"is_deleted\" = 0, \"to_export\" = 0 WHERE \"id\" = ?")
                               .arg(QLatin1String(m_table)))
        .bindAll(id)
        .execute();
    forgetLocalEdits({id});
}

bool DaoBase::mergeColumns(const TableDef &table, ColumnMap server, qint64 id) const
{
    // server is taken by value because the local fields are removed from it below.
    const auto serverValue = [&server](const char *name) -> const SqlValue * {
        for (const ColumnEntry &entry : server) {
            if (qstrcmp(entry.name, name) == 0)
                return &entry.value;
        }
        return nullptr;
    };
    const SqlValue *deleted = serverValue("is_deleted");
    // Only an integer 1 counts as deleted there.
    const bool deletedThere = deleted && *deleted == SqlValue(qint64(1));
    // The record is on the cloud: a row hidden because it was not comes back
    // with its change, which is merged as any change waiting here.
    if (SyncLedger::takeSighting(connection(), QLatin1String(m_table), id))
        showAgain(id, deletedThere);
    // Read after showAgain, whose restored export mark makes the kept changes count.
    const QStringList local = localFields(id);
    // Read only where it matters: most pulled rows have neither.
    bool deletedHere = false;
    if (deletedThere || !local.isEmpty()) {
        SqlQuery state(
            connection(),
            QStringLiteral("SELECT \"is_deleted\" FROM \"%1\" WHERE \"id\" = ?").arg(QLatin1String(m_table)));
        state.bindAll(id);
        // A missing row reads as not deleted.
        if (state.next())
            deletedHere = state.row().integer(0) != 0;
    }
    const auto stored = [this, id](const QString &field) { return storedValue(id, field); };
    // Nothing was changed here, so values of the stored row that differ from the cloud's are
    // reported as dropped. The row then takes the cloud's columns below.
    if (local.isEmpty() && deletedThere && !deletedHere) {
        // Deleted by a device that held other values than this machine's,
        // which reached the cloud from here: they go with the deletion.
        noteDeletionOverChange(false, id, changedValues(server, stored));
    }
    // This machine's deletion decides the record's outcome, and tells it.
    const bool deletionHereDecides = deletedHere && !deletedThere && local.contains(QStringLiteral("is_deleted"));
    // Runs before any column is written, so it compares against what this machine sent. It passes
    // true when a deletion on either side reports the outcome itself.
    noteReplaced(local, server, id, deletedThere || deletionHereDecides);
    if (!local.isEmpty()) {
        if (deletedThere && !deletedHere) {
            // The notice names the row as the user knows it, before the
            // cloud's values, and the change dropped, as when this machine's
            // change had reached the cloud before the deletion.
            QList<FieldChange> dropped = changedValues(server, stored);
            // Unless every field is local, only the differences in local fields are reported.
            if (!local.contains(SyncLedger::allFields))
                dropped.removeIf([&local](const FieldChange &change) { return !local.contains(change.field); });
            takeDeletion(id, dropped);
            // All server columns are written, local fields included, so the row takes the cloud's
            // state. This is the only path that returns true.
            updateColumns(connection(), table, server, QStringLiteral("\"id\" = ?"), {id});
            return true;
        }
        if (deletionHereDecides) {
            // Deleted here over a change this machine had not seen: the
            // deletion goes up with the values seen here, so that the device
            // that made the change learns it was dropped. Told once: what was
            // told is kept as seen.
            const QString table = QLatin1String(m_table);
            QJsonObject base = SyncLedger::base(connection(), table, id);
            // Base values take the place of stored ones where known, so the comparison is with
            // what was seen before the local edit.
            const QList<FieldChange> changes = changedValues(
                server, [&](const QString &field) { return base.contains(field) ? base.value(field) : stored(field); });
            noteDeletionOverChange(true, id, changes);
            for (const FieldChange &change : changes)
                base.insert(change.field, change.theirs);
            if (!changes.isEmpty())
                SyncLedger::setBase(connection(), table, id, base);
            // No server column is written, so the row keeps its local deletion.
            return false;
        }
        if (!local.contains(SyncLedger::allFields))
            noteConflicts(local, server, id);
        // With every field local, all of the cloud's values are dropped, bookkeeping included, and
        // the row is left as it is.
        if (local.contains(SyncLedger::allFields))
            server.clear();
        // Otherwise only the fields not changed here are taken from the cloud.
        std::erase_if(server, [&local](const ColumnEntry &entry) { return local.contains(QLatin1String(entry.name)); });
    }
    if (!server.empty())
        updateColumns(connection(), table, server, QStringLiteral("\"id\" = ?"), {id});
    return false;
}

QString findOneBySql(const char *table, const char *column, bool liveOnly)
{
    // Throws std::logic_error for a column not in the current schema, since the name is spliced
    // into the SQL.
    if (!currentTable(QLatin1String(table)).column(QLatin1String(column)))
        throw std::logic_error(std::string("No column ") + column + " in " + table);
    // For example, control_board_model, external_code and true give SELECT * FROM
    // "control_board_model" WHERE "external_code" = ? AND "is_deleted" = 0 LIMIT 1.
    return QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?%3 LIMIT 1")
        .arg(QLatin1String(table), QLatin1String(column),
             liveOnly ? QStringLiteral(" AND \"is_deleted\" = 0") : QString());
}

QString placeholders(qsizetype count)
{
    // For example, 3 gives ?, ?, ? and 0 gives an empty string.
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

std::pair<qint64, qint64> pageBounds(int page)
{
    // Page -1 means all rows, since LIMIT -1 is no limit in SQLite. Other pages hold ten rows
    // each; for example, page 2 gives a count of 10 and an offset of 20.
    if (page == -1)
        return {-1, 0};
    return {10, qint64(page) * 10};
}

QString likePattern(const QString &text)
{
    // For example, abc gives %abc%, a contains match for LIKE.
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QString serverOrder(const QString &alias)
{
    // Rows with no server time sort by their local time among the server times, newest first.
    return QStringLiteral("CASE WHEN \"%1\".\"updated_at_server\" IS NULL THEN \"%1\".\"updated_at_local\" ELSE "
                          "\"%1\".\"updated_at_server\" END DESC")
        .arg(alias);
}

QDateTime storeNow()
{
    // Whole seconds in UTC, matching what the store writes.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

qint64 toSeconds(const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    // Floors toward negative infinity: 1500 ms gives 1, -1500 ms gives -2499 / 1000 = -2, and
    // -1000 ms gives -1.
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

} // namespace kelvora
