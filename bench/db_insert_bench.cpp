// 100,000 inserts in one transaction: through AppDatabase (partial rows on its
// worker) against the raw SQLite C API on the same schema, in the same run.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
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

// Fewer under "--quick".
int rowCount = 100000;

double rawInserts(const QString &path)
{
    {
        // The same tables and search index (with its triggers) as AppDatabase makes.
        SqliteConnection setup(path);
        for (const TableDef &t : schemaTables(kSchemaVersion))
            setup.exec(t.createStatement());
        TrigramSearch::ensure(setup);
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
    for (int i = 0; i < rowCount; ++i) {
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
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

QCoro::Task<double> appDatabaseInserts(AppDatabase &db)
{
    co_await db.run([](SqliteConnection &) { return 0; }); // open and create first
    QElapsedTimer timer;
    timer.start();
    co_await db.transaction([](SqliteConnection &c) {
        for (int i = 0; i < rowCount; ++i) {
            RemoteCompanion row = RemoteCompanion::insert(QStringLiteral("Remote ") + QString::number(i),
                                                          QString::number(100000 + i), QStringLiteral("physical"));
            row.counter = QStringLiteral("12");
            row.toExport = true;
            insertRow(c, row);
        }
    });
    co_return timer.nsecsElapsed() / 1e6;
}

QCoro::Task<> runAll(int rounds)
{
    double bestRaw = 1e18;
    double bestDb = 1e18;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        bestRaw = std::min(bestRaw, rawInserts(dir.filePath(QStringLiteral("raw.sqlite"))));
        AppDatabase db(dir.filePath(QStringLiteral("app.sqlite")));
        bestDb = std::min(bestDb, co_await appDatabaseInserts(db));
    }
    std::printf("%d inserts in one transaction (best of %d)\n", rowCount, rounds);
    std::printf("raw SQLite C API : %8.1f ms\n", bestRaw);
    std::printf("AppDatabase      : %8.1f ms\n", bestDb);
    std::printf("ratio            : %8.2f\n", bestDb / bestRaw);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Args args(argc, argv);
    const int rounds = std::max(1, args.number(1, args.size(3, 1)));
    rowCount = args.size(rowCount, 2000);
    QTimer::singleShot(0, &app, [rounds] { runAll(rounds); });
    return app.exec();
}
