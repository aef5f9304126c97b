// Median time to list one page of memories with a search text over 100,000
// memories (each with a linked remote), through MemoryDao on AppDatabase: per
// kind of search, first with the trigram indexes dropped (a scan, as before
// them), then with them.
#include <algorithm>
#include <cstdio>
#include <map>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "core/database/app_database.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"

using namespace kelvora;

namespace {

constexpr int kMemories = 100000;

struct Kind {
    const char *label;
    const char *search;
    bool remoteCodes;
};

const Kind kKinds[] = {
    {"name in every memory", "Roma", false},
    {"name, 1111 clustered matches", "Gate 77", false},
    {"name, ~400 scattered matches", "123", false},
    {"name or code, 1111 + 0", "Gate 77", true},
    {"name or code, ~700", "123", true},
    {"code only, one match", "5001234", true},
    {"no match, names", "zzz", false},
    {"no match, names or codes", "zzz", true},
    {"short text (2 characters), names", "zz", false},
    {"short text (2 characters), codes", "zz", true},
    {"wildcards, no 3-character run", "7_7", true},
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QCoro::Task<std::map<QString, std::vector<double>>> measure(AppDatabase &db, int rounds, bool verbose)
{
    MemoryDao *dao = &db.memoryDao();
    std::map<QString, std::vector<double>> times;
    for (int round = 0; round < rounds; ++round) {
        for (const Kind &kind : kKinds) {
            for (int page = 0; page < 5; ++page) {
                const QString search = QLatin1String(kind.search);
                const bool codes = kind.remoteCodes;
                QElapsedTimer timer;
                timer.start();
                // Named first: g++ 12 destroys a lambda made inside co_await twice.
                QCoro::Task<QList<MemoryJoined>> listing = db.run([dao, search, page, codes](SqliteConnection &) {
                    return dao->findAll(page, search, qint64(1), codes);
                });
                const auto rows = co_await std::move(listing);
                const double ms = timer.nsecsElapsed() / 1e6;
                times[QLatin1String(kind.label)].push_back(ms);
                times[QStringLiteral("all")].push_back(ms);
                if (verbose)
                    std::printf("  %-36s page %d: %zu rows, %.2f ms\n", kind.label, page, size_t(rows.size()), ms);
            }
        }
    }
    co_return times;
}

QCoro::Task<> runAll(QString path, int rounds, bool verbose)
{
    AppDatabase db(path);
    co_await db.transaction([](SqliteConnection &c) {
        insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
        insertRow(c, UserCompanion::insert("tech@example.com", "Ada", "Rossi", "tech@example.com", Role::technician));
        for (int i = 0; i < kMemories; ++i) {
            MemoryCompanion memory = MemoryCompanion::insert(QStringLiteral("Gate %1 Via Roma").arg(i), 1, 1);
            memory.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            const qint64 id = insertRow(c, memory);
            const qint64 remote =
                insertRow(c, RemoteCompanion::insert(QStringLiteral("R"), QString::number(5000000 + i), "physical"));
            insertRow(c, MemoryRemoteRelationCompanion::insert(id, remote));
        }
    });
    co_await db.run([](SqliteConnection &c) {
        for (const char *index : {TrigramSearch::memoryNames, TrigramSearch::remoteCodes})
            c.exec(QStringLiteral("DROP TABLE \"%1\"").arg(QLatin1String(index)));
    });
    const auto scan = co_await measure(db, rounds, verbose);
    QElapsedTimer build;
    build.start();
    co_await db.run([](SqliteConnection &c) { TrigramSearch::ensure(c); });
    const double buildMs = build.nsecsElapsed() / 1e6;
    const auto indexed = co_await measure(db, rounds, verbose);

    std::printf("%d memories; median ms per page (pages 0-4, %d rounds, round trip through the worker)\n", kMemories,
                rounds);
    std::printf("  %-36s %10s %10s\n", "search", "scan", "trigram");
    for (const Kind &kind : kKinds) {
        const QString label = QLatin1String(kind.label);
        std::printf("  %-36s %10.2f %10.2f\n", kind.label, median(scan.at(label)), median(indexed.at(label)));
    }
    std::printf("  %-36s %10.2f %10.2f\n", "all kinds", median(scan.at(QStringLiteral("all"))),
                median(indexed.at(QStringLiteral("all"))));
    std::printf("  worst page: scan %.2f ms, trigram %.2f ms; building the indexes on an existing file: %.0f ms\n",
                *std::max_element(scan.at(QStringLiteral("all")).begin(), scan.at(QStringLiteral("all")).end()),
                *std::max_element(indexed.at(QStringLiteral("all")).begin(), indexed.at(QStringLiteral("all")).end()),
                buildMs);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTimer::singleShot(0, &app, [&] { runAll(dir.filePath(QStringLiteral("bench.sqlite")), rounds, argc > 2); });
    return app.exec();
}
