#pragma once

#include <memory>
#include <vector>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "core/database/app_database.h"
#include "core/database/daos/dao_base.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sqlite/sqlite_error.h"
#include "support/run_task.h"

namespace kelvora::test {

// Runs a job on the database worker and waits for it.
template <class F> auto onWorker(AppDatabase &db, F job)
{
    return runTask(db.run(std::move(job)));
}

// Reads one integer (or -1 for NULL) from a one-row query.
qint64 scalar(SqliteConnection &c, const QString &sql);
// The first column of a query's rows, as text.
QStringList firstColumn(SqliteConnection &c, const QString &sql);
QStringList tableNames(SqliteConnection &c);
// "name TYPE NOT NULL|NULL", sorted, for comparing schemas whatever the column order.
QStringList columnShapes(SqliteConnection &c, const QString &table);

// One row by its id in the JSON form of its row record, empty when absent.
template <class Data> QJsonObject readRow(SqliteConnection &c, qint64 id)
{
    const auto row = findOneByColumn<Data>(c, "id", id);
    return row ? row->toJson() : QJsonObject();
}
// The keys whose values differ between two forms of one row, sorted.
QStringList differingColumns(const QJsonObject &before, const QJsonObject &after);

// Builds a file at an old schema version straight from the schema history, with
// one row in every table (every column that has no default gets a value).
void buildFixture(const QString &path, int version);

} // namespace kelvora::test
