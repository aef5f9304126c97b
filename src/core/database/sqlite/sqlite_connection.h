#pragma once

#include <exception>
#include <memory>
#include <unordered_map>

#include <QHash>
#include <QString>

#include "core/database/sqlite/sqlite_statement.h"

struct sqlite3;

namespace kelvora {

class SqliteConnection;

// A cached statement lent for one use: parameters are bound in order, rows read
// by name; it is reset when the lease ends.
class SqlQuery final {
public:
    SqlQuery(SqliteConnection &connection, const QString &sql);
    ~SqlQuery();
    SqlQuery(const SqlQuery &) = delete;
    SqlQuery &operator=(const SqlQuery &) = delete;

    template <class... Args> SqlQuery &bindAll(const Args &...values)
    {
        int index = 1;
        (bindOne(index++, values), ...);
        return *this;
    }
    SqlQuery &bind(int index, const SqlValue &value)
    {
        m_statement->bind(index, value);
        return *this;
    }

    bool next() { return m_statement->step(); }
    void execute() { m_statement->execute(); }
    SqliteStatement &row() { return *m_statement; }
    const SqliteStatement &row() const { return *m_statement; }

private:
    void bindOne(int index, qint64 value) { m_statement->bind(index, value); }
    void bindOne(int index, int value) { m_statement->bind(index, qint64(value)); }
    void bindOne(int index, bool value) { m_statement->bind(index, qint64(value ? 1 : 0)); }
    void bindOne(int index, const QString &value) { m_statement->bind(index, value); }
    void bindOne(int index, const SqlValue &value) { m_statement->bind(index, value); }
    void bindOne(int index, std::nullptr_t) { m_statement->bindNull(index); }

    SqliteStatement *m_statement = nullptr;
    std::unique_ptr<SqliteStatement> m_owned;
    bool *m_busyFlag = nullptr;
};

// The one connection to a database file. It belongs to one thread; prepared
// statements are kept by their text and reused.
class SqliteConnection final {
public:
    // Opens (creating if absent) the file for reading and writing.
    explicit SqliteConnection(const QString &path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Runs SQL text that takes no parameters (schema statements).
    void exec(const QString &sql);
    qint64 lastInsertRowId() const;
    int changes() const;

    int userVersion();
    void setUserVersion(int version);

    // What the schema holds now: a file of another build may lack either.
    bool hasTable(const QString &table);
    bool hasColumn(const QString &table, const QString &column);

    // Runs `action` in a transaction: commits when it returns, rolls back when it
    // throws. Inside another transaction it is a savepoint that undoes only its own writes.
    template <class F> auto transaction(F &&action) -> decltype(action())
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(action())>) {
                action();
                commit();
            } else {
                auto result = action();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    bool inTransaction() const { return m_depth > 0; }

    sqlite3 *handle() const { return m_db; }

private:
    friend class SqlQuery;
    struct CachedStatement {
        std::unique_ptr<SqliteStatement> statement;
        bool busy = false;
    };

    void begin();
    void commit();
    void rollback();

    sqlite3 *m_db = nullptr;
    int m_depth = 0;
    std::unordered_map<QString, CachedStatement> m_cache;
};

} // namespace kelvora
