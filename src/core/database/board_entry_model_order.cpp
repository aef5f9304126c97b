#include "core/database/board_entry_model_order.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sqlite/sqlite_error.h"

Q_LOGGING_CATEGORY(lcBoardEntryModelOrder, "kelvora.database.modelorder", QtWarningMsg)

namespace kelvora {

namespace {

const QString kTable = QLatin1String(BoardEntryModelOrder::table);

QStringList triggerNames()
{
    QStringList names;
    for (const char *suffix :
         {"_link_insert", "_link_delete", "_link_update", "_entry_insert", "_entry_delete", "_entry_update"})
        names << kTable + QLatin1String(suffix);
    return names;
}

// The entries list's order key of an entry row.
QString listKey(const char *row)
{
    return QStringLiteral("CASE WHEN %1.\"updated_at_server\" IS NULL THEN %1.\"updated_at_local\" ELSE "
                          "%1.\"updated_at_server\" END")
        .arg(QLatin1String(row));
}

// The copied columns keep the entry's values as they are (no affinity), so
// that the order and the LIKE see what they see on the entry; the ids are
// integers, as their joins compare them. A row is removed by its whole key:
// the link's model, the entry's order key (the table holds the entry's
// current one) and its id.
QString createStatements()
{
    const QString links = QStringLiteral("\"control_board_entry_model_relation\"");
    const QString entries = QStringLiteral("\"control_board_entry\"");
    // The rows of one link (its model and entry) or of one entry (through its links).
    const QString addLink = QStringLiteral("INSERT OR REPLACE INTO \"%1\" SELECT new.\"control_board_model\", %2, "
                                           "e.\"id\", e.\"is_deleted\", e.\"name\" FROM %3 e WHERE e.\"id\" = "
                                           "new.\"control_board_entry\";")
                                .arg(kTable, listKey("e"), entries);
    const QString removeLink = QStringLiteral("DELETE FROM \"%1\" WHERE \"control_board_model\" = "
                                              "old.\"control_board_model\" AND \"control_board_entry\" = "
                                              "old.\"control_board_entry\" AND \"list_order\" = (SELECT %2 FROM %3 e "
                                              "WHERE e.\"id\" = old.\"control_board_entry\");")
                                   .arg(kTable, listKey("e"), entries);
    const QString addEntry = QStringLiteral("INSERT OR REPLACE INTO \"%1\" SELECT l.\"control_board_model\", %2, "
                                            "new.\"id\", new.\"is_deleted\", new.\"name\" FROM %3 l WHERE "
                                            "l.\"control_board_entry\" = new.\"id\";")
                                 .arg(kTable, listKey("new"), links);
    const QString removeEntry = QStringLiteral("DELETE FROM \"%1\" WHERE \"control_board_model\" IN (SELECT "
                                               "l.\"control_board_model\" FROM %2 l WHERE l.\"control_board_entry\" = "
                                               "old.\"id\") AND \"list_order\" = %3 AND \"control_board_entry\" = "
                                               "old.\"id\";")
                                    .arg(kTable, links, listKey("old"));
    const QStringList triggers = triggerNames();
    return QStringLiteral("CREATE TABLE \"%1\" (\"control_board_model\" INTEGER NOT NULL, \"list_order\" NOT NULL, "
                          "\"control_board_entry\" INTEGER NOT NULL, \"is_deleted\", \"name\", PRIMARY KEY "
                          "(\"control_board_model\", \"list_order\" DESC, "
                          "\"control_board_entry\")) WITHOUT ROWID;")
               .arg(kTable) +
           QStringLiteral("INSERT INTO \"%1\" SELECT l.\"control_board_model\", %2, e.\"id\", e.\"is_deleted\", "
                          "e.\"name\" FROM %3 l INNER JOIN %4 e ON e.\"id\" = l.\"control_board_entry\";")
               .arg(kTable, listKey("e"), links, entries) +
           QStringLiteral("CREATE TRIGGER \"%1\" AFTER INSERT ON %2 BEGIN %3 END;")
               .arg(triggers.at(0), links, addLink) +
           QStringLiteral("CREATE TRIGGER \"%1\" AFTER DELETE ON %2 BEGIN %3 END;")
               .arg(triggers.at(1), links, removeLink) +
           QStringLiteral("CREATE TRIGGER \"%1\" AFTER UPDATE ON %2 BEGIN %3 %4 END;")
               .arg(triggers.at(2), links, removeLink, addLink) +
           // An entry stored after its link (nothing orders the two).
           QStringLiteral("CREATE TRIGGER \"%1\" AFTER INSERT ON %2 BEGIN %3 END;")
               .arg(triggers.at(3), entries, addEntry) +
           QStringLiteral("CREATE TRIGGER \"%1\" AFTER DELETE ON %2 BEGIN %3 END;")
               .arg(triggers.at(4), entries, removeEntry) +
           // Most updates (an export mark, server ids) change none of what the table holds.
           QStringLiteral("CREATE TRIGGER \"%1\" AFTER UPDATE OF \"id\", \"updated_at_server\", \"updated_at_local\", "
                          "\"is_deleted\", \"name\" ON %2 WHEN %3 IS NOT %4 OR old.\"is_deleted\" IS NOT "
                          "new.\"is_deleted\" OR old.\"name\" IS NOT new.\"name\" OR old.\"id\" IS NOT new.\"id\" "
                          "BEGIN %5 %6 END;")
               .arg(triggers.at(5), entries, listKey("old"), listKey("new"), removeEntry, addEntry);
}

QString dropStatements()
{
    QString sql;
    for (const QString &name : triggerNames())
        sql += QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(name);
    return sql + QStringLiteral("DROP TABLE IF EXISTS \"%1\";").arg(kTable);
}

qint64 objectsPresent(SqliteConnection &c, const QStringList &names)
{
    QStringList marks;
    for (qsizetype n = 0; n < names.size(); ++n)
        marks << QStringLiteral("?");
    SqlQuery query(
        c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (%1)").arg(marks.join(QLatin1Char(','))));
    int n = 1;
    for (const QString &name : names)
        query.bind(n++, name);
    query.next();
    return query.row().integer(0);
}

} // namespace

void BoardEntryModelOrder::ensure(SqliteConnection &connection)
{
    // A file without the entries or their links (one a newer build made) is left as it is.
    const QStringList tables{QStringLiteral("control_board_entry"),
                             QStringLiteral("control_board_entry_model_relation")};
    if (objectsPresent(connection, tables) != tables.size() || available(connection))
        return;
    try {
        connection.transaction([&] {
            connection.exec(dropStatements());
            connection.exec(createStatements());
        });
    } catch (const SqliteError &error) {
        qCWarning(lcBoardEntryModelOrder) << "No model order for the entries list" << error.what();
    }
}

bool BoardEntryModelOrder::available(SqliteConnection &connection)
{
    const QStringList names = QStringList{kTable} + triggerNames();
    return objectsPresent(connection, names) == names.size();
}

void BoardEntryModelOrder::drop(SqliteConnection &connection)
{
    connection.exec(dropStatements());
}

} // namespace kelvora
