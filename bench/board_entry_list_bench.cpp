// Median time to list one page of saved board entries over 100,000 entries,
// through ControlBoardDao on AppDatabase, as the entries list and the load
// screen ask for them: the signed-in user's entries, with and without a
// search text, and of one board model; first with the search indexes and each
// model's list order dropped (a scan), then with them. Every indexed page must
// equal the scan's: the program fails otherwise. Also prints how long the
// entries took to store and the model order to be made on the full file.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_args.h"
#include "core/database/app_database.h"
#include "core/database/board_entry_model_order.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"
#include "list_search.h"

using namespace kelvora;
using bench::SearchKind;

namespace {

// Every tenth entry belongs to another user of the computer; models in turn of 20.
constexpr int kModels = 20;

// Names "Gate <n> Via Roma".
const std::vector<SearchKind> kKinds = {
    {"first pages, no search", ""},
    {"1 char, in every entry", "R"},
    {"1 char, none", "z"},
    {"2 chars, in every entry", "Ro"},
    {"2 chars, none", "zz"},
    {"3 chars, ~400 scattered", "123"},
    {"3 chars, none", "zzz"},
    {"4 chars, in every entry", "Gate"},
    {"7 chars, 1111 clustered", "Gate 77"},
    {"8 chars, 111 clustered", "Gate 777"},
    {"8 chars, none", "zzzzzzzz"},
    {"wildcards, no 3-character run", "7_7"},
    {"one model (1 in 20), no search", "", false, "model.7"},
    {"one model, 1 char", "7", false, "model.7"},
    {"one model, 2 chars, none", "zz", false, "model.7"},
    {"one model, search", "Gate 7", false, "model.7"},
    {"one model, no match", "zzz", false, "model.7"},
};

QCoro::Task<> runAll(QString path, int rounds, int entries)
{
    AppDatabase db(path);
    QElapsedTimer timer;
    timer.start();
    co_await db.transaction([entries](SqliteConnection &c) {
        const qint64 me = insertRow(
            c, UserCompanion::insert("tech@example.com", "Ada", "Rossi", "tech@example.com", Role::technician));
        const qint64 other = insertRow(
            c, UserCompanion::insert("bob@example.com", "Bob", "Bianchi", "bob@example.com", Role::technician));
        QList<qint64> models;
        for (int m = 0; m < kModels; ++m)
            models << insertRow(c, ControlBoardModelCompanion::insert(QStringLiteral("model.%1").arg(m), "{}",
                                                                      QStringLiteral("Model %1").arg(m)));
        for (int i = 0; i < entries; ++i) {
            ControlBoardEntryCompanion entry = ControlBoardEntryCompanion::insert(
                QStringLiteral("Gate %1 Via Roma").arg(i), QStringLiteral("Via Roma 1"));
            entry.configuration = QStringLiteral("{\"parameters\":[\"00\",\"01\"],\"parametersM2\":null}");
            entry.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1700000000 + i);
            const qint64 id = insertRow(c, entry);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, i % 10 == 9 ? other : me));
            insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, models.at(i % kModels)));
        }
    });
    const double storeMs = timer.nsecsElapsed() / 1e6;
    ControlBoardDao *dao = &db.controlBoardDao();
    const auto list = [dao](const SearchKind &kind, int page) {
        const std::optional<QString> boardId =
            kind.boardId ? std::optional(QString::fromLatin1(kind.boardId)) : std::nullopt;
        QStringList ids;
        for (const ControlBoardEntryJoined &row : dao->findAll(page, QLatin1String(kind.search), boardId, qint64(1)))
            ids << QString::number(row.entry.id);
        return ids;
    };
    co_await db.run([](SqliteConnection &c) {
        TrigramSearch::drop(c);
        BoardEntryModelOrder::drop(c);
    });
    const bench::SearchRuns scan = co_await bench::measureSearches(db, kKinds, rounds, list);
    timer.restart();
    co_await db.run([](SqliteConnection &c) { BoardEntryModelOrder::ensure(c); });
    const double modelOrderMs = timer.nsecsElapsed() / 1e6;
    co_await db.run([](SqliteConnection &c) { TrigramSearch::ensure(c); });
    // The indexes fill in batches after they are made; the pages are timed on full ones.
    co_await db.run([](SqliteConnection &c) {
        while (TrigramSearch::indexPending(c, TrigramSearch::batchRows)) {
        }
    });
    const bench::SearchRuns indexed = co_await bench::measureSearches(db, kKinds, rounds, list);
    std::printf("%d board entries (%d models, 1 in 10 another user's); median ms per page (pages 0-4, %d rounds, "
                "round trip through the worker)\n",
                entries, kModels, rounds);
    std::printf("  entries stored in %.0f ms (one transaction); model order made on an existing file in %.0f ms\n",
                storeMs, modelOrderMs);
    const bool sound = bench::reportSearches(kKinds, scan, indexed, 10);
    QCoreApplication::exit(sound ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const bench::Args args(argc, argv);
    const int rounds = std::max(1, args.number(1, args.size(3, 1)));
    QTimer::singleShot(0, &app,
                       [&] { runAll(dir.filePath(QStringLiteral("bench.sqlite")), rounds, args.size(100000, 2000)); });
    return app.exec();
}
