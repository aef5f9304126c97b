// 100,000 inserts in one transaction: through AppDatabase (partial rows on its
// worker) against the raw SQLite C API inserting the same rows into the same
// tables without the search indexes, alternating in one run. Then what the
// search indexes cost apart from the writes: the batches that take the rows in
// afterwards, the first open of an existing file that has no indexes yet (what
// holds the first screen) and the filling that follows, and one row with a very
// long name, whose cost should grow with the name's length, no faster.
//   db_insert_bench [rounds] [characters of the long name]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include "bench_args.h"
#include "core/database/app_database.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_schema.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"

using namespace kelvora;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The current schema's tables, no search index, as a file AppDatabase opens as its own.
double rawInserts(const QString &path, int rows)
{
    {
        SqliteConnection setup(path);
        for (const TableDef &t : schemaTables(kSchemaVersion))
            setup.exec(t.createStatement());
        setup.setUserVersion(kSchemaVersion);
    }
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO \"remote\" (\"name\", \"code\", \"counter\", \"type\", \"to_export\") VALUES (?, ?, ?, ?, ?)",
        -1, &stmt, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray name = QByteArray("Remote ") + QByteArray::number(i);
        const QByteArray code = QByteArray::number(100000 + i);
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, "12", 2, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 4, "physical", 8, SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 5, 1);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = msSince(timer);
    sqlite3_close(db);
    return ms;
}

// Until no row waits for the search indexes.
QCoro::Task<double> indexed(AppDatabase &db)
{
    QElapsedTimer timer;
    timer.start();
    co_await db.run([](SqliteConnection &c) {
        while (TrigramSearch::indexPending(c, TrigramSearch::batchRows)) {
        }
    });
    co_return msSince(timer);
}

struct Written {
    double insert;
    double index;
};

QCoro::Task<Written> appDatabaseInserts(AppDatabase &db, int rows)
{
    co_await db.run([](SqliteConnection &) { return 0; }); // open and create first
    QElapsedTimer timer;
    timer.start();
    co_await db.transaction([rows](SqliteConnection &c) {
        for (int i = 0; i < rows; ++i) {
            RemoteCompanion row = RemoteCompanion::insert(QStringLiteral("Remote ") + QString::number(i),
                                                          QString::number(100000 + i), QStringLiteral("physical"));
            row.counter = QStringLiteral("12");
            row.toExport = true;
            insertRow(c, row);
        }
    });
    const double insert = msSince(timer);
    co_return Written{insert, co_await indexed(db)};
}

struct Opened {
    double open;
    double fill;
};

// A file written without the indexes, opened: they are made at the first job.
QCoro::Task<Opened> openExisting(QString path)
{
    AppDatabase db(path);
    QElapsedTimer timer;
    timer.start();
    co_await db.run([](SqliteConnection &) { return 0; });
    const double open = msSince(timer);
    co_return Opened{open, co_await indexed(db)};
}

// One memory whose name has this many characters, written and taken into the indexes.
QCoro::Task<double> longName(QString path, int characters)
{
    AppDatabase db(path);
    co_await db.run([](SqliteConnection &c) {
        insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
        insertRow(c, UserCompanion::insert("tech@example.com", "Ada", "Rossi", "tech@example.com", Role::technician));
    });
    co_await indexed(db);
    QString name;
    name.reserve(characters);
    while (name.size() < characters)
        name += QStringLiteral("Gate %1 Via Roma ").arg(name.size());
    name.truncate(characters);
    QElapsedTimer timer;
    timer.start();
    co_await db.run([name](SqliteConnection &c) { insertRow(c, MemoryCompanion::insert(name, 1, 1)); });
    co_await indexed(db);
    co_return msSince(timer);
}

QCoro::Task<> runAll(int rounds, int rows, int longNameChars)
{
    std::vector<double> raw, app, index, open, fill;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        const QString rawPath = dir.filePath(QStringLiteral("raw.sqlite"));
        raw.push_back(rawInserts(rawPath, rows));
        {
            AppDatabase db(dir.filePath(QStringLiteral("app.sqlite")));
            const Written written = co_await appDatabaseInserts(db, rows);
            app.push_back(written.insert);
            index.push_back(written.index);
        }
        const Opened opened = co_await openExisting(rawPath);
        open.push_back(opened.open);
        fill.push_back(opened.fill);
        std::printf("  round %d: raw %.1f ms, AppDatabase %.1f ms (ratio %.2f), indexes after %.1f ms\n", round + 1,
                    raw.back(), app.back(), app.back() / raw.back(), index.back());
    }
    std::printf("%d inserts in one transaction, median of %d rounds, alternating\n", rows, rounds);
    std::printf("raw SQLite C API, no search index : %8.1f ms\n", median(raw));
    std::printf("AppDatabase                       : %8.1f ms\n", median(app));
    std::printf("ratio                             : %8.2f\n", median(app) / median(raw));
    std::printf("search indexes take the rows in   : %8.1f ms (worker, in batches after the write)\n", median(index));
    std::printf("existing file, first open         : %8.1f ms (indexes made, rows noted)\n", median(open));
    std::printf("existing file, indexes filled     : %8.1f ms (worker, in batches after the open)\n", median(fill));
    QTemporaryDir dir;
    for (const int chars : {longNameChars / 8, longNameChars}) {
        const double ms = co_await longName(dir.filePath(QStringLiteral("long%1.sqlite").arg(chars)), chars);
        std::printf("one name of %9d characters     : %8.1f ms written and indexed\n", chars, ms);
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Args args(argc, argv);
    const int rounds = std::max(1, args.number(1, args.size(5, 1)));
    const int rows = args.size(100000, 2000);
    const int longNameChars = args.number(2, args.size(8 << 20, 64 << 10));
    QTimer::singleShot(0, &app, [=] { runAll(rounds, rows, longNameChars); });
    return app.exec();
}
