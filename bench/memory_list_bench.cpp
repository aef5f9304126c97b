// Median time to list one page of memories with a search text over 100,000
// memories (each with a linked remote), through MemoryDao on AppDatabase: per
// kind of search, first with the search indexes dropped (a scan), then with
// them. Every indexed page must equal the scan's: the program fails otherwise.
#include <cstdio>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_args.h"
#include "core/database/app_database.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"
#include "list_search.h"

using namespace kelvora;
using bench::SearchKind;

namespace {

// Names "Gate <n> Via Roma", codes 5000000 + n.
const std::vector<SearchKind> kKinds = {
    {"1 char, names, in every memory", "R"},
    {"1 char, names, none", "z"},
    {"1 char, names or codes, common", "7", true},
    {"1 char, names or codes, none", "z", true},
    {"2 chars, names, in every memory", "Ro"},
    {"2 chars, names, none", "zz"},
    {"2 chars, names or codes, common", "77", true},
    {"2 chars, names or codes, none", "zz", true},
    {"3 chars, names, ~400 scattered", "123"},
    {"3 chars, names or codes, ~700", "123", true},
    {"3 chars, names or codes, none", "zzz", true},
    {"4 chars, name in every memory", "Roma"},
    {"7 chars, code only, one match", "5001234", true},
    {"8 chars, names, 111 clustered", "Gate 777"},
    {"8 chars, names or codes, 111 + 0", "Gate 777", true},
    {"8 chars, digits, no match", "50012345", true},
    {"8 chars, names or codes, none", "zzzzzzzz", true},
    {"wildcards, no 3-character run", "7_7", true},
};

// Fills the database in one transaction, times every search kind with the search indexes dropped
// and then rebuilt and filled, prints the report, and ends the event loop with status 0 when every
// page agrees and 1 otherwise.
QCoro::Task<> runAll(QString path, int rounds, int memories)
{
    AppDatabase db(path);
    co_await db.transaction([memories](SqliteConnection &c) {
        insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
        insertRow(c, UserCompanion::insert("tech@example.com", "Ada", "Rossi", "tech@example.com", Role::technician));
        for (int i = 0; i < memories; ++i) {
            MemoryCompanion memory = MemoryCompanion::insert(QStringLiteral("Gate %1 Via Roma").arg(i), 1, 1);
            // Each memory gets its own update time, one second after the previous: memory 0 at
            // 1700000000 and memory 9 at 1700000009, so no two memories share one.
            memory.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            const qint64 id = insertRow(c, memory);
            // The remote's code is 5000000 + i: memory 1234 gets 5001234, the one row that the "7
            // chars, code only" kind must find.
            const qint64 remote =
                insertRow(c, RemoteCompanion::insert(QStringLiteral("R"), QString::number(5000000 + i), "physical"));
            insertRow(c, MemoryRemoteRelationCompanion::insert(id, remote));
        }
    });
    MemoryDao *dao = &db.memoryDao();
    // Reduces a page to its memory ids in the order the DAO returns them, so that scan and indexed
    // answers can be compared as joined strings; remoteCodes decides whether codes are searched
    // along with names.
    const auto list = [dao](const SearchKind &kind, int page) {
        QStringList ids;
        for (const MemoryJoined &row : dao->findAll(page, QLatin1String(kind.search), qint64(1), kind.remoteCodes))
            ids << QString::number(row.memory.id);
        return ids;
    };
    // With the indexes dropped, the first run is a scan; both runs use the same kinds and list, so
    // a differing page can only come from the indexes.
    co_await db.run([](SqliteConnection &c) { TrigramSearch::drop(c); });
    const bench::SearchRuns scan = co_await bench::measureSearches(db, kKinds, rounds, list);
    QElapsedTimer build;
    build.start();
    // buildMs covers only the creation of the indexes on the already filled file; the filling is
    // timed apart below.
    co_await db.run([](SqliteConnection &c) { TrigramSearch::ensure(c); });
    const double buildMs = build.nsecsElapsed() / 1e6;
    // They fill in batches afterwards; the pages are timed on full ones.
    build.restart();
    co_await db.run([](SqliteConnection &c) {
        // The empty body is intended: all the work is in the condition, which is called until
        // indexPending returns false. Everything runs in one worker call that ends before the
        // indexed run starts.
        while (TrigramSearch::indexPending(c, TrigramSearch::batchRows)) {
        }
    });
    const double fillMs = build.nsecsElapsed() / 1e6;
    const bench::SearchRuns indexed = co_await bench::measureSearches(db, kKinds, rounds, list);

    std::printf("%d memories; median ms per page (pages 0-4, %d rounds, round trip through the worker)\n", memories,
                rounds);
    // 10 ms a page is only the threshold for the SLOW line; only mismatching pages make sound
    // false, so a slow kind does not change the exit status.
    const bool sound = bench::reportSearches(kKinds, scan, indexed, 10);
    std::printf("  making the indexes on an existing file: %.0f ms, filling them (in batches): %.0f ms\n", buildMs,
                fillMs);
    // Ends the loop started by app.exec in main, which then returns this status.
    QCoreApplication::exit(sound ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const bench::Args args(argc, argv);
    // At least one round: median reads times[size / 2] and worst dereferences max_element, and
    // both need a non-empty vector.
    const int rounds = std::max(1, args.number(1, args.size(3, 1)));
    // Deferred until app.exec runs the event loop, which the coroutine's awaits and its final
    // QCoreApplication::exit need; dir and args are captured by reference and outlive the loop.
    QTimer::singleShot(0, &app,
                       [&] { runAll(dir.filePath(QStringLiteral("bench.sqlite")), rounds, args.size(100000, 2000)); });
    return app.exec();
}
