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

QString takenTable(const char *index)
{
    return QLatin1String(index) + QStringLiteral("_taken");
}

// The index holds the rows up to the id in "taken" (new rows have higher ids:
// the tables count their ids up), except those noted in "pending": changed or
// deleted since, with the text the index holds for them. Writes cost little:
// an insert nothing, an edit one noted row; the index takes rows in later, in
// batches (TrigramSearch::indexPending), at a cost that grows with the text's
// length and no faster.
QStringList objectNames(const Indexed &i)
{
    const QString pending = pendingTable(i.index);
    return {QString::fromLatin1(i.index),
            shortTable(i.index),
            pending,
            takenTable(i.index),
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
    const QString taken = QStringLiteral("(SELECT \"up_to\" FROM \"%1\")").arg(takenTable(i.index));
    return QStringLiteral(
               "CREATE TABLE \"%4\" (\"gram\" TEXT NOT NULL, \"row\" INTEGER NOT NULL, "
               "PRIMARY KEY (\"gram\", \"row\")) WITHOUT ROWID;"
               "CREATE VIRTUAL TABLE \"%1\" USING fts5(\"%3\", content='%2', content_rowid='id', tokenize='trigram');"
               "CREATE TABLE \"%5\" (\"row\" INTEGER PRIMARY KEY, \"indexed\" INTEGER NOT NULL, \"old\");"
               "CREATE TABLE \"%6\" (\"up_to\" INTEGER NOT NULL);"
               "INSERT INTO \"%6\" VALUES (0);"
               "CREATE TRIGGER \"%5_delete\" AFTER DELETE ON \"%2\" WHEN old.\"id\" <= %7 BEGIN "
               "INSERT OR IGNORE INTO \"%5\" VALUES (old.\"id\", 1, old.\"%3\"); END;"
               "CREATE TRIGGER \"%5_update\" AFTER UPDATE OF \"id\", \"%3\" ON \"%2\" BEGIN "
               "INSERT OR IGNORE INTO \"%5\" SELECT old.\"id\", 1, old.\"%3\" WHERE old.\"id\" <= %7;"
               "INSERT OR IGNORE INTO \"%5\" SELECT new.\"id\", 0, NULL "
               "WHERE new.\"id\" <> old.\"id\" AND new.\"id\" <= %7; END;")
        .arg(QLatin1String(i.index), QLatin1String(i.table), QLatin1String(i.column), shortTable(i.index),
             pendingTable(i.index), takenTable(i.index), taken);
}

QString dropStatements(const Indexed &i)
{
    QString sql;
    for (const QString &name : legacyTriggers(i) + objectNames(i).mid(4))
        sql += QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(name);
    // The earlier shape of this one noted inserts too.
    sql += QStringLiteral("DROP TRIGGER IF EXISTS \"%1_insert\";").arg(pendingTable(i.index));
    for (const QString &name : objectNames(i).mid(0, 4))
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
    SqlQuery query(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM \"%1\" UNION ALL SELECT 1 FROM \"%2\" "
                                     "WHERE \"id\" > (SELECT \"up_to\" FROM \"%3\") LIMIT ?)")
                          .arg(pendingTable(i.index), QLatin1String(i.table), takenTable(i.index)));
    query.bindAll(limit + 1);
    query.next();
    return query.row().integer(0) > limit;
}

// The one value a query gives, or none.
qint64 single(SqliteConnection &c, const QString &sql, std::initializer_list<qint64> args, qint64 none)
{
    SqlQuery query(c, sql);
    int n = 1;
    for (const qint64 arg : args)
        query.bind(n++, arg);
    return query.next() && !query.row().isNull(0) ? query.row().integer(0) : none;
}

// Takes up to limit noted rows and up to limit new ones, lowest ids first,
// into both tables of the index; true when more are left.
bool indexBatch(SqliteConnection &c, const Indexed &i, qint64 limit)
{
    const QString pending = pendingTable(i.index);
    const QString table = QLatin1String(i.table);
    const QString column = QLatin1String(i.column);
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    c.transaction([&] {
        const qint64 taken = single(c, QStringLiteral("SELECT \"up_to\" FROM \"%1\"").arg(takenTable(i.index)), {}, 0);
        const qint64 lastNoted =
            single(c,
                   QStringLiteral("SELECT MAX(\"row\") FROM (SELECT \"row\" FROM \"%1\" ORDER BY \"row\" LIMIT ?)")
                       .arg(pending),
                   {limit}, none);
        const qint64 lastNew =
            single(c,
                   QStringLiteral(
                       "SELECT MAX(\"id\") FROM (SELECT \"id\" FROM \"%1\" WHERE \"id\" > ? ORDER BY \"id\" LIMIT ?)")
                       .arg(table),
                   {taken, limit}, none);
        const QString shortGrams = shortTable(i.index);
        SqlQuery removeGram(c, QStringLiteral("DELETE FROM \"%1\" WHERE \"gram\" = ? AND \"row\" = ?").arg(shortGrams));
        SqlQuery addGram(c, QStringLiteral("INSERT OR IGNORE INTO \"%1\" VALUES (?, ?)").arg(shortGrams));
        const auto each = [](SqlQuery &query, const QString &text, qint64 row) {
            for (const QString &gram : gramsOf(text)) {
                query.row().reset();
                query.bindAll(gram, row).execute();
            }
        };
        if (lastNoted != none) {
            SqlQuery rows(
                c, QStringLiteral("SELECT p.\"row\", p.\"indexed\", p.\"old\", t.\"id\" IS NOT NULL, t.\"%3\" "
                                  "FROM \"%1\" p LEFT JOIN \"%2\" t ON t.\"id\" = p.\"row\" WHERE p.\"row\" <= ?")
                       .arg(pending, table, column));
            rows.bindAll(lastNoted);
            while (rows.next()) {
                const qint64 row = rows.row().integer(0);
                if (rows.row().integer(1))
                    each(removeGram, rows.row().text(2), row);
                if (rows.row().integer(3))
                    each(addGram, rows.row().text(4), row);
            }
            // The texts go from table to index in SQL, so the index gets them byte for byte.
            SqlQuery(c, QStringLiteral("INSERT INTO \"%1\" (\"%1\", rowid, \"%3\") SELECT 'delete', \"row\", \"old\" "
                                       "FROM \"%2\" WHERE \"row\" <= ? AND \"indexed\"")
                            .arg(QLatin1String(i.index), pending, column))
                .bindAll(lastNoted)
                .execute();
            SqlQuery(c, QStringLiteral("INSERT INTO \"%1\" (rowid, \"%3\") SELECT t.\"id\", t.\"%3\" FROM \"%2\" p "
                                       "JOIN \"%4\" t ON t.\"id\" = p.\"row\" WHERE p.\"row\" <= ?")
                            .arg(QLatin1String(i.index), pending, column, table))
                .bindAll(lastNoted)
                .execute();
            SqlQuery(c, QStringLiteral("DELETE FROM \"%1\" WHERE \"row\" <= ?").arg(pending))
                .bindAll(lastNoted)
                .execute();
        }
        if (lastNew != none) {
            SqlQuery rows(c, QStringLiteral("SELECT \"id\", \"%2\" FROM \"%1\" WHERE \"id\" > ? AND \"id\" <= ?")
                                 .arg(table, column));
            rows.bindAll(taken, lastNew);
            while (rows.next())
                each(addGram, rows.row().text(1), rows.row().integer(0));
            SqlQuery(c, QStringLiteral("INSERT INTO \"%1\" (rowid, \"%3\") SELECT \"id\", \"%3\" FROM \"%2\" "
                                       "WHERE \"id\" > ? AND \"id\" <= ?")
                            .arg(QLatin1String(i.index), table, column))
                .bindAll(taken, lastNew)
                .execute();
            SqlQuery(c, QStringLiteral("UPDATE \"%1\" SET \"up_to\" = ?").arg(takenTable(i.index)))
                .bindAll(lastNew)
                .execute();
        }
    });
    return pendingOver(c, i, 0);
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
