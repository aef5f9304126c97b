/*
 * Reads and writes rows of the "file" table through the shared query helpers and the table writer.
 * Every lookup here returns only rows whose is_deleted is 0. findAll builds its WHERE clause from
 * optional filters and binds their values in the order the conditions were added, while findOne is
 * limited to firmware scope. New rows are always firmware-scope, and deleting a row only sets its
 * deleted mark.
 */
#include "core/database/daos/file_dao.h"

#include "core/database/tables/table_writer.h"

namespace kelvora {

// An empty sync key: init() makes no sync_status row for this kind.
FileDao::FileDao(AppDatabase &db) : DaoBase(db, FileData::tableName, QString()) {}

std::optional<FileData> FileDao::findOneBy(const char *column, const SqlValue &value) const
{
    // `true` adds is_deleted = 0, so a deleted row is never found by any column.
    return findOneByColumn<FileData>(connection(), column, value, true);
}

QList<FileData> FileDao::findAll(const std::optional<QString> &pathPrefix, const std::optional<QString> &scope) const
{
    QStringList conditions;
    std::vector<SqlValue> args;
    if (pathPrefix) {
        // Only '%' is appended, so '%' or '_' inside the prefix still act as LIKE wildcards; e.g.
        // "fw/" becomes "fw/%".
        conditions << QStringLiteral("\"path\" LIKE ?");
        args.emplace_back(*pathPrefix + QLatin1Char('%'));
    }
    if (scope) {
        conditions << QStringLiteral("\"scope\" = ?");
        args.emplace_back(*scope);
    }
    // Always added last, so the joined WHERE clause is never empty, even with no filter given.
    conditions << QStringLiteral("\"is_deleted\" = 0");
    SqlQuery query(connection(), QStringLiteral("SELECT * FROM \"file\" WHERE ") +
                                     conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") +
                                     serverOrder(QStringLiteral("file")));
    // Placeholders are numbered from 1 in the order the conditions were pushed, which is also the
    // order of `args`.
    int index = 1;
    for (const SqlValue &arg : args)
        query.bind(index++, arg);
    QList<FileData> rows;
    while (query.next())
        rows.append(FileData::fromRow(query.row()));
    return rows;
}

std::optional<FileData> FileDao::findOne(const QString &path) const
{
    // There is no ORDER BY, so if several live firmware rows share a path, which one LIMIT 1
    // yields is not defined by SQL.
    SqlQuery query(connection(), QStringLiteral("SELECT * FROM \"file\" WHERE \"path\" = ? AND \"is_deleted\" = 0 AND "
                                                "\"scope\" = 'firmware' LIMIT 1"));
    query.bindAll(path);
    if (!query.next())
        return std::nullopt;
    return FileData::fromRow(query.row());
}

qint64 FileDao::insert(const QString &path) const
{
    FileCompanion row = FileCompanion::insert(path, FileScope::firmware);
    // The deleted mark is set explicitly rather than left to whatever the companion holds by
    // default.
    row.isDeleted = false;
    return insertRow(connection(), row);
}

int FileDao::markAsDeleted(qint64 id) const
{
    // Only the deleted mark is set on the companion, so that is the one column this update writes;
    // returns what updateRows gives back.
    FileCompanion row;
    row.isDeleted = true;
    return updateRows(connection(), row, QStringLiteral("\"id\" = ?"), {id});
}

} // namespace kelvora
