#include "core/database/trigram_search.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <QLoggingCategory>
#include <QStringList>

#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sqlite/sqlite_error.h"

Q_LOGGING_CATEGORY(lcTrigramSearch, "kelvora.database.search", QtWarningMsg)

namespace kelvora {

namespace {

struct Indexed {
    const char *index;
    const char *table;
    const char *column;
};
const Indexed kIndexed[] = {{TrigramSearch::memoryNames, "memory", "name"},
                            {TrigramSearch::remoteCodes, "remote", "code"},
                            {TrigramSearch::boardEntryNames, "control_board_entry", "name"}};

QString shortTable(const char *index)
{
    return QLatin1String(index) + QStringLiteral("_short");
}

QString pendingTable(const char *index)
{
    return QLatin1String(index) + QStringLiteral("_pending");
}

// The rows changed since the index last took them in: the triggers only note
// them, and the index takes them in batches (TrigramSearch::indexPending), so
// a write costs about one more row and nothing that grows with its text.
QStringList objectNames(const Indexed &i)
{
    const QString pending = pendingTable(i.index);
    return {QString::fromLatin1(i.index),
            shortTable(i.index),
            pending,
            pending + QStringLiteral("_insert"),
            pending + QStringLiteral("_delete"),
            pending + QStringLiteral("_update")};
}

// Triggers of the earlier shape, which filled both tables row by row.
QStringList legacyTriggers(const Indexed &i)
{
    QStringList names;
    for (const QString &table : {QString::fromLatin1(i.index), shortTable(i.index)})
        names << table + QStringLiteral("_insert") << table + QStringLiteral("_delete")
              << table + QStringLiteral("_update");
    return names;
}

// A row's first change since the last batch is the one kept: its text then is
// what the index holds for it ("indexed"), if it held the row at all.
QString createStatements(const Indexed &i)
{
    return QStringLiteral(
               "CREATE TABLE \"%4\" (\"gram\" TEXT NOT NULL, \"row\" INTEGER NOT NULL, "
               "PRIMARY KEY (\"gram\", \"row\")) WITHOUT ROWID;"
               "CREATE VIRTUAL TABLE \"%1\" USING fts5(\"%3\", content='%2', content_rowid='id', tokenize='trigram');"
               "CREATE TABLE \"%5\" (\"row\" INTEGER PRIMARY KEY, \"indexed\" INTEGER NOT NULL, \"old\");"
               "INSERT INTO \"%5\" (\"row\", \"indexed\") SELECT \"id\", 0 FROM \"%2\";"
               "CREATE TRIGGER \"%5_insert\" AFTER INSERT ON \"%2\" BEGIN "
               "INSERT OR IGNORE INTO \"%5\" (\"row\", \"indexed\") VALUES (new.\"id\", 0); END;"
               "CREATE TRIGGER \"%5_delete\" AFTER DELETE ON \"%2\" BEGIN "
               "INSERT OR IGNORE INTO \"%5\" VALUES (old.\"id\", 1, old.\"%3\"); END;"
               "CREATE TRIGGER \"%5_update\" AFTER UPDATE OF \"id\", \"%3\" ON \"%2\" BEGIN "
               "INSERT OR IGNORE INTO \"%5\" VALUES (old.\"id\", 1, old.\"%3\");"
               "INSERT OR IGNORE INTO \"%5\" (\"row\", \"indexed\") VALUES (new.\"id\", 0); END;")
        .arg(QLatin1String(i.index), QLatin1String(i.table), QLatin1String(i.column), shortTable(i.index),
             pendingTable(i.index));
}

QString dropStatements(const Indexed &i)
{
    QString sql;
    for (const QString &name : legacyTriggers(i) + objectNames(i).mid(3))
        sql += QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(name);
    for (const QString &name : objectNames(i).mid(0, 3))
        sql += QStringLiteral("DROP TABLE IF EXISTS \"%1\";").arg(name);
    return sql;
}

// The two-character grams of a text, one a position (the last one a single
// character), folded as LIKE folds: ASCII only. Each once.
QStringList gramsOf(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    const auto fold = [](uint c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    std::unordered_set<quint64> seen;
    QStringList grams;
    for (qsizetype n = 0; n < points.size(); ++n) {
        const char32_t gram[2] = {fold(points.at(n)), n + 1 < points.size() ? fold(points.at(n + 1)) : 0};
        if (!seen.insert(quint64(gram[0]) << 32 | gram[1]).second)
            continue;
        grams << QString::fromUcs4(gram, gram[1] ? 2 : 1);
    }
    return grams;
}

const Indexed *indexedBy(const char *index)
{
    const auto found = std::find_if(std::begin(kIndexed), std::end(kIndexed),
                                    [&](const Indexed &i) { return qstrcmp(i.index, index) == 0; });
    return found == std::end(kIndexed) ? nullptr : found;
}

// Whether the index has more than limit rows still to take in.
bool pendingOver(SqliteConnection &c, const Indexed &i, qint64 limit)
{
    SqlQuery query(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM \"%1\" LIMIT ?)").arg(pendingTable(i.index)));
    query.bindAll(limit + 1);
    query.next();
    return query.row().integer(0) > limit;
}

// Takes up to limit noted rows, lowest ids first, into both tables of the
// index; true when more are left.
bool indexBatch(SqliteConnection &c, const Indexed &i, qint64 limit)
{
    const QString pending = pendingTable(i.index);
    qint64 last = 0;
    {
        SqlQuery query(c, QStringLiteral("SELECT \"row\" FROM \"%1\" ORDER BY \"row\" LIMIT 1 OFFSET ?").arg(pending));
        query.bindAll(limit - 1);
        last = query.next() ? query.row().integer(0) : std::numeric_limits<qint64>::max();
    }
    c.transaction([&] {
        const QString shortGrams = shortTable(i.index);
        SqlQuery rows(c, QStringLiteral("SELECT p.\"row\", p.\"indexed\", p.\"old\", t.\"id\" IS NOT NULL, t.\"%3\" "
                                        "FROM \"%1\" p LEFT JOIN \"%2\" t ON t.\"id\" = p.\"row\" WHERE p.\"row\" <= ?")
                             .arg(pending, QLatin1String(i.table), QLatin1String(i.column)));
        rows.bindAll(last);
        while (rows.next()) {
            const qint64 row = rows.row().integer(0);
            if (rows.row().integer(1)) {
                for (const QString &gram : gramsOf(rows.row().text(2)))
                    SqlQuery(c, QStringLiteral("DELETE FROM \"%1\" WHERE \"gram\" = ? AND \"row\" = ?").arg(shortGrams))
                        .bindAll(gram, row)
                        .execute();
            }
            if (rows.row().integer(3)) {
                for (const QString &gram : gramsOf(rows.row().text(4)))
                    SqlQuery(c, QStringLiteral("INSERT OR IGNORE INTO \"%1\" VALUES (?, ?)").arg(shortGrams))
                        .bindAll(gram, row)
                        .execute();
            }
        }
        // The texts go from table to index in SQL, so the index gets them byte for byte.
        SqlQuery(c, QStringLiteral("INSERT INTO \"%1\" (\"%1\", rowid, \"%3\") SELECT 'delete', \"row\", \"old\" "
                                   "FROM \"%2\" WHERE \"row\" <= ? AND \"indexed\"")
                        .arg(QLatin1String(i.index), pending, QLatin1String(i.column)))
            .bindAll(last)
            .execute();
        SqlQuery(c, QStringLiteral("INSERT INTO \"%1\" (rowid, \"%3\") SELECT t.\"id\", t.\"%3\" FROM \"%2\" p "
                                   "JOIN \"%4\" t ON t.\"id\" = p.\"row\" WHERE p.\"row\" <= ?")
                        .arg(QLatin1String(i.index), pending, QLatin1String(i.column), QLatin1String(i.table)))
            .bindAll(last)
            .execute();
        SqlQuery(c, QStringLiteral("DELETE FROM \"%1\" WHERE \"row\" <= ?").arg(pending)).bindAll(last).execute();
    });
    return last != std::numeric_limits<qint64>::max() && pendingOver(c, i, 0);
}

bool hasObject(SqliteConnection &c, const QString &name)
{
    SqlQuery query(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"));
    query.bindAll(name);
    return query.next();
}

bool complete(SqliteConnection &c, const Indexed &i)
{
    for (const QString &name : objectNames(i)) {
        if (!hasObject(c, name))
            return false;
    }
    // A file an earlier build opened again may have its triggers back.
    for (const QString &name : legacyTriggers(i)) {
        if (hasObject(c, name))
            return false;
    }
    return true;
}

} // namespace

void TrigramSearch::ensure(SqliteConnection &connection)
{
    for (const Indexed &i : kIndexed) {
        if (!hasObject(connection, QLatin1String(i.table)) || complete(connection, i))
            continue;
        try {
            connection.transaction([&] {
                connection.exec(dropStatements(i));
                connection.exec(createStatements(i));
            });
        } catch (const SqliteError &error) {
            // Searches scan the table instead.
            qCWarning(lcTrigramSearch) << "No trigram index" << i.index << error.what();
        }
    }
}

bool TrigramSearch::hasPending(SqliteConnection &connection)
{
    for (const Indexed &i : kIndexed) {
        if (hasObject(connection, pendingTable(i.index)) && pendingOver(connection, i, 0))
            return true;
    }
    return false;
}

bool TrigramSearch::indexPending(SqliteConnection &connection, qint64 limit)
{
    bool more = false;
    for (const Indexed &i : kIndexed) {
        if (complete(connection, i) && pendingOver(connection, i, 0))
            more = indexBatch(connection, i, limit) || more;
    }
    return more;
}

bool TrigramSearch::available(SqliteConnection &connection)
{
    for (const Indexed &i : kIndexed) {
        if (hasObject(connection, QLatin1String(i.table)) && !complete(connection, i))
            return false;
    }
    return true;
}

void TrigramSearch::drop(SqliteConnection &connection)
{
    for (const Indexed &i : kIndexed)
        connection.exec(dropStatements(i));
}

std::optional<TrigramSearch::Candidates> TrigramSearch::candidates(SqliteConnection &connection, const char *index,
                                                                   const QString &text)
{
    const Indexed *indexed = indexedBy(index);
    if (!indexed || !complete(connection, *indexed))
        return std::nullopt;
    // A few rows not taken in yet are taken in now; many (a pull just ended,
    // a file just got its indexes) are left to the batches, and the list scans.
    if (pendingOver(connection, *indexed, catchUpLimit))
        return std::nullopt;
    if (pendingOver(connection, *indexed, 0))
        indexBatch(connection, *indexed, catchUpLimit);
    if (const std::optional<QString> match = matchQuery(text))
        return Candidates{QStringLiteral("SELECT rowid FROM \"%1\" WHERE \"%1\" MATCH ?").arg(QLatin1String(index)),
                          {*match}};
    const QList<uint> points = text.toUcs4();
    QList<char32_t> chars(points.begin(), points.end());
    if (chars.isEmpty() || chars.size() > 2 || chars.contains(U'%') || chars.contains(U'_'))
        return std::nullopt;
    for (char32_t &c : chars) {
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
    }
    const QString table = shortTable(index);
    const QString gram = QString::fromUcs4(chars.constData(), chars.size());
    if (chars.size() == 2)
        return Candidates{QStringLiteral("SELECT \"row\" FROM \"%1\" WHERE \"gram\" = ?").arg(table), {gram}};
    // One character: the grams it begins, up to the next code point (text sorts by code point).
    const char32_t first = chars.first();
    if ((first >= 0xD800 && first < 0xE000) || first >= 0x10FFFF)
        return std::nullopt;
    const char32_t next = first == 0xD7FF ? 0xE000 : first + 1;
    return Candidates{QStringLiteral("SELECT \"row\" FROM \"%1\" WHERE \"gram\" >= ? AND \"gram\" < ?").arg(table),
                      {gram, QString::fromUcs4(&next, 1)}};
}

bool TrigramSearch::fewer(SqliteConnection &connection, const Candidates &candidates, qint64 limit)
{
    SqlQuery query(connection,
                   QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT * FROM (%1) LIMIT ?)").arg(candidates.select));
    int n = 1;
    for (const QString &arg : candidates.args)
        query.bind(n++, arg);
    query.bind(n, limit);
    query.next();
    return query.row().integer(0) < limit;
}

std::optional<QString> TrigramSearch::matchQuery(const QString &text)
{
    // Runs are counted in characters (code points), as the tokenizer counts them.
    QStringList phrases;
    QList<char32_t> run;
    const auto close = [&] {
        if (run.size() >= 3) {
            QString phrase = QString::fromUcs4(run.constData(), run.size());
            phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            phrases << QLatin1Char('"') + phrase + QLatin1Char('"');
        }
        run.clear();
    };
    for (const char32_t c : text.toUcs4()) {
        if (c == U'%' || c == U'_')
            close();
        else
            run.append(c);
    }
    close();
    if (phrases.isEmpty())
        return std::nullopt;
    return phrases.join(QStringLiteral(" AND "));
}

} // namespace kelvora
