// Median time to list one page of memories with a search text over 100,000
// memories (each with a linked remote), through MemoryDao on AppDatabase.
#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "core/database/app_database.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"

using namespace kelvora;

namespace {

constexpr int kMemories = 100000;

QCoro::Task<> runAll(QString path, int pages, bool verbose)
{
    AppDatabase db(path);
    MemoryDao *dao = &db.memoryDao();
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
    const QStringList searches{QStringLiteral("Roma"), QStringLiteral("Gate 77"), QStringLiteral("123"),
                               QStringLiteral("zzz")};
    std::vector<double> times;
    for (int i = 0; i < pages; ++i) {
        const QString search = searches[i % searches.size()];
        const int page = i % 5;
        const bool remoteCodes = i % 2 == 1;
        QElapsedTimer timer;
        timer.start();
        const auto rows = co_await db.run([dao, search, page, remoteCodes](SqliteConnection &) {
            return dao->findAll(page, search, qint64(1), remoteCodes);
        });
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (verbose)
            std::printf("  search \"%s\" page %d remote codes %d: %zu rows, %.2f ms\n", qPrintable(search), page,
                        remoteCodes, size_t(rows.size()), times.back());
    }
    std::sort(times.begin(), times.end());
    std::printf("%d memories, %d pages listed with a search text\n", kMemories, pages);
    std::printf("median %.2f ms   min %.2f ms   max %.2f ms per page (round trip through the worker)\n",
                times[times.size() / 2], times.front(), times.back());
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int pages = argc > 1 ? std::atoi(argv[1]) : 40;
    QTimer::singleShot(0, &app, [&] { runAll(dir.filePath(QStringLiteral("bench.sqlite")), pages, argc > 2); });
    return app.exec();
}
