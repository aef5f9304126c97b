#include "core/database/trigram_search.h"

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
                            {TrigramSearch::remoteCodes, "remote", "code"}};

// The index and its three triggers; an external-content table holds no copy of the text.
QStringList objectNames(const Indexed &i)
{
    const QString index = QLatin1String(i.index);
    return {index, index + QStringLiteral("_insert"), index + QStringLiteral("_delete"),
            index + QStringLiteral("_update")};
}

QString createStatements(const Indexed &i)
{
    return QStringLiteral(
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
    QString sql = QStringLiteral("DROP TABLE IF EXISTS \"%1\";").arg(names.first());
    for (qsizetype n = 1; n < names.size(); ++n)
        sql += QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(names.at(n));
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
        if (!hasObject(connection, QLatin1String(i.index)))
            return false;
    }
    return true;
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
