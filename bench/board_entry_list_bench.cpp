// Median time to list one page of saved board entries over 100,000 entries,
// through ControlBoardDao on AppDatabase, as the entries list and the load
// screen ask for them: the signed-in user's entries, with and without a
// search text, and of one board model.
#include <algorithm>
#include <cstdio>
#include <map>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "core/database/app_database.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"

using namespace kelvora;

namespace {

constexpr int kEntries = 100000;
// Every tenth entry belongs to another user of the computer; models in turn of 20.
constexpr int kModels = 20;

struct Kind {
    const char *label;
    const char *search;
    const char *boardId;
};

const Kind kKinds[] = {
    {"first pages, no search", "", nullptr},
    {"name in every entry", "Gate", nullptr},
    {"name, 1111 clustered matches", "Gate 77", nullptr},
    {"name, ~400 scattered matches", "123", nullptr},
    {"no match", "zzz", nullptr},
    {"one model (1 in 20), no search", "", "model.7"},
    {"one model, search", "Gate 7", "model.7"},
    {"one model, no match", "zzz", "model.7"},
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QCoro::Task<> runAll(QString path, int rounds)
{
    AppDatabase db(path);
    co_await db.transaction([](SqliteConnection &c) {
        const qint64 me = insertRow(
            c, UserCompanion::insert("tech@example.com", "Ada", "Rossi", "tech@example.com", Role::technician));
        const qint64 other = insertRow(
            c, UserCompanion::insert("bob@example.com", "Bob", "Bianchi", "bob@example.com", Role::technician));
        QList<qint64> models;
        for (int m = 0; m < kModels; ++m)
            models << insertRow(c, ControlBoardModelCompanion::insert(QStringLiteral("model.%1").arg(m), "{}",
                                                                      QStringLiteral("Model %1").arg(m)));
        for (int i = 0; i < kEntries; ++i) {
            ControlBoardEntryCompanion entry = ControlBoardEntryCompanion::insert(
                QStringLiteral("Gate %1 Via Roma").arg(i), QStringLiteral("Via Roma 1"));
            entry.configuration = QStringLiteral("{\"parameters\":[\"00\",\"01\"],\"parametersM2\":null}");
            entry.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            const qint64 id = insertRow(c, entry);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, i % 10 == 9 ? other : me));
            insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, models.at(i % kModels)));
        }
    });
    ControlBoardDao *dao = &db.controlBoardDao();
    std::map<QString, std::vector<double>> times;
    for (int round = 0; round < rounds; ++round) {
        for (const Kind &kind : kKinds) {
            for (int page = 0; page < 5; ++page) {
                const QString search = QLatin1String(kind.search);
                const std::optional<QString> boardId =
                    kind.boardId ? std::optional(QString::fromLatin1(kind.boardId)) : std::nullopt;
                QElapsedTimer timer;
                timer.start();
                // Named first: g++ 12 destroys a lambda made inside co_await twice.
                QCoro::Task<QList<ControlBoardEntryJoined>> listing =
                    db.run([dao, search, boardId, page](SqliteConnection &) {
                        return dao->findAll(page, search, boardId, qint64(1));
                    });
                const auto rows = co_await std::move(listing);
                const double ms = timer.nsecsElapsed() / 1e6;
                times[QLatin1String(kind.label)].push_back(ms);
                times[QStringLiteral("all")].push_back(ms);
                (void)rows;
            }
        }
    }
    std::printf("%d board entries (%d models, 1 in 10 another user's); median ms per page (pages 0-4, %d rounds, "
                "round trip through the worker)\n",
                kEntries, kModels, rounds);
    for (const Kind &kind : kKinds)
        std::printf(
            "  %-36s %8.2f  (worst %.2f)\n", kind.label, median(times.at(QLatin1String(kind.label))),
            *std::max_element(times.at(QLatin1String(kind.label)).begin(), times.at(QLatin1String(kind.label)).end()));
    std::printf("  %-36s %8.2f\n", "all kinds", median(times.at(QStringLiteral("all"))));
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTimer::singleShot(0, &app, [&] { runAll(dir.filePath(QStringLiteral("bench.sqlite")), rounds); });
    return app.exec();
}
