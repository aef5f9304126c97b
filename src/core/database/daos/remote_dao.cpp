/*
 * Reads and writes remote rows: lookups by one column, a left join of each remote with its
 * buttons, a check that a code is linked to a memory, and inserts and updates that come either
 * from a local edit or from the server. Local writes set toExport, while insertFromServer clears
 * it. The join and the membership check both skip rows whose is_deleted is set. updateFromServer
 * and updateServerMetadata work on an existing local id and never change the stored code.
 */
#include "core/database/daos/remote_dao.h"

#include "core/database/tables/table_writer.h"

namespace kelvora {

RemoteDao::RemoteDao(AppDatabase &db) : DaoBase(db, RemoteData::tableName, QStringLiteral("remotes")) {}

std::optional<RemoteData> RemoteDao::findOneBy(const char *column, const SqlValue &value) const
{
    return findOneByColumn<RemoteData>(connection(), column, value);
}

QList<RemoteJoined> RemoteDao::joined(const QString &where, const SqlValue &value) const
{
    // The where text is pasted into the statement as it stands, so callers pass a fixed fragment
    // with exactly one placeholder, which is bound at index 1. Columns come back prefixed r and b
    // so that both records can be read from one row.
    SqlQuery query(
        connection(),
        QStringLiteral("SELECT ") + selectColumns(QStringLiteral("remote"), QStringLiteral("r"), QStringLiteral("r")) +
            QStringLiteral(", ") +
            selectColumns(QStringLiteral("remote_button"), QStringLiteral("b"), QStringLiteral("b")) +
            QStringLiteral(" FROM \"remote\" r LEFT OUTER JOIN \"remote_button\" b ON b.\"remote\" = r.\"id\" "
                           "WHERE ") +
            where + QStringLiteral(" AND r.\"is_deleted\" = 0"));
    query.bind(1, value);
    QList<RemoteJoined> rows;
    while (query.next()) {
        // With the outer join, a remote that has three buttons gives three rows, each repeating
        // the remote. A remote with no buttons gives one row whose b.id is NULL, so its button
        // stays empty.
        RemoteJoined row{RemoteData::fromRow(query.row(), "r"), std::nullopt};
        if (!query.row().isNull(query.row().requireColumn("b.id")))
            row.button = RemoteButtonData::fromRow(query.row(), "b");
        rows.append(std::move(row));
    }
    return rows;
}

// The result is a list rather than one record: one entry per button, a single entry with no
// button, or an empty list when the id is missing or deleted.
QList<RemoteJoined> RemoteDao::findOne(qint64 id) const
{
    return joined(QStringLiteral("r.\"id\" = ?"), id);
}

QList<RemoteJoined> RemoteDao::findOneByCode(const QString &code) const
{
    return joined(QStringLiteral("r.\"code\" = ?"), code);
}

// Returns true only when a remote with this code, not marked deleted, is linked to memoryId. One
// matching row is enough, hence LIMIT 1.
bool RemoteDao::existsInMemory(const QString &code, qint64 memoryId) const
{
    SqlQuery query(connection(), QStringLiteral("SELECT 1 FROM \"remote\" r INNER JOIN \"memory_remote_relation\" l ON "
                                                "l.\"remote\" = r.\"id\" WHERE r.\"code\" = ? AND l.\"memory\" = ? AND "
                                                "r.\"is_deleted\" = 0 LIMIT 1"));
    query.bindAll(code, memoryId);
    return query.next();
}

qint64 RemoteDao::insert(const QString &name, const QString &code, const QString &counter, const QString &type) const
{
    // The counter is set separately because RemoteCompanion::insert takes only name, code and
    // type.
    RemoteCompanion row = RemoteCompanion::insert(name, code, type);
    row.counter = counter;
    row.toExport = true;
    const qint64 id = insertRow(connection(), row);
    noteCreatedHere(id);
    return id;
}

void RemoteDao::updateLocal(qint64 id, const QString &name, const QString &code, const QString &counter,
                            const QString &type) const
{
    // A fresh record carrying only the update time, the export flag and the four edited fields.
    RemoteCompanion row;
    row.updatedAtLocal = storeNow();
    row.toExport = true;
    row.name = name;
    row.code = code;
    row.counter = counter;
    row.type = type;
    // The stored row is compared field by field before it is overwritten. A missing counter
    // compares as an empty string, so NULL against "" counts as unchanged. When no row has this
    // id, no edit is noted, but the update below still runs.
    if (const std::optional<RemoteData> before = findOneBy("id", id))
        noteLocalEdit(id, changing({{"name", before->name != name},
                                    {"code", before->code != code},
                                    {"counter", before->counter.value_or(QString()) != counter},
                                    {"type", before->type != type}}));
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
}

qint64 RemoteDao::insertFromServer(const RemoteCompanion &from) const
{
    // The server's ids and fields are copied, and toExport stays false so the row is not queued to
    // be sent back.
    RemoteCompanion row;
    row.serverId = from.serverId;
    row.serverDocumentId = from.serverDocumentId;
    row.name = from.name;
    row.code = from.code;
    row.counter = from.counter;
    row.type = from.type;
    row.isDeleted = false;
    row.toExport = false;
    return insertRow(connection(), row);
}

qint64 RemoteDao::updateFromServer(const RemoteCompanion &from) const
{
    // The code is the remote's identity on the radio and stays as stored.
    RemoteCompanion row;
    row.name = from.name;
    row.counter = from.counter;
    row.type = from.type;
    // from.id must hold the local id: value() throws std::bad_optional_access when it is empty.
    // That same id is returned.
    mergeFromServer(row, from.id.value());
    return from.id.value();
}

void RemoteDao::updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId) const
{
    // Only the two server ids are set, so the remote's own fields and its export flag are not
    // touched here.
    RemoteCompanion row;
    row.serverId = serverId;
    row.serverDocumentId = documentId;
    updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
}

} // namespace kelvora
