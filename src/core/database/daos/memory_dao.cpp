/*
 * Statements on memories, their links to remotes and the buttons of those links, and the
 * sync-ledger bookkeeping for those links. List pages join each memory with its type and user, and
 * filter by owner and by a text that may match names or the codes of linked remotes, using trigram
 * index candidates when they are few. Detail reads also add remote and button rows. A change to a
 * memory's remote is noted as a field "remote:<id>" whose base value is the link's button text
 * ("order/channel;..."), or null when the remote is not linked. noteSending runs before an upload
 * and noteRemotesSent after its answer; during a pull, settleRemoteHere and settleRemotesSent
 * compare the cloud's links with these notes and add clash notices.
 */
#include "core/database/daos/memory_dao.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/app_database.h"
#include "core/database/daos/remote_button_dao.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/sync_ledger.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"

namespace kelvora {

namespace {

// Every column is selected under its alias prefix so each fromRow reads its own table's columns.
// The LEFT joins keep a memory without remotes as one row with null "r" columns; with buttons
// there is one row per remote and button pair, e.g. 2 remotes with 3 buttons each give 6 rows.
QString detailSelect(bool withButtons)
{
    QString sql =
        QStringLiteral("SELECT ") + selectColumns(QStringLiteral("memory"), QStringLiteral("m"), QStringLiteral("m")) +
        QStringLiteral(", ") + selectColumns(QStringLiteral("memory_type"), QStringLiteral("t"), QStringLiteral("t")) +
        QStringLiteral(", ") + selectColumns(QStringLiteral("user"), QStringLiteral("u"), QStringLiteral("u")) +
        QStringLiteral(", ") + selectColumns(QStringLiteral("remote"), QStringLiteral("r"), QStringLiteral("r"));
    if (withButtons)
        sql += QStringLiteral(", ") +
               selectColumns(QStringLiteral("remote_button"), QStringLiteral("b"), QStringLiteral("b"));
    sql += QStringLiteral(" FROM \"memory\" m"
                          " INNER JOIN \"memory_type\" t ON t.\"id\" = m.\"memory_type\""
                          " INNER JOIN \"user\" u ON u.\"id\" = m.\"user\""
                          " LEFT OUTER JOIN \"memory_remote_relation\" l ON l.\"memory\" = m.\"id\""
                          " LEFT OUTER JOIN \"remote\" r ON r.\"id\" = l.\"remote\"");
    if (withButtons)
        sql += QStringLiteral(
            " LEFT OUTER JOIN \"remote_button\" b ON b.\"remote\" = r.\"id\" AND b.\"memory\" = m.\"id\"");
    return sql;
}

QList<MemoryJoined> readRows(SqlQuery &query, bool withButtons)
{
    QList<MemoryJoined> rows;
    // A reference to the statement the query steps through, so it shows the current row after each
    // next().
    const SqliteStatement &row = query.row();
    while (query.next()) {
        MemoryJoined joined{MemoryData::fromRow(row, "m"), MemoryTypeData::fromRow(row, "t"),
                            UserData::fromRow(row, "u"), std::nullopt, std::nullopt};
        // A null r.id means the outer join found no remote for this row, so `remote` stays empty.
        if (!row.isNull(row.requireColumn("r.id")))
            joined.remote = RemoteData::fromRow(row, "r");
        if (withButtons && !row.isNull(row.requireColumn("b.id")))
            joined.button = RemoteButtonData::fromRow(row, "b");
        rows.append(std::move(joined));
    }
    return rows;
}

// The remotes' changes of a memory noted as one field, by a build before they
// were noted one by one.
const QString kAllRemotesField = QStringLiteral("remotes");
const QString kRemoteFieldPrefix = QStringLiteral("remote:");
// Kept in a memory's base with the values of its fields: those sent from here
// while its changes wait (see DaoBase).
const QString kSentValues = QStringLiteral("~sent");

void bindArgs(SqlQuery &query, const std::vector<SqlValue> &args)
{
    int index = 1;
    for (const SqlValue &arg : args)
        query.bind(index++, arg);
}

} // namespace

// Sync key "memories": init() makes this kind's sync_status row.
MemoryDao::MemoryDao(AppDatabase &db) : DaoBase(db, MemoryData::tableName, QStringLiteral("memories")) {}

std::optional<MemoryData> MemoryDao::findOneBy(const char *column, const SqlValue &value) const
{
    // No live-only filter: memories marked deleted are found too.
    return findOneByColumn<MemoryData>(connection(), column, value);
}

QList<MemoryJoined> MemoryDao::findAll(int page, const std::optional<QString> &search,
                                       const std::optional<qint64> &userId, bool remoteCodeSearch) const
{
    QStringList conditions;
    std::vector<SqlValue> args;
    // The owner condition comes first, so its value is the first bound argument.
    if (userId) {
        conditions << QStringLiteral("u.\"id\" = ?");
        args.emplace_back(*userId);
    }
    // An empty search text adds no condition, so the page lists every live memory of the owner.
    if (search && !search->isEmpty()) {
        const QString pattern = likePattern(*search);
        // Where the text is rare the index candidates find the rows, checked
        // with the same LIKE as the scan; a common text is found soonest by
        // scanning in list order.
        using Candidates = TrigramSearch::Candidates;
        // Keeps a candidate set only when it is below m_candidateLimit rows; otherwise it gives
        // none, and the search falls back to a LIKE scan in list order.
        const auto few = [&](const std::optional<Candidates> &found) {
            return found && TrigramSearch::fewer(connection(), *found, m_candidateLimit) ? found : std::nullopt;
        };
        const std::optional<Candidates> names =
            few(TrigramSearch::candidates(connection(), TrigramSearch::memoryNames, *search));
        // The unfiltered code candidates are kept apart from `codes`: a set that exists but is too
        // large still picks the EXISTS branch below.
        const std::optional<Candidates> codeCandidates =
            remoteCodeSearch ? TrigramSearch::candidates(connection(), TrigramSearch::remoteCodes, *search)
                             : std::nullopt;
        const std::optional<Candidates> codes = few(codeCandidates);
        const auto addArgs = [&](const Candidates &candidates) {
            for (const QString &arg : candidates.args)
                args.emplace_back(arg);
        };
        // The memories linked to one of the few remotes whose code matches.
        const QString codeMatches =
            codes ? QStringLiteral("SELECT l.\"memory\" FROM \"memory_remote_relation\" l INNER JOIN \"remote\" r ON "
                                   "r.\"id\" = l.\"remote\" WHERE l.\"remote\" IN (%1) AND r.\"code\" LIKE ?")
                        .arg(codes->select)
                  : QString();
        const auto addCodeArgs = [&] {
            addArgs(*codes);
            args.emplace_back(pattern);
        };
        // The IN list only narrows the rows to candidates; the second condition confirms each one
        // with LIKE. Arguments follow the placeholder order: name candidates, code candidates,
        // pattern, then pattern, code candidates, pattern.
        if (names && (codes || !remoteCodeSearch)) {
            conditions << QStringLiteral("m.\"id\" IN (%1%2)")
                              .arg(names->select,
                                   remoteCodeSearch ? QStringLiteral(" UNION ALL ") + codeMatches : QString());
            addArgs(*names);
            if (remoteCodeSearch)
                addCodeArgs();
            conditions << (remoteCodeSearch ? QStringLiteral("(m.\"name\" LIKE ? OR m.\"id\" IN (%1))").arg(codeMatches)
                                            : QStringLiteral("m.\"name\" LIKE ?"));
            args.emplace_back(pattern);
            if (remoteCodeSearch)
                addCodeArgs();
        } else if (codes) {
            conditions << QStringLiteral("(m.\"name\" LIKE ? OR m.\"id\" IN (%1))").arg(codeMatches);
            args.emplace_back(pattern);
            addCodeArgs();
        } else if (remoteCodeSearch && (codeCandidates || TrigramSearch::available(connection()))) {
            // Common codes (or a wildcard text, mostly broad): each memory in list
            // order checks its own remotes, so a page ends without a pass over
            // every remote.
            conditions << QStringLiteral("(m.\"name\" LIKE ? OR EXISTS (SELECT 1 FROM \"memory_remote_relation\" l "
                                         "INNER JOIN \"remote\" r ON r.\"id\" = l.\"remote\" WHERE l.\"memory\" = "
                                         "m.\"id\" AND r.\"code\" LIKE ?))");
            // One pattern for each LIKE, in the order they appear in the condition.
            args.emplace_back(pattern);
            args.emplace_back(pattern);
        } else if (remoteCodeSearch) {
            // No index (an engine without FTS5): one pass over the remotes.
            conditions << QStringLiteral("(m.\"name\" LIKE ? OR m.\"id\" IN (SELECT l.\"memory\" FROM \"remote\" r "
                                         "INNER JOIN \"memory_remote_relation\" l ON l.\"remote\" = r.\"id\" WHERE "
                                         "r.\"code\" LIKE ?))");
            args.emplace_back(pattern);
            args.emplace_back(pattern);
        } else {
            conditions << QStringLiteral("m.\"name\" LIKE ?");
            args.emplace_back(pattern);
        }
    }
    // Always appended, so the WHERE clause built from `head` is never left empty.
    conditions << QStringLiteral("m.\"is_deleted\" = 0");
    // E.g. page 2 gives LIMIT 10 OFFSET 20, and page -1 gives every row. These are bound last
    // because their placeholders end the statement.
    const auto [limit, offset] = pageBounds(page);
    args.emplace_back(limit);
    args.emplace_back(offset);
    // Built once; the conditions that follow WHERE change with each call.
    static const QString head =
        QStringLiteral("SELECT ") + selectColumns(QStringLiteral("memory"), QStringLiteral("m"), QStringLiteral("m")) +
        QStringLiteral(", ") + selectColumns(QStringLiteral("memory_type"), QStringLiteral("t"), QStringLiteral("t")) +
        QStringLiteral(", ") + selectColumns(QStringLiteral("user"), QStringLiteral("u"), QStringLiteral("u")) +
        QStringLiteral(" FROM \"memory\" m INNER JOIN \"memory_type\" t ON t.\"id\" = m.\"memory_type\""
                       " INNER JOIN \"user\" u ON u.\"id\" = m.\"user\" WHERE ");
    // Equal times in id order, whichever way the rows were found (the order index ends in the id).
    SqlQuery query(connection(), head + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") +
                                     serverOrder(QStringLiteral("m")) +
                                     QStringLiteral(", m.\"id\" ASC LIMIT ? OFFSET ?"));
    bindArgs(query, args);
    QList<MemoryJoined> rows;
    // List rows leave the remote and button empty; only findOne joins them.
    while (query.next())
        rows.append({MemoryData::fromRow(query.row(), "m"), MemoryTypeData::fromRow(query.row(), "t"),
                     UserData::fromRow(query.row(), "u"), std::nullopt, std::nullopt});
    return rows;
}

// Every memory marked for export, deleted ones included, since no is_deleted condition is applied;
// remotes and buttons are not joined.
QList<MemoryJoined> MemoryDao::findAllToExport() const
{
    SqlQuery query(
        connection(),
        QStringLiteral("SELECT ") + selectColumns(QStringLiteral("memory"), QStringLiteral("m"), QStringLiteral("m")) +
            QStringLiteral(", ") +
            selectColumns(QStringLiteral("memory_type"), QStringLiteral("t"), QStringLiteral("t")) +
            QStringLiteral(", ") + selectColumns(QStringLiteral("user"), QStringLiteral("u"), QStringLiteral("u")) +
            QStringLiteral(" FROM \"memory\" m INNER JOIN \"memory_type\" t ON t.\"id\" = m.\"memory_type\""
                           " INNER JOIN \"user\" u ON u.\"id\" = m.\"user\" WHERE m.\"to_export\" = 1 ORDER BY ") +
            serverOrder(QStringLiteral("m")));
    QList<MemoryJoined> rows;
    while (query.next())
        rows.append({MemoryData::fromRow(query.row(), "m"), MemoryTypeData::fromRow(query.row(), "t"),
                     UserData::fromRow(query.row(), "u"), std::nullopt, std::nullopt});
    return rows;
}

QList<MemoryJoined> MemoryDao::findOne(qint64 id) const
{
    // One joined row per remote and button of the memory; an unknown or deleted id gives an empty
    // list.
    SqlQuery query(connection(), detailSelect(true) + QStringLiteral(" WHERE m.\"id\" = ? AND m.\"is_deleted\" = 0"));
    query.bindAll(id);
    return readRows(query, true);
}

namespace {
// An emptied address is stored as NULL, never as a blank text: the card would
// draw a divider and a bare pin for it.
std::optional<QString> storedAddress(const QString &address)
{
    // Only a blank check: a non-blank address is stored as given, surrounding spaces included;
    // e.g. "  " becomes NULL.
    return address.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(address);
}
} // namespace

qint64 MemoryDao::insert(const QString &name, const std::optional<QString> &address, qint64 memoryTypeId, qint64 userId,
                         bool isBlocked) const
{
    MemoryCompanion row = MemoryCompanion::insert(name, memoryTypeId, userId);
    // No address given leaves the address column out of the insert.
    if (address)
        row.address = storedAddress(*address);
    row.isBlocked = isBlocked;
    // A memory made here waits for upload.
    row.toExport = true;
    const qint64 id = insertRow(connection(), row);
    // Runs after the insert because it needs the new row id.
    noteCreatedHere(id);
    return id;
}

void MemoryDao::updateLocal(qint64 id, qint64 memoryTypeId, bool isBlocked, const QString &name,
                            const std::optional<QString> &address) const
{
    MemoryCompanion row;
    // Whole seconds in UTC, as storeNow gives.
    row.updatedAtLocal = storeNow();
    row.toExport = true;
    row.name = name;
    row.memoryType = memoryTypeId;
    row.isBlocked = isBlocked;
    // No address given leaves the stored address as it is; `changing` then reports no address
    // change.
    if (address)
        row.address = storedAddress(*address);
    // The old row is read before updateRows, so the comparison below sees the values before this
    // edit. An unknown id notes nothing, and the update then matches no row.
    if (const std::optional<MemoryData> before = findOneBy("id", id)) {
        // Must run before noteLocalEdit: once that call makes the ledger know the memory, this
        // method returns early and the linked remotes are not noted.
        keepRemotesWaitingFromBefore(id);
        // E.g. only the name differs gives ["name"]; nothing differs gives an empty list, which
        // still records that the row's changes are known.
        noteLocalEdit(id, changing({{"name", before->name != name},
                                    {"address", address && before->address != storedAddress(*address)},
                                    {"memory_type", before->memoryType != memoryTypeId},
                                    {"is_blocked", before->isBlocked != isBlocked}}));
    }
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
}

void MemoryDao::insertRemotes(qint64 memoryId, const QList<qint64> &remoteIds) const
{
    // Old links are deleted and new ones inserted in one transaction, so the set is replaced as a
    // whole. OR IGNORE skips an insert that a table constraint rejects, instead of failing the
    // transaction.
    connection().transaction([&] {
        SqlQuery(connection(), QStringLiteral("DELETE FROM \"memory_remote_relation\" WHERE \"memory\" = ?"))
            .bindAll(memoryId)
            .execute();
        for (qint64 remoteId : remoteIds)
            insertRow(connection(), MemoryRemoteRelationCompanion::insert(memoryId, remoteId), InsertMode::orIgnore);
    });
}

// Without clearExportMark only the server identity is written. With it, the export mark is also
// cleared and the ledger's notes of local edits are dropped.
qint64 MemoryDao::updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId,
                                       bool clearExportMark) const
{
    MemoryCompanion row;
    row.serverId = serverId;
    row.serverDocumentId = documentId;
    if (clearExportMark)
        row.toExport = false;
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
    if (clearExportMark)
        forgetLocalEdits({id});
    return id;
}

void MemoryDao::markAsExported(const QList<qint64> &ids) const
{
    // With no ids there is nothing to mark.
    if (ids.isEmpty())
        return;
    const QString marks = placeholders(ids.size());
    // The same ids are bound to every IN list below, each with ids.size() placeholders.
    const std::vector<SqlValue> args(ids.begin(), ids.end());
    MemoryCompanion row;
    row.toExport = false;
    updateRows(connection(), row, QStringLiteral("\"id\" IN (") + marks + QLatin1Char(')'), args);
    // The memories went up with their remotes and buttons as they are now.
    RemoteButtonCompanion button;
    button.toExport = false;
    updateRows(connection(), button, QStringLiteral("\"memory\" IN (") + marks + QLatin1Char(')'), args);
    // This subquery text is used twice: run on its own to collect the linked remote ids, and
    // nested in the remote update, where the same `args` fill its placeholders.
    const QString linked =
        QStringLiteral("SELECT \"remote\" FROM \"memory_remote_relation\" WHERE \"memory\" IN (") + marks + u')';
    QList<qint64> remotes;
    SqlQuery linkedRemotes(connection(), linked);
    for (qsizetype i = 0; i < ids.size(); ++i)
        linkedRemotes.bind(int(i + 1), ids[i]);
    while (linkedRemotes.next())
        remotes.append(linkedRemotes.row().integer(0));
    RemoteCompanion remote;
    remote.toExport = false;
    updateRows(connection(), remote, QStringLiteral("\"id\" IN (") + linked + u')', args);
    // A remote changed here and taken out of the memory since (here, or by
    // another device's deletion that won) went with it too, unless a memory
    // still waiting holds it.
    QList<qint64> unlinked;
    // A field such as "remote:42" noted on a memory names a remote changed here; if it is not
    // linked now, it was taken out of the memory after the change.
    for (qint64 id : ids) {
        // Read from the ledger: the mark that localFields asks for is cleared above.
        const QStringList fields =
            SyncLedger::changedFields(connection(), QLatin1String(MemoryData::tableName), id).value_or(QStringList());
        for (const QString &field : fields) {
            const qint64 remoteId =
                field.startsWith(kRemoteFieldPrefix) ? field.mid(kRemoteFieldPrefix.size()).toLongLong() : 0;
            if (remoteId && !remotes.contains(remoteId) && !unlinked.contains(remoteId))
                unlinked.append(remoteId);
        }
    }
    // A remote still linked to any memory whose to_export is 1 keeps its mark, because that
    // memory's upload still carries it.
    unlinked.removeIf([this](qint64 remoteId) {
        SqlQuery waiting(connection(),
                         QStringLiteral("SELECT 1 FROM \"memory_remote_relation\" l INNER JOIN \"memory\" m "
                                        "ON m.\"id\" = l.\"memory\" WHERE l.\"remote\" = ? AND "
                                        "m.\"to_export\" = 1"));
        waiting.bindAll(remoteId);
        return waiting.next();
    });
    // These remotes have their marks cleared, and they are added to `remotes` so their ledger
    // entries are dropped too.
    if (!unlinked.isEmpty()) {
        updateRows(connection(), remote, QStringLiteral("\"id\" IN (") + placeholders(unlinked.size()) + u')',
                   std::vector<SqlValue>(unlinked.begin(), unlinked.end()));
        remotes += unlinked;
    }
    // Runs only after the ledger was read above; forgetting first would leave no "remote:" fields
    // to find.
    forgetLocalEdits(ids);
    SyncLedger::forget(connection(), QLatin1String(RemoteData::tableName), remotes);
}

// Clears the export mark and ledger entries of remotes marked for export that no memory waits for.
// A memory counts as waiting when its to_export is 1 or it is hidden on absence (a sync_absent row
// with hidden_at set). A marked remote with no links at all is also cleared.
void MemoryDao::settleRemotesNoneWaitsFor() const
{
    QList<qint64> idle;
    SqlQuery marked(
        connection(),
        QStringLiteral("SELECT r.\"id\" FROM \"remote\" r WHERE r.\"to_export\" = 1 AND NOT EXISTS "
                       "(SELECT 1 FROM \"memory_remote_relation\" l INNER JOIN \"memory\" m ON m.\"id\" = "
                       "l.\"memory\" WHERE l.\"remote\" = r.\"id\" AND (m.\"to_export\" = 1 OR EXISTS (SELECT 1 FROM "
                       "\"sync_absent\" a WHERE a.\"table_name\" = 'memory' AND a.\"row_id\" = m.\"id\" "
                       "AND a.\"hidden_at\" IS NOT NULL)))"));
    while (marked.next())
        idle.append(marked.row().integer(0));
    if (idle.isEmpty())
        return;
    RemoteCompanion remote;
    remote.toExport = false;
    updateRows(connection(), remote, QStringLiteral("\"id\" IN (") + placeholders(idle.size()) + u')',
               std::vector<SqlValue>(idle.begin(), idle.end()));
    SyncLedger::forget(connection(), QLatin1String(RemoteData::tableName), idle);
}

// A fresh row built from the pulled record without going through the merge or the ledger.
// to_export is 0 because the row comes from the cloud and has nothing to send.
qint64 MemoryDao::insertFromServer(const MemoryCompanion &from) const
{
    MemoryCompanion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.createdAtServer = from.createdAtServer;
    row.updatedAtServer = from.updatedAtServer;
    row.name = from.name;
    // An absent address is stored as NULL.
    row.address = from.address.present() ? from.address : ColumnValue<std::optional<QString>>(std::nullopt);
    row.memoryType = from.memoryType;
    row.user = from.user;
    // The receiver's lock and the deleted flag come with the record: a row
    // that dropped either would show the memory wrongly and send it back so
    // with its next upload.
    row.isBlocked = from.isBlocked.present() && from.isBlocked.value();
    row.isDeleted = from.isDeleted.present() && from.isDeleted.value();
    row.toExport = false;
    return insertRow(connection(), row);
}

qint64 MemoryDao::updateFromServer(const MemoryCompanion &from) const
{
    // The record must carry the stored row's id. The result of mergeFromServer, whether the
    // cloud's deletion won, is not passed on; the id is returned either way.
    const qint64 id = from.id.value();
    MemoryCompanion row;
    row.memoryType = from.memoryType;
    row.serverId = from.serverId;
    row.updatedAtServer = from.updatedAtServer;
    row.name = from.name;
    if (from.address.present()) // a record without an address keeps the stored one
        row.address = from.address;
    row.isBlocked = from.isBlocked;
    row.isDeleted = from.isDeleted;
    mergeFromServer(row, id);
    return id;
}

namespace {

// The ids of every remote linked to the memory, deleted or not, in no set order.
QList<qint64> linkedRemotes(SqliteConnection &connection, qint64 memoryId)
{
    SqlQuery linked(connection,
                    QStringLiteral("SELECT \"remote\" FROM \"memory_remote_relation\" WHERE \"memory\" = ?"));
    linked.bindAll(memoryId);
    QList<qint64> remotes;
    while (linked.next())
        remotes.append(linked.row().integer(0));
    return remotes;
}
} // namespace

// Before the ledger knew the memory, its export mark also covered its remotes. Each linked remote
// that still waits for upload (its localFields is not empty) gets an edit noted with no fields, in
// its own right.
void MemoryDao::keepRemotesWaitingFromBefore(qint64 id) const
{
    // Once the ledger knows the memory, its mark no longer stands for its
    // remotes: those that waited with it keep all their values.
    if (SyncLedger::changedFields(connection(), QLatin1String(MemoryData::tableName), id))
        return;
    const RemoteDao &remoteDao = database().remoteDao();
    for (qint64 remote : linkedRemotes(connection(), id)) {
        if (!remoteDao.localFields(remote).isEmpty())
            remoteDao.noteLocalEdit(remote, {});
    }
}

QString MemoryDao::ownerCondition(const QString &alias) const
{
    // The value bound after this condition is a user row id.
    return QStringLiteral("%1.\"user\" = ?").arg(alias);
}

// A "remote:<id>" field is shown as ("remote", the remote's name), and a remote whose row is gone
// shows nothing. Every other field is shown by DaoBase's rule.
std::optional<std::pair<QString, QString>> MemoryDao::shownChange(qint64 id, const QString &field) const
{
    if (!field.startsWith(kRemoteFieldPrefix))
        return DaoBase::shownChange(id, field);
    SqlQuery remote(connection(), QStringLiteral("SELECT \"name\" FROM \"remote\" WHERE \"id\" = ?"));
    remote.bindAll(field.mid(kRemoteFieldPrefix.size()).toLongLong());
    if (!remote.next())
        return std::nullopt;
    return std::pair(QStringLiteral("remote"), remote.row().text(0));
}

QString MemoryDao::remoteField(qint64 remoteId)
{
    // E.g. remote 42 gives "remote:42".
    return kRemoteFieldPrefix + QString::number(remoteId);
}

// `all` is set when the ledger reports every field ("*"), or the old single "remotes" field;
// `touched` lists the ids from "remote:<id>" fields.
MemoryDao::RemotesHere MemoryDao::remotesHere(qint64 id) const
{
    RemotesHere here;
    here.linked = linkedRemotes(connection(), id);
    for (const QString &field : localFields(id)) {
        if (field == SyncLedger::allFields || field == kAllRemotesField)
            here.all = true;
        else if (field.startsWith(kRemoteFieldPrefix))
            here.touched.append(field.mid(kRemoteFieldPrefix.size()).toLongLong());
    }
    return here;
}

// True when the memory notes any remote change, or when any linked remote waits for upload on its
// own.
bool MemoryDao::remotesChangedHere(qint64 id) const
{
    const RemotesHere here = remotesHere(id);
    if (here.all || !here.touched.isEmpty())
        return true;
    const RemoteDao &remoteDao = database().remoteDao();
    return std::any_of(here.linked.begin(), here.linked.end(),
                       [&](qint64 remote) { return !remoteDao.localFields(remote).isEmpty(); });
}

// Each linked remote maps to "order/channel;" for each of its buttons, in order then channel. A
// remote without buttons gets "/;" from the null columns, the same text that buttonsText gives for
// an empty list, so the two can be compared. E.g. buttons (1,5) and (2,3) give "1/5;2/3;".
QHash<qint64, QString> MemoryDao::remotesSnapshot(qint64 id) const
{
    SqlQuery query(
        connection(),
        QStringLiteral("SELECT l.\"remote\", b.\"order\", b.\"channel\" FROM \"memory_remote_relation\" l LEFT "
                       "OUTER JOIN \"remote_button\" b ON b.\"remote\" = l.\"remote\" AND b.\"memory\" = "
                       "l.\"memory\" WHERE l.\"memory\" = ? ORDER BY l.\"remote\", b.\"order\", b.\"channel\""));
    query.bindAll(id);
    QHash<qint64, QString> remotes;
    while (query.next()) {
        const SqliteStatement &row = query.row();
        // Never empty for a linked remote, also without buttons.
        QString &buttons = remotes[row.integer(0)];
        buttons += QStringLiteral("%1/%2;")
                       .arg(row.isNull(1) ? QString() : QString::number(row.integer(1)))
                       .arg(row.isNull(2) ? QString() : QString::number(row.integer(2)));
    }
    return remotes;
}

QString MemoryDao::buttonsText(QList<std::pair<int, int>> buttons)
{
    if (buttons.isEmpty())
        return QStringLiteral("/;");
    // Sorting by order and then channel matches the ORDER BY of remotesSnapshot, so the same
    // buttons give the same text.
    std::sort(buttons.begin(), buttons.end());
    QString text;
    for (const auto &[order, channel] : buttons)
        text += QStringLiteral("%1/%2;").arg(order).arg(channel);
    return text;
}

namespace {
QString memoryTable()
{
    return QLatin1String(MemoryData::tableName);
}

// The link's button text when the remote is linked; null when it is not.
QJsonValue linkValue(const QHash<qint64, QString> &snapshot, qint64 remoteId)
{
    return snapshot.contains(remoteId) ? QJsonValue(snapshot.value(remoteId)) : QJsonValue(QJsonValue::Null);
}

// A remote's buttons as a notice keeps them: [[order, channel], ...], or null
// for a remote not in the memory.
QJsonValue noticeButtons(const QJsonValue &text)
{
    // Null or any other non-text value gives null, which means the remote is not in the memory.
    if (!text.isString())
        return QJsonValue::Null;
    QJsonArray buttons;
    for (const QString &button : text.toString().split(u';', Qt::SkipEmptyParts)) {
        const QString order = button.section(u'/', 0, 0);
        // Entries with an empty order are skipped, so "/;" (linked, no buttons) gives an empty
        // array, while "1/5;2/3;" gives [[1,5],[2,3]].
        if (!order.isEmpty())
            buttons.append(QJsonArray{order.toInt(), button.section(u'/', 1, 1).toInt()});
    }
    return buttons;
}

QString nameOf(SqliteConnection &connection, const char *table, qint64 id)
{
    // `table` is pasted into the SQL text, so only a table-name constant fits here; a missing row
    // gives an empty name.
    SqlQuery query(connection,
                   QStringLiteral("SELECT \"name\" FROM \"%1\" WHERE \"id\" = ?").arg(QLatin1String(table)));
    query.bindAll(id);
    return query.next() ? query.row().text(0) : QString();
}
} // namespace

// For each changed remote, the base value is its link from before the edit, as in `before`: its
// button text, or null when it was not linked. Then its "remote:<id>" field is noted as changed.
void MemoryDao::noteRemoteEdits(qint64 id, const QList<qint64> &changed, const QHash<qint64, QString> &before) const
{
    QJsonObject base;
    QStringList fields;
    for (qint64 remoteId : changed) {
        base.insert(remoteField(remoteId), linkValue(before, remoteId));
        fields << remoteField(remoteId);
    }
    // The first value since the memory last met the cloud stays.
    SyncLedger::noteBase(connection(), memoryTable(), id, base);
    noteLocalEdit(id, fields);
}

void MemoryDao::noteRemoteClash(qint64 id, qint64 remoteId, const char *clash, const QJsonValue &yours,
                                const QJsonValue &theirs) const
{
    // The notice reason as compact JSON: the clash kind, the remote's name, and this machine's and
    // the cloud's buttons as [[order, channel], ...] or null.
    const QJsonObject reason{{QStringLiteral("clash"), QLatin1String(clash)},
                             {QStringLiteral("remote"), nameOf(connection(), RemoteData::tableName, remoteId)},
                             {QStringLiteral("yours"), noticeButtons(yours)},
                             {QStringLiteral("theirs"), noticeButtons(theirs)}};
    SyncLedger::addNotice(connection(), {0, SyncLedger::NoticeKind::remoteClash, memoryTable(), id,
                                         nameOf(connection(), MemoryData::tableName, id),
                                         QString::fromUtf8(QJsonDocument(reason).toJson(QJsonDocument::Compact))});
}

// Compares the cloud's link (`theirs`, none for not linked) with the base noted before the local
// edit. It returns true when this machine's change stays waiting and false when nothing of it is
// its own. E.g. base "1/5;", cloud "2/3;": if here it is "1/5;" again the result is false; if here
// the link was removed, "deleted_here" is noted and the result is true; if here it is "1/7;",
// "changed_on_both" is noted and the result is true.
bool MemoryDao::settleRemoteHere(qint64 id, qint64 remoteId, const std::optional<QString> &theirs) const
{
    const QString key = remoteField(remoteId);
    QJsonObject base = SyncLedger::base(connection(), memoryTable(), id);
    // Noted before the earlier versions were kept: this machine's stays.
    if (!base.contains(key))
        return true;
    const QJsonValue before = base.value(key);
    const QJsonValue there = theirs ? QJsonValue(*theirs) : QJsonValue(QJsonValue::Null);
    if (there == before)
        return true;
    // Sent from here, its answer lost: this machine's own, which stays.
    if (base.value(kSentValues).toObject().value(key).toArray().contains(there)) {
        base.insert(key, there);
        SyncLedger::setBase(connection(), memoryTable(), id, base);
        return true;
    }
    // Told once: the next pull compares with what the cloud holds now.
    base.insert(key, there);
    SyncLedger::setBase(connection(), memoryTable(), id, base);
    const QJsonValue yours = linkValue(remotesSnapshot(id), remoteId);
    // Back as it was, or made alike on both: nothing of it is this machine's own.
    if (yours == before || yours == there)
        return false;
    if (yours.isNull()) {
        noteRemoteClash(id, remoteId, "deleted_here", yours, there);
        return true;
    }
    if (there.isNull()) {
        // The deletion on the other device wins, as a record's does.
        noteRemoteClash(id, remoteId, "deleted_elsewhere", yours, there);
        // Only this remote's buttons in this memory are deleted here.
        database().remoteButtonDao().deleteAllByRemoteAndMemory(remoteId, id);
        return false;
    }
    noteRemoteClash(id, remoteId, "changed_on_both", yours, there);
    return true;
}

// For each waiting "remote:<id>" field, the value about to go up (its button text from `sent`, or
// null when the remote is not in it) is passed as `extra`, so DaoBase notes it as this machine's.
// An empty `sent` passes no remote values.
void MemoryDao::noteSending(qint64 id, const QHash<qint64, QString> &sent) const
{
    QJsonObject remotes;
    if (!sent.isEmpty()) {
        for (const QString &field : localFields(id)) {
            if (field.startsWith(kRemoteFieldPrefix))
                remotes.insert(field, linkValue(sent, field.mid(kRemoteFieldPrefix.size()).toLongLong()));
        }
    }
    DaoBase::noteSending(id, remotes);
}

// Called after the cloud answers an upload. The sent-record keeps a "remotes" map from remote id
// text to the button text sent, together with "at", the write time.
void MemoryDao::noteRemotesSent(qint64 id, const QHash<qint64, QString> &sent, qint64 writtenAt) const
{
    const QJsonObject kept = SyncLedger::sent(connection(), memoryTable(), id);
    QJsonObject remotes = kept.value(QStringLiteral("remotes")).toObject();
    // What the cloud holds now: a row edited again on the way compares the
    // next pull with it, not with what it held before this upload.
    QJsonObject base = SyncLedger::base(connection(), memoryTable(), id);
    // Only "remote:<id>" fields are settled here; the others are left to DaoBase.
    for (const QString &field : localFields(id)) {
        if (!field.startsWith(kRemoteFieldPrefix))
            continue;
        const QString remoteId = field.mid(kRemoteFieldPrefix.size());
        base.insert(field, linkValue(sent, remoteId.toLongLong()));
        if (sent.contains(remoteId.toLongLong()))
            remotes.insert(remoteId, sent.value(remoteId.toLongLong()));
        else
            remotes.remove(remoteId); // its deletion went up
    }
    if (!base.isEmpty())
        SyncLedger::setBase(connection(), memoryTable(), id, base);
    // The record this write made is this machine's own, also for what an
    // earlier write sent.
    QJsonObject updated = kept;
    // With no remote left to watch, "at" and "remotes" are removed, so settleRemotesSent returns
    // at once later.
    if (remotes.isEmpty()) {
        updated.remove(QStringLiteral("at"));
        updated.remove(QStringLiteral("remotes"));
    } else {
        // Kept as text, because a 64-bit microsecond count can lose digits as a JSON number (a
        // double).
        updated.insert(QStringLiteral("at"), QString::number(writtenAt));
        updated.insert(QStringLiteral("remotes"), remotes);
    }
    SyncLedger::setSent(connection(), memoryTable(), id, updated);
}

// Checks a later cloud write against the remotes this machine sent. Nothing kept means nothing to
// check. A write time equal to "at" means the record is this machine's own write, and the notes
// stay. Otherwise the notes are read and then forgotten.
void MemoryDao::settleRemotesSent(qint64 id, qint64 writtenAt, const QHash<qint64, QString> &listed, bool deleted) const
{
    QJsonObject kept = SyncLedger::sent(connection(), memoryTable(), id);
    if (!kept.contains(QStringLiteral("remotes")))
        return;
    const qint64 sentAt = kept.value(QStringLiteral("at")).toString().toLongLong();
    if (sentAt == writtenAt)
        return;
    // Another device wrote the memory after this one. A remote sent from here
    // that its record lacks, or holds with other buttons, went with that
    // write: whether that device had seen the change cannot be known here, so
    // the user is told what replaced it.
    if (!deleted) {
        const QStringList waiting = localFields(id);
        const QJsonObject remotes = kept.value(QStringLiteral("remotes")).toObject();
        for (auto it = remotes.begin(); it != remotes.end(); ++it) {
            const qint64 remoteId = it.key().toLongLong();
            // One changed here again is settled with that change.
            if (waiting.contains(remoteField(remoteId)))
                continue;
            // A remote sent from here and missing from the cloud's record is told as deleted
            // elsewhere, whatever the write time. A differing value is told only when the write is
            // newer: e.g. sent "1/5;" at 1000, cloud "2/3;" at 2000 gives "replaced".
            if (!listed.contains(remoteId))
                noteRemoteClash(id, remoteId, "deleted_elsewhere", it.value(), QJsonValue::Null);
            else if (writtenAt > sentAt && listed.value(remoteId) != it.value().toString())
                noteRemoteClash(id, remoteId, "replaced", it.value(), listed.value(remoteId));
        }
    }
    // Once another write is seen, what was sent is forgotten, whether or not a notice was added.
    kept.remove(QStringLiteral("at"));
    kept.remove(QStringLiteral("remotes"));
    SyncLedger::setSent(connection(), memoryTable(), id, kept);
}

} // namespace kelvora
