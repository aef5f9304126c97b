#pragma once

#include <functional>
#include <stdexcept>

#include <QString>

#include "core/database/sqlite/sql_value.h"
#include "core/database/tables/table_schema.h"

namespace kelvora {

class SqliteConnection;

// A write refused before it reached SQLite (a required column missing).
class DbValidationError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

enum class InsertMode { plain, orIgnore, orReplace };

// Inserts the present columns of a partial row, after checking that every
// required column is there. Returns the new row id.
qint64 insertColumns(SqliteConnection &connection, const TableDef &table, const ColumnMap &columns, InsertMode mode,
                     const std::function<QString()> &rowText);
// Updates the rows matched by `where` (SQL with ? placeholders, bound to
// `whereArgs`) with the present columns. Returns the number of rows changed.
int updateColumns(SqliteConnection &connection, const TableDef &table, const ColumnMap &columns, const QString &where,
                  const std::vector<SqlValue> &whereArgs);

// The table a partial row is written to: the current schema's, unless the row
// belongs to the earlier build's.
template <class Companion> const TableDef &tableOfRow()
{
    const QString name = QString::fromLatin1(Companion::tableName);
    if constexpr (requires { Companion::previousSchema; })
        return previousTable(name);
    else
        return currentTable(name);
}

template <class Companion>
qint64 insertRow(SqliteConnection &connection, const Companion &row, InsertMode mode = InsertMode::plain)
{
    static const TableDef &table = tableOfRow<Companion>();
    return insertColumns(connection, table, row.toColumns(), mode, [&row] { return row.toString(); });
}

template <class Companion>
int updateRows(SqliteConnection &connection, const Companion &row, const QString &where,
               const std::vector<SqlValue> &whereArgs)
{
    static const TableDef &table = tableOfRow<Companion>();
    return updateColumns(connection, table, row.toColumns(), where, whereArgs);
}

// The select list of a table's columns for a join: "alias"."col" AS "prefix.col", ...
QString selectColumns(const QString &table, const QString &alias, const QString &prefix);
QString selectColumns(const TableDef &table, const QString &alias, const QString &prefix);

} // namespace kelvora
