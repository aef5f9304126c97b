/*
 * Wraps one sqlite3 handle. SqlQuery borrows a prepared statement cached by its SQL text and marks
 * it busy while in use; a nested query with the same text gets its own statement. exec runs
 * unprepared text and turns failures into SqliteError. begin, commit and rollback nest
 * transactions through numbered savepoints, tracked by m_depth.
 */
#include "core/database/sqlite/sqlite_connection.h"

#include <sqlite3.h>

#include "core/database/sqlite/sqlite_error.h"

namespace kelvora {

SqlQuery::SqlQuery(SqliteConnection &connection, const QString &sql)
{
    // operator[] creates an empty cache entry on first use, and the statement is prepared once for
    // that text.
    auto &cached = connection.m_cache[sql];
    if (!cached.statement)
        cached.statement = std::make_unique<SqliteStatement>(connection.m_db, sql);
    // A statement of its own, owned by this query and freed with it, leaves the outer query's
    // cursor untouched.
    if (cached.busy) {
        // The same text is already running further up the stack: use a fresh one.
        m_owned = std::make_unique<SqliteStatement>(connection.m_db, sql);
        m_statement = m_owned.get();
        return;
    }
    cached.busy = true;
    m_busyFlag = &cached.busy;
    m_statement = cached.statement.get();
}

SqlQuery::~SqlQuery()
{
    // The statement is reset on destruction so the cached one can run again. Only a borrowed
    // statement clears its busy flag.
    m_statement->reset();
    if (m_busyFlag)
        *m_busyFlag = false;
}

SqliteConnection::SqliteConnection(const QString &path)
{
    // The file is created if missing. NOMUTEX leaves SQLite without a per-connection mutex, so the
    // connection is used from one thread.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may allocate a handle even on failure; it is read for the message and
        // then closed.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(rc, "Cannot open the database file " + path.toStdString() + ": " + message);
    }
    // Extended result codes make SqliteError carry codes such as SQLITE_READONLY_* variants;
    // callers compare with primaryCode.
    sqlite3_extended_result_codes(m_db, 1);
    // Another process holding the file gets a short grace period, then a clear error.
    sqlite3_busy_timeout(m_db, 2000);
}

SqliteConnection::~SqliteConnection()
{
    m_cache.clear(); // statements first, then the connection
    sqlite3_close_v2(m_db);
}

void SqliteConnection::exec(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is sqlite3_exec's own when there is one, otherwise the generic text for the
        // code. The SQL in it is cut to 200 characters.
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(m_db), message + " in: " + sql.left(200).toStdString());
    }
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

int SqliteConnection::userVersion()
{
    SqlQuery query(*this, QStringLiteral("PRAGMA user_version"));
    return query.next() ? int(query.row().integer(0)) : 0;
}

bool SqliteConnection::hasTable(const QString &table)
{
    SqlQuery query(*this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.bindAll(table);
    return query.next();
}

bool SqliteConnection::hasColumn(const QString &table, const QString &column)
{
    SqlQuery query(*this, QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"));
    query.bindAll(table, column);
    return query.next();
}

void SqliteConnection::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is an int we produced ourselves.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void SqliteConnection::begin()
{
    // Depth 0 opens a real transaction; deeper levels open savepoints. For example, a begin at
    // depth 1 creates sp1, and the matching commit decrements to 1 and releases sp1.
    exec(m_depth == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    ++m_depth;
}

void SqliteConnection::commit()
{
    --m_depth;
    try {
        exec(m_depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE sp%1").arg(m_depth));
    } catch (...) {
        ++m_depth; // the caller's rollback undoes this level
        throw;
    }
}

void SqliteConnection::rollback()
{
    --m_depth;
    try {
        if (m_depth == 0) {
            // SQLite may already have rolled back after some errors; ROLLBACK is issued only while
            // a transaction is still open.
            if (!sqlite3_get_autocommit(m_db))
                exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE follows to
            // remove it.
            exec(QStringLiteral("ROLLBACK TO sp%1").arg(m_depth));
            exec(QStringLiteral("RELEASE sp%1").arg(m_depth));
        }
    } catch (...) {
        // The original error matters more than a failed rollback.
    }
}

} // namespace kelvora
