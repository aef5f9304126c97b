/*
 * Turns a table's column list into checked SQLite inserts and updates, and into aliased select
 * lists. insertColumns runs validateInsert, which reads a per-thread cached plan of required and
 * not-null columns. It then takes statement text from a per-thread cache keyed by table, mode and
 * column set, and binds the values in column order. updateColumns does its own null check and
 * builds its text on each call. Both throw DbValidationError before any statement is prepared when
 * a check fails.
 */
#include "core/database/tables/table_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/database/sqlite/sqlite_connection.h"

namespace kelvora {

namespace {

// Linear search by exact name, so the required-column check costs one pass over the row for each
// required column.
bool hasEntry(const ColumnMap &columns, const QByteArray &name)
{
    for (const ColumnEntry &entry : columns) {
        if (name == entry.name)
            return true;
    }
    return false;
}

// What validation needs of a table, worked out once per table.
struct ValidationPlan {
    std::vector<QByteArray> required; // member names follow from these
    // Columns that may not hold null; the error message reports a null value only for columns
    // listed here.
    std::vector<QByteArray> notNull;
};

const ValidationPlan &planFor(const TableDef &table)
{
    // Cached per thread and keyed by the table's address, so a plan is built once per table per
    // thread and needs no locking; entries are never removed.
    thread_local std::unordered_map<const TableDef *, ValidationPlan> plans;
    auto [it, inserted] = plans.try_emplace(&table);
    // Only a newly created, empty entry is filled; later calls return it as first built.
    if (inserted) {
        for (const ColumnDef &column : table.columns) {
            // Enumerations are left to the database's NOT NULL check.
            if ((table.name == QLatin1String("user") && column.name == QLatin1String("role")) ||
                (table.name == QLatin1String("file") && column.name == QLatin1String("scope")))
                continue;
            if (column.isRequired())
                it->second.required.push_back(column.name.toLatin1());
            if (!column.nullable)
                it->second.notNull.push_back(column.name.toLatin1());
        }
    }
    return it->second;
}

void validateInsert(const TableDef &table, const ColumnMap &columns, const std::function<QString()> &rowText)
{
    const ValidationPlan &plan = planFor(table);
    bool ok = true;
    // Fast pass: a missing required column, or any null value even in a nullable column, sends the
    // row to the slower pass that builds the message.
    for (const QByteArray &name : plan.required)
        ok = ok && hasEntry(columns, name);
    for (const ColumnEntry &entry : columns)
        ok = ok && !std::holds_alternative<std::monostate>(entry.value);
    if (ok)
        return;
    // Walks the schema's columns in order, so messages follow that order. A null outside notNull
    // adds nothing, and an empty result throws nothing: a nullable column holding null fails the
    // fast pass but the insert still goes on.
    QString failures;
    for (const ColumnDef &column : table.columns) {
        const QByteArray name = column.name.toLatin1();
        const ColumnEntry *entry = nullptr;
        // No break, so when a name appears twice the last entry is the one checked.
        for (const ColumnEntry &e : columns) {
            if (name == e.name)
                entry = &e;
        }
        const bool checked = std::find(plan.notNull.begin(), plan.notNull.end(), name) != plan.notNull.end();
        if (entry && checked && std::holds_alternative<std::monostate>(entry->value))
            failures += QStringLiteral("• ") + memberName(column.name) +
                        QStringLiteral(": This column is not nullable and doesn't have a default value. Null fields "
                                       "thus can't be inserted.\n");
        else if (!entry && std::find(plan.required.begin(), plan.required.end(), name) != plan.required.end())
            failures += QStringLiteral("• ") + memberName(column.name) +
                        QStringLiteral(": This value was required, but isn't present\n");
    }
    if (!failures.isEmpty())
        throw DbValidationError(
            (QStringLiteral("Sorry, ") + rowText() + QStringLiteral(" cannot be used for that because: \n") + failures)
                .toStdString());
}

// The statement text of an insert, kept per table, column set and mode.
const QString &insertSql(const TableDef &table, const ColumnMap &columns, InsertMode mode)
{
    // References to unordered_map values stay valid when other keys are added later, so the
    // returned reference can be held across calls.
    thread_local std::unordered_map<std::string, QString> texts;
    std::string key;
    key.reserve((columns.size() + 2) * sizeof(void *));
    // The key is the table's address and the mode as pointer-sized words, then the raw bytes of
    // each entry's name member in order; the same table, mode and names in the same order reuse
    // one text.
    const void *head[2] = {&table, reinterpret_cast<const void *>(quintptr(mode))};
    key.append(reinterpret_cast<const char *>(head), sizeof(head));
    for (const ColumnEntry &entry : columns)
        key.append(reinterpret_cast<const char *>(&entry.name), sizeof(entry.name));
    auto [it, inserted] = texts.try_emplace(std::move(key));
    if (!inserted)
        return it->second;
    QString &sql = it->second;
    sql += mode == InsertMode::orIgnore    ? QStringLiteral("INSERT OR IGNORE INTO \"")
           : mode == InsertMode::orReplace ? QStringLiteral("INSERT OR REPLACE INTO \"")
                                           : QStringLiteral("INSERT INTO \"");
    sql += table.name;
    // A row with no columns inserts the schema defaults, with no column list or placeholders.
    if (columns.empty()) {
        sql += QStringLiteral("\" DEFAULT VALUES");
        return sql;
    }
    sql += QStringLiteral("\" (");
    QString values;
    // Example: columns a and b on table t in plain mode give INSERT INTO "t" ("a", "b") VALUES (?,
    // ?).
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            sql += QStringLiteral(", ");
            values += QStringLiteral(", ");
        }
        sql += QLatin1Char('"') + QLatin1String(columns[i].name) + QLatin1Char('"');
        values += QLatin1Char('?');
    }
    sql += QStringLiteral(") VALUES (") + values + QLatin1Char(')');
    return sql;
}

QString quoted(const char *name)
{
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

} // namespace

qint64 insertColumns(SqliteConnection &connection, const TableDef &table, const ColumnMap &columns, InsertMode mode,
                     const std::function<QString()> &rowText)
{
    validateInsert(table, columns, rowText);
    SqlQuery query(connection, insertSql(table, columns, mode));
    // Placeholders are 1-based and follow entry order, so entry i binds to position i + 1.
    for (size_t i = 0; i < columns.size(); ++i)
        query.bind(int(i) + 1, columns[i].value);
    query.execute();
    return connection.lastInsertRowId();
}

int updateColumns(SqliteConnection &connection, const TableDef &table, const ColumnMap &columns, const QString &where,
                  const std::vector<SqlValue> &whereArgs)
{
    for (const ColumnEntry &entry : columns) {
        // Entries naming no column of this table are not checked here.
        const ColumnDef *column = table.column(QLatin1String(entry.name));
        if (column && !column->nullable && std::holds_alternative<std::monostate>(entry.value))
            throw DbValidationError(
                (QStringLiteral("Sorry, the update of ") + table.name +
                 QStringLiteral(" cannot be used for that because: \n• ") + memberName(column->name) +
                 QStringLiteral(": This column is not nullable and doesn't have a default value. Null fields thus "
                                "can't be inserted.\n"))
                    .toStdString());
    }
    // Checked after validation, so a null in a non-nullable column still throws, but an empty
    // update prepares no statement.
    if (columns.empty())
        return 0;
    QString sql = QStringLiteral("UPDATE \"") + table.name + QStringLiteral("\" SET ");
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            sql += QStringLiteral(", ");
        sql += quoted(columns[i].name) + QStringLiteral(" = ?");
    }
    sql += QStringLiteral(" WHERE ") + where;
    SqlQuery query(connection, sql);
    // SET placeholders come before those in where, so column values bind first and whereArgs
    // continue; two columns and one where argument bind 1, 2, then 3.
    int index = 1;
    for (const ColumnEntry &entry : columns)
        query.bind(index++, entry.value);
    for (const SqlValue &arg : whereArgs)
        query.bind(index++, arg);
    query.execute();
    return connection.changes();
}

QString selectColumns(const QString &table, const QString &alias, const QString &prefix)
{
    // Resolves the name in the current schema only, never a previous build's table.
    return selectColumns(currentTable(table), alias, prefix);
}

QString selectColumns(const TableDef &table, const QString &alias, const QString &prefix)
{
    QStringList parts;
    for (const ColumnDef &column : table.columns)
        parts << QStringLiteral("\"%1\".\"%2\" AS \"%3.%2\"").arg(alias, column.name, prefix);
    return parts.join(QStringLiteral(", "));
}

} // namespace kelvora
