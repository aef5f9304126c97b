#include "core/database/trigram_search.h"

#include <algorithm>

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

// Each table and its three triggers; an external-content table holds no copy of the text.
QStringList objectNames(const Indexed &i)
{
    QStringList names;
    for (const QString &table : {QString::fromLatin1(i.index), shortTable(i.index)})
        names << table << table + QStringLiteral("_insert") << table + QStringLiteral("_delete")
              << table + QStringLiteral("_update");
    return names;
}

// The two-character grams of a row's text, one a position, as a SELECT over
// json_each (a trigger may not hold a recursive query): a JSON array of as many
// zeros as the text has characters gives the positions. lower() folds ASCII
// only, as LIKE does.
QString gramsOf(const QString &value)
{
    return QStringLiteral("SELECT lower(substr(%1, \"key\" + 1, 2)) FROM json_each('[' || "
                          "substr(replace(hex(zeroblob(length(%1))), '00', ',0'), 2) || ']')")
        .arg(value);
}

QString createShortStatements(const Indexed &i)
{
    const QString table = shortTable(i.index);
    const QString column = QLatin1String(i.column);
    const QString insertNew = QStringLiteral("INSERT OR IGNORE INTO \"%1\" (\"gram\", \"row\") SELECT g.*, "
                                             "new.\"id\" FROM (%2) g;")
                                  .arg(table, gramsOf(QStringLiteral("new.\"%1\"").arg(column)));
    const QString deleteOld = QStringLiteral("DELETE FROM \"%1\" WHERE \"row\" = old.\"id\" AND \"gram\" IN (%2);")
                                  .arg(table, gramsOf(QStringLiteral("old.\"%1\"").arg(column)));
    return QStringLiteral("CREATE TABLE \"%1\" (\"gram\" TEXT NOT NULL, \"row\" INTEGER NOT NULL, "
                          "PRIMARY KEY (\"gram\", \"row\")) WITHOUT ROWID;"
                          "INSERT OR IGNORE INTO \"%1\" (\"gram\", \"row\") SELECT lower(substr(t.\"%3\", "
                          "p.\"key\" + 1, 2)), t.\"id\" FROM \"%2\" t, json_each('[' || "
                          "substr(replace(hex(zeroblob(length(t.\"%3\"))), '00', ',0'), 2) || ']') p;"
                          "CREATE TRIGGER \"%1_insert\" AFTER INSERT ON \"%2\" BEGIN %4 END;"
                          "CREATE TRIGGER \"%1_delete\" AFTER DELETE ON \"%2\" BEGIN %5 END;"
                          "CREATE TRIGGER \"%1_update\" AFTER UPDATE OF \"id\", \"%3\" ON \"%2\" BEGIN %5 %4 END;")
        .arg(table, QLatin1String(i.table), column, insertNew, deleteOld);
}

QString createStatements(const Indexed &i)
{
    return createShortStatements(i) +
           QStringLiteral(
               "CREATE VIRTUAL TABLE \"%1\" USING fts5(\"%3\", content='%2', content_rowid='id', tokenize='trigram');"
               "INSERT INTO \"%1\" (\"%1\") VALUES ('rebuild');"
               "CREATE TRIGGER \"%1_insert\" AFTER INSERT ON \"%2\" BEGIN "
               "INSERT INTO \"%1\" (rowid, \"%3\") VALUES (new.\"id\", new.\"%3\"); END;"
               "CREATE TRIGGER \"%1_delete\" AFTER DELETE ON \"%2\" BEGIN "
               "INSERT INTO \"%1\" (\"%1\", rowid, \"%3\") VALUES ('delete', old.\"id\", old.\"%3\"); END;"
               "CREATE TRIGGER \"%1_update\" AFTER UPDATE OF \"id\", \"%3\" ON \"%2\" BEGIN "
               "INSERT INTO \"%1\" (\"%1\", rowid, \"%3\") VALUES ('delete', old.\"id\", old.\"%3\");"
               "INSERT INTO \"%1\" (rowid, \"%3\") VALUES (new.\"id\", new.\"%3\"); END;")
               .arg(QLatin1String(i.index), QLatin1String(i.table), QLatin1String(i.column));
}

QString dropStatements(const Indexed &i)
{
    const QStringList names = objectNames(i);
    QString sql;
    for (qsizetype n = 0; n < names.size(); ++n)
        sql += QStringLiteral("DROP %1 IF EXISTS \"%2\";")
                   .arg(n % 4 ? QStringLiteral("TRIGGER") : QStringLiteral("TABLE"), names.at(n));
    return sql;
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
    const auto indexed = std::find_if(std::begin(kIndexed), std::end(kIndexed),
                                      [&](const Indexed &i) { return qstrcmp(i.index, index) == 0; });
    if (indexed == std::end(kIndexed) || !complete(connection, *indexed))
        return std::nullopt;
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
