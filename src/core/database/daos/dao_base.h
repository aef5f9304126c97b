#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/table_writer.h"
#include "core/utils/json_parser_utils.h"

namespace kelvora {

class AppDatabase;

// What every data access object shares. A DAO is built once by its database
// and runs its statements on the worker, inside the job that calls it.
class DaoBase {
public:
    DaoBase(AppDatabase &db, const char *table, QString syncKey);
    virtual ~DaoBase() = default;
    DaoBase(const DaoBase &) = delete;
    DaoBase &operator=(const DaoBase &) = delete;

    AppDatabase &database() const { return m_db; }
    const QString &syncKey() const { return m_syncKey; }

    // Makes this kind's sync_status row once per file (no-op without a key).
    // Nobody waits for it; a failure goes to the uncaught-error hook.
    void init();

    // Where the last pull of this kind stopped, in microseconds of the server's
    // clock: the newest server update time among the records it stored. Kept
    // in last_sync_local, which nothing else writes. A kind the cloud lists per
    // account keeps one for each account (empty: the kind's own).
    std::optional<qint64> pullWatermark(const QString &account = {}) const;
    // This machine's time (microseconds) when a pull of this kind last walked
    // its whole list.
    std::optional<qint64> lastWalk(const QString &account = {}) const;
    // The end of a pull: its watermark (none: the next pull walks the whole
    // list) and the sync date, together, and when it walked the whole list.
    void finishPull(std::optional<qint64> serverMicros, const QDateTime &now, const QString &account = {},
                    std::optional<qint64> walkedAt = std::nullopt) const;
    // The keys, among those listed with their times, whose record a row here
    // holds unchanged on proof: the row has the same time, and the record was
    // read at least two seconds past it (a cloud that dates by the second
    // gives a change later in that second the same time). Rows marked deleted
    // are left out, so that a record listed again brings them back as any
    // pull would.
    QSet<QString> heldUnchanged(const char *keyColumn, const QList<std::pair<QString, ServerTime>> &listed) const;
    // The record stored in the row whose `keyColumn` holds `key` was read at
    // `readAt` (microseconds, by the cloud's clock as far as it is known).
    void noteRead(const char *keyColumn, const QString &key, qint64 readAt) const;
    // The server update time of a row whose full record carries none, as
    // its list entry showed it.
    void setServerTime(qint64 id, ServerTime time) const;
    // The cloud's list names the records of these keys: a spell of absence
    // of their rows is over.
    void noteListed(const char *keyColumn, const QStringList &keys) const;

    // The fields of the row that this machine changed and has not sent yet (SQL
    // names, "remotes" for a memory's remotes and buttons): none unless the
    // row waits for upload; every field ("*") when it waits and the ledger
    // does not know what changed.
    QStringList localFields(qint64 id) const;
    // Notes a local edit of these fields before it is written (an empty list:
    // the edit changed nothing, but the row's changes are known).
    void noteLocalEdit(qint64 id, const QStringList &fields) const;
    // The names of the fields, among (name, whether its value changes), that change.
    static QStringList changing(std::initializer_list<std::pair<const char *, bool>> fields);
    // A row made here: all of it is new to the cloud.
    void noteCreatedHere(qint64 id) const;
    // The row met the cloud: nothing of it waits any more.
    void forgetLocalEdits(const QList<qint64> &ids) const;
    // The record is gone from the cloud while edits of it waited here, as
    // its absence proved at `at` (milliseconds, this machine's clock): the
    // row is hidden, and a notice tells the user that the record is no
    // longer on the cloud and names the change kept. The change and its base
    // stay: when the cloud holds the record again, the row shows again with
    // its change, which goes up (see mergeFromServer). A row deleted here
    // has nothing to keep: its deletion is settled.
    void hideOnAbsence(qint64 id, qint64 at) const;
    // The rows of this owner (a user row id) hidden on absence at or after
    // `hiddenFrom` (milliseconds, this machine's clock), with their document
    // ids, oldest first.
    QList<std::pair<qint64, QString>> hiddenOnAbsence(qint64 hiddenFrom, qint64 ownerId) const;
    // The cloud refused the row's deletion: the row is live again, nothing of
    // it waits, and the next record stored over it takes every value.
    void giveUpDeletion(qint64 id) const;

    // The row's changes are about to go up: the values of its changed fields
    // (and `extra`, field to value, of what is no column) are noted as this
    // machine's, before the request leaves. A value the cloud holds later
    // that was sent from here is never another device's, also when the
    // answer never reached this file.
    void noteSending(qint64 id, const QJsonObject &extra = {}) const;
    // The cloud answered the upload with its record written at `writtenAt`
    // (microseconds): the fields sent are kept until a later write of another
    // device shows whether it replaced them.
    void noteFieldsSent(qint64 id, qint64 writtenAt) const;
    // What the cloud holds of the fields changed here, where it differs from
    // this machine's values, as (field, value shown), in the table's order.
    QList<std::pair<QString, QString>> cloudValues(qint64 id) const;

    // The one rule for a pulled record written over a stored row: every
    // server value is taken except those of the fields changed here and not
    // yet sent, which the upload then sends with the rest. A deletion on the
    // cloud wins over such edits: the row goes deleted, nothing of it waits,
    // and a notice tells the user. Gives true when the cloud's deletion won.
    // A row hidden on absence shows again, its change waiting as before, told
    // once; a pull's record of a row ends a spell of its absence.
    // A row deleted here and not yet sent keeps the values this machine saw
    // when it was deleted, and a notice names what another device changed
    // since; a deletion pulled over values this machine holds and the
    // deleting device did not is told too.
    template <class Companion> bool mergeFromServer(const Companion &server, qint64 id) const
    {
        return mergeColumns(tableOfRow<Companion>(), server.toColumns(), id);
    }

protected:
    SqliteConnection &connection() const;

    // The condition on a row of the table, as `alias`, that it belongs to
    // the owner bound after it; empty: every row does.
    virtual QString ownerCondition(const QString &alias) const;
    // A field changed here as a notice names it (field, value shown); none
    // for no such field.
    virtual std::optional<std::pair<QString, QString>> shownChange(qint64 id, const QString &field) const;

    // The pull watermark: the newest updated_at_local of the table, deleted rows
    // included (the synchronised kinds make these public).
    std::optional<QDateTime> getLastSyncDate() const;
    // Sets last_sync_server of this kind's sync_status row.
    void updateServerSyncDate(const QDateTime &time) const;

private:
    bool mergeColumns(const TableDef &table, ColumnMap server, qint64 id) const;
    // A notice for each field changed here whose pulled value differs from
    // the one the row held before this machine changed it.
    void noteConflicts(const QStringList &local, const ColumnMap &server, qint64 id) const;
    // A notice for each field sent from here that a later write of another
    // device replaced; what was sent is forgotten once such a write is seen.
    // `deletionTells`: a deletion decides the record's outcome and tells it.
    void noteReplaced(const QStringList &local, const ColumnMap &server, qint64 id, bool deletionTells) const;
    // The record's own values among the pulled ones (no ids, times or marks)
    // that differ from those given by `seen` (field to value), as (field,
    // theirs, seen).
    struct FieldChange {
        QString field;
        QJsonValue theirs;
        QJsonValue seen;
    };
    QList<FieldChange> changedValues(const ColumnMap &server,
                                     const std::function<QJsonValue(const QString &)> &seen) const;
    // A notice of a deletion that met a change: made here over another
    // device's change, or elsewhere over this machine's; each field with the
    // value that the deletion dropped.
    void noteDeletionOverChange(bool deletedHere, qint64 id, const QList<FieldChange> &changes) const;
    // The row goes deleted as the cloud's deletion wins over the changes
    // waiting here; a notice names those dropped (none: the record alone).
    void takeDeletion(qint64 id, const QList<FieldChange> &dropped) const;
    // The changes waiting here on the row, as the notices name them:
    // {"changes": [{"field", "value"}]}.
    QJsonObject keptChanges(qint64 id, const QStringList &local) const;
    // A row hidden on absence whose record the cloud holds again shows again
    // with its changes waiting, before the record is merged.
    void showAgain(qint64 id, bool deletedThere) const;
    // The field's value in the row as JSON; undefined for no such column or row.
    QJsonValue storedValue(qint64 id, const QString &field) const;

    AppDatabase &m_db;
    const char *m_table;
    QString m_syncKey;
};

// How far the cloud's clock ran ahead of this machine's (negative: behind)
// when it dated this machine's last answered writes, in microseconds: a sign
// of the cloud's own time for the runs after, also where its answers carry no
// date. Kept in sync_status under a name of its own; none before the first write.
std::optional<qint64> cloudClockLead(SqliteConnection &connection);
void noteCloudClockLead(SqliteConnection &connection, qint64 micros);

// SELECT of the first row whose `column` equals a bound value; the column must
// belong to the table. `liveOnly` adds is_deleted = 0.
QString findOneBySql(const char *table, const char *column, bool liveOnly);

template <class Row>
std::optional<Row> findOneByColumn(SqliteConnection &connection, const char *column, const SqlValue &value,
                                   bool liveOnly = false)
{
    SqlQuery query(connection, findOneBySql(Row::tableName, column, liveOnly));
    query.bind(1, value);
    if (!query.next())
        return std::nullopt;
    return Row::fromRow(query.row());
}

// "?, ?, ?" for a bound id list.
QString placeholders(qsizetype count);
// LIMIT and OFFSET values of a local page: 10 rows at page × 10; page -1 is every row.
std::pair<qint64, qint64> pageBounds(int page);
// Text search: "%" + text + "%", the text's own wildcards kept.
QString likePattern(const QString &text);
// The server order of the lists: server time of the last change, else local time, newest first.
QString serverOrder(const QString &alias);

// "Now" of the stores: the current time in UTC, whole seconds.
QDateTime storeNow();
qint64 toSeconds(const QDateTime &time);

} // namespace kelvora
