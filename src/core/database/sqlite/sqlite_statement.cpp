/*
 * Wraps one SQLite prepared statement. The constructor compiles the text once; bind calls set
 * 1-based parameters; step and execute drive it; the column readers fetch values from the current
 * row. Every failing SQLite call ends in fail, which throws a SqliteError carrying the
 * connection's extended code and the start of the SQL. Column names are read on the first lookup
 * by name and kept for the statement's life. reset returns the statement for reuse with all
 * bindings cleared.
 */
#include "core/database/sqlite/sqlite_statement.h"

#include <cstdlib>
#include <new>

#include <QStringEncoder>

#include <sqlite3.h>

#include "core/database/sqlite/sqlite_error.h"

namespace kelvora {

// SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, as the
// connection's cache does. If preparation fails, the throw means no object exists, so the
// destructor never runs.
SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail(int rc) const
{
    // The thrown code is the connection's extended code, which primaryCode masks down to its low
    // byte; rc appears only in the message. The SQL is cut to 200 characters so a long statement
    // cannot swamp the message.
    throw SqliteError(sqlite3_extended_errcode(m_db), std::string(sqlite3_errmsg(m_db)) + " (code " +
                                                          std::to_string(rc) +
                                                          ") in: " + m_sql.left(200).toStdString());
}

// Dispatches on the type the variant holds. Anything other than qint64, QString or double, such as
// the empty std::monostate, binds SQL NULL.
void SqliteStatement::bind(int index, const SqlValue &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        bind(index, *i);
    else if (const auto *s = std::get_if<QString>(&value))
        bind(index, *s);
    else if (const auto *d = std::get_if<double>(&value)) {
        if (const int rc = sqlite3_bind_double(m_stmt, index, *d); rc != SQLITE_OK)
            fail(rc);
    } else
        bindNull(index);
}

void SqliteStatement::bind(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bind(int index, const QString &value)
{
    // A null QString is still text: the empty text, never SQL NULL.
    // Encoded once, straight into memory SQLite then owns: binding UTF-16
    // made SQLite copy the text and convert it again, two allocations a value.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // requiredSpace is an upper bound on the UTF-8 size. The extra byte keeps the request above
    // zero even for empty text, so a null result can only mean exhaustion.
    auto *text = static_cast<char *>(std::malloc(size_t(encoder.requiredSpace(value.size())) + 1));
    if (!text)
        throw std::bad_alloc();
    char *end = encoder.appendToBuffer(text, value);
    // The length passed is the bytes actually written, not the buffer size. SQLite calls std::free
    // on the buffer once it is done with it, and also when the bind itself fails, so the throw
    // leaves nothing allocated.
    const int rc = sqlite3_bind_text64(m_stmt, index, text, sqlite3_uint64(end - text), std::free, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        fail(rc);
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

bool SqliteStatement::step()
{
    // ROW and DONE are the only non-error results. Because fail never returns, no value is needed
    // after it.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before throwing so that a failed run is not left half-stepped inside
    // the connection's cache.
    sqlite3_reset(m_stmt);
    fail(rc);
}

void SqliteStatement::execute()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // Bindings are cleared as well, so a parameter the next user leaves unbound reads as NULL
    // rather than an earlier value.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnIndex(const QByteArray &name) const
{
    // The names are fetched once into mutable members, so const readers can use the lookup.
    if (!m_columnsRead) {
        const int count = sqlite3_column_count(m_stmt);
        m_columns.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            m_columns.emplace_back(QByteArray(sqlite3_column_name(m_stmt, i)), i);
        m_columnsRead = true;
    }
    // Linear scan comparing exact bytes: names are case-sensitive, and when a name is duplicated
    // its first column wins. For example, with SELECT id, name, "name" gives 1 and "Name" gives
    // -1.
    for (const auto &[columnName, index] : m_columns) {
        if (columnName == name)
            return index;
    }
    return -1;
}

int SqliteStatement::requireColumn(const QByteArray &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw std::logic_error("No column \"" + name.toStdString() +
                               "\" in the result of: " + m_sql.left(200).toStdString());
    return index;
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched as UTF-16 before its size is asked for, so the byte count matches that
    // form. The count is halved into code units: 10 bytes give 5. SQL NULL yields a null pointer
    // and so a null QString.
    const auto *data = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
    const int bytes = sqlite3_column_bytes16(m_stmt, column);
    return data ? QString::fromUtf16(data, bytes / 2) : QString();
}

SqlValue SqliteStatement::value(int column) const
{
    // Maps the column's storage class to the variant. Every other class, which leaves BLOB, is
    // read as text.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return integer(column);
    case SQLITE_FLOAT:
        return real(column);
    case SQLITE_NULL:
        return std::monostate{};
    default:
        return text(column);
    }
}

} // namespace kelvora
