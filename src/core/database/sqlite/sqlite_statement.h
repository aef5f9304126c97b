#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "core/database/sqlite/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kelvora {

// One prepared statement. Parameters are bound by position (1-based); result
// columns are read by name, because upgraded files order columns differently.
class SqliteStatement final {
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bind(int index, const SqlValue &value);
    void bind(int index, qint64 value);
    void bind(int index, const QString &value);
    void bindNull(int index);
    int parameterCount() const;

    // Runs to the next row; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void execute();
    // Ready to run again, with every parameter unbound.
    void reset();

    // Index of a result column by its name (for joins: "prefix.column"); -1 when absent.
    int columnIndex(const QByteArray &name) const;
    // The same, but a missing column is a programming fault and throws.
    int requireColumn(const QByteArray &name) const;

    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    SqlValue value(int column) const;

    const QString &sql() const { return m_sql; }

private:
    [[noreturn]] void fail(int rc) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    mutable std::vector<std::pair<QByteArray, int>> m_columns;
    mutable bool m_columnsRead = false;
};

} // namespace kelvora
