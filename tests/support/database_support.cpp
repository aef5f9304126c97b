/*
 * Test helpers that read query results off a SqliteConnection and build a seeded database file at
 * a chosen schema version. scalar and firstColumn each run one SqlQuery and read its first column,
 * and tableNames and columnShapes build on that to describe a schema so it can be compared
 * whatever the column order. buildFixture deletes any existing file, creates each table of that
 * version, inserts one row into each, and sets the user version last.
 */
#include "support/database_support.h"

#include <QFile>

#include "core/database/tables/table_schema.h"

namespace kelvora::test {

qint64 scalar(SqliteConnection &c, const QString &sql)
{
    SqlQuery query(c, sql);
    // No row and a NULL first value both give -1, so a stored -1 looks the same as either.
    if (!query.next() || query.row().isNull(0))
        return -1;
    return query.row().integer(0);
}

QStringList firstColumn(SqliteConnection &c, const QString &sql)
{
    QStringList values;
    SqlQuery query(c, sql);
    while (query.next())
        values << query.row().text(0);
    return values;
}

QStringList tableNames(SqliteConnection &c)
{
    // Leaves out SQLite's own sqlite_ tables.
    return firstColumn(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                         "'sqlite_%' ORDER BY rowid"));
}

QStringList columnShapes(SqliteConnection &c, const QString &table)
{
    QStringList shapes;
    SqlQuery query(c, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"));
    query.bindAll(table);
    while (query.next()) {
        const auto &row = query.row();
        // A shape reads like "id INTEGER NOT NULL pk1", where pk is the column's position in the
        // primary key, or 0 when it is not part of it.
        shapes << QStringLiteral("%1 %2 %3 pk%4")
                      .arg(row.text(0), row.text(1),
                           row.integer(2) ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"),
                           QString::number(row.integer(3)));
    }
    shapes.sort();
    return shapes;
}

QStringList differingColumns(const QJsonObject &before, const QJsonObject &after)
{
    QStringList keys;
    for (auto it = before.begin(); it != before.end(); ++it) {
        // Keys found only in after are not reported, and a key missing from after reads as
        // undefined, so it counts as differing.
        if (after.value(it.key()) != it.value())
            keys << it.key();
    }
    keys.sort();
    return keys;
}

void buildFixture(const QString &path, int version)
{
    QFile::remove(path);
    SqliteConnection c(path);
    for (const TableDef &table : schemaTables(version)) {
        c.exec(table.createStatement());
        QStringList names;
        QStringList marks;
        std::vector<SqlValue> values;
        for (const ColumnDef &column : table.columns) {
            // Auto-increment and _at_local columns are left out of the insert, so the table fills
            // them itself.
            if (column.isAutoIncrement() || column.name.endsWith(QLatin1String("_at_local")))
                continue;
            names << QLatin1Char('"') + column.name + QLatin1Char('"');
            marks << QStringLiteral("?");
            // CHECK-constrained and INTEGER columns get 1, a few named text columns get fixed
            // words, and all the rest get "seed".
            if (column.constraint.startsWith(QLatin1String("CHECK")) || column.type == QLatin1String("INTEGER"))
                values.emplace_back(qint64(1));
            else if (column.name == QLatin1String("role"))
                values.emplace_back(QStringLiteral("technician"));
            else if (column.name == QLatin1String("scope"))
                values.emplace_back(QStringLiteral("firmware"));
            else if (column.name == QLatin1String("type") && table.name == QLatin1String("remote"))
                values.emplace_back(QStringLiteral("physical"));
            else
                values.emplace_back(QStringLiteral("seed"));
        }
        SqlQuery insert(c, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (size_t i = 0; i < values.size(); ++i)
            insert.bind(int(i) + 1, values[i]);
        insert.execute();
    }
    c.setUserVersion(version);
}

} // namespace kelvora::test
