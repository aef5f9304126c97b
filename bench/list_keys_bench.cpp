// The saved memories and saved board entries lists driven by keys, each its
// real screen offscreen (390 x 696) over a real database file: at 100, 1,000,
// 10,000 and 100,000 rows taken in, the UI thread's cost of a page taken in
// (End at the last row: from the page's rows reaching the list to the list
// drawn again), an arrow, a PageDown and a reload (F5 on the memories, Enter
// in the search field on the entries: from the key until the first page is
// drawn, its query included; apart, the key's own handling, which drops the
// rows), median and worst. A page's query on the
// database worker is timed apart: it is not the list's work, and it grows
// with the offset. The aim: each figure within a frame (16 ms) and, at any
// size, within 1.5 times its figure at 100 rows.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "bench_args.h"
#include "core/database/app_database.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/storage/secure_storage_service.h"
#include "core/theme/app_theme.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"
#include "features/memories/presentation/screens/memories_list_screen.h"
#include "memory_services.h"
#include "released_container.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

using namespace kelvora;

namespace {

const QString kEmail = QStringLiteral("tech@example.com");

// Names and addresses of a few lengths, so that rows differ in height: a
// long name or address wraps to a second line, some memories have none.
QString nameOf(int i)
{
    return i % 7 == 3 ? QStringLiteral("Gate %1 of the north courtyard behind the warehouse").arg(i)
                      : QStringLiteral("Gate %1").arg(i);
}

std::optional<QString> addressOf(int i)
{
    if (i % 3 == 1)
        return std::nullopt;
    return i % 5 == 2 ? QStringLiteral("Via Giuseppe Garibaldi %1, 20121 Milano MI, presso il cortile interno").arg(i)
                      : QStringLiteral("Via Roma %1").arg(i);
}

void seed(AppDatabase &db, int rows)
{
    const auto ids = test::runTask(db.transaction([](SqliteConnection &c) {
        const qint64 me = insertRow(c, UserCompanion::insert(kEmail, "Ada", "Rossi", kEmail, Role::technician));
        const qint64 type = insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
        const qint64 model = insertRow(c, ControlBoardModelCompanion::insert("model.1", "{}", "Model 1"));
        return std::array<qint64, 3>{me, type, model};
    }));
    // In parts, each well within a task's time bound on a loaded machine.
    constexpr int part = 10000;
    for (int from = 0; from < rows; from += part) {
        test::runTask(db.transaction([ids, from, to = std::min(rows, from + part)](SqliteConnection &c) {
            const auto [me, type, model] = ids;
            for (int i = from; i < to; ++i) {
                MemoryCompanion memory = MemoryCompanion::insert(nameOf(i), type, me);
                memory.address = addressOf(i);
                memory.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1700000000 + i);
                insertRow(c, memory);
                ControlBoardEntryCompanion entry =
                    ControlBoardEntryCompanion::insert(nameOf(i), addressOf(i).value_or(QStringLiteral("-")));
                entry.configuration = QStringLiteral("{\"parameters\":[\"00\"],\"parametersM2\":null}");
                entry.updatedAtLocal = QDateTime::fromSecsSinceEpoch(1700000000 + i);
                const qint64 id = insertRow(c, entry);
                insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, me));
                insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, model));
            }
        }));
    }
}

// A figure in both clocks: the wall's, and the UI thread's own CPU time,
// which a loaded machine does not stretch.
struct Times {
    std::vector<double> wall, cpu;
};

struct Figures {
    Times page, arrow, pageDown, reload, drop;
    std::vector<double> query;
};

struct Instant {
    qint64 wall = 0;
    qint64 cpu = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One list screen in its own window, and how it reloads.
struct ListUnderTest {
    const char *name;
    QWidget *screen;
    PagedItemView *view;
    std::function<void()> reload;
};

class Driver {
public:
    explicit Driver(ListUnderTest list) : m_list(std::move(list)), m_model(m_list.view->model())
    {
        m_clock.start();
        QObject::connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, m_list.view,
                         [this] { m_landed = now(); });
    }

    int rows() const { return m_model->rowCount(); }

    // What the last step queued: the delayed layout, then the paint.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    bool waitForRows(int above)
    {
        QElapsedTimer limit;
        limit.start();
        while (rows() <= above) {
            if (limit.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    void focusRows()
    {
        m_list.view->setFocus(Qt::TabFocusReason);
        settle();
    }

    void key(Qt::Key key, Times *into)
    {
        const Instant start = now();
        QTest::keyClick(m_list.view, key);
        settle();
        if (into)
            add(*into, start);
    }

    // End at the last row: the next page comes in. Times the list's part.
    bool takePage(Figures *into)
    {
        const int before = rows();
        const Instant start = now();
        QTest::keyClick(m_list.view, Qt::Key_End);
        if (!waitForRows(before))
            return false;
        settle();
        if (into) {
            add(into->page, m_landed);
            into->query.push_back((m_landed.wall - start.wall) / 1e6);
        }
        return true;
    }

    bool reload(Figures &into)
    {
        const Instant start = now();
        m_list.reload();
        add(into.drop, start);
        QCoreApplication::processEvents();
        if (!waitForRows(0))
            return false;
        settle();
        add(into.reload, start);
        focusRows();
        return true;
    }

    // From a fresh first page to `size` rows, the last pages timed; then the
    // keys at that size; then the reload that drops them.
    bool measure(int size, int samples, Figures &figures)
    {
        focusRows();
        while (rows() < size) {
            const bool timed = rows() >= size - samples * 10;
            if (!takePage(timed ? &figures : nullptr))
                return false;
        }
        for (int i = 0; i < samples; ++i)
            key(Qt::Key_Up, &figures.arrow);
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_PageUp, nullptr);
        for (int i = 0; i < std::min(samples, 5); ++i)
            key(Qt::Key_PageDown, &figures.pageDown);
        for (int i = 0; i < std::min(samples, 10); ++i)
            key(Qt::Key_Down, &figures.arrow);
        return reload(figures);
    }

private:
    Instant now() const { return {m_clock.nsecsElapsed(), threadCpuNs()}; }

    void add(Times &times, const Instant &since) const
    {
        const Instant at = now();
        times.wall.push_back((at.wall - since.wall) / 1e6);
        times.cpu.push_back((at.cpu - since.cpu) / 1e6);
    }

    ListUnderTest m_list;
    QAbstractItemModel *m_model;
    QElapsedTimer m_clock;
    Instant m_landed;
};

struct Row {
    const char *list;
    int size;
    Figures figures;
};

void print(const std::vector<Row> &rows, std::vector<double> Times::*clock)
{
    std::printf("  %-9s %7s  %15s  %15s  %15s  %15s  %7s\n", "list", "rows", "page taken in", "arrow", "PageDown",
                "reload", "(drop)");
    for (const Row &row : rows) {
        const Figures &f = row.figures;
        std::printf("  %-9s %7d  %7.2f %7.2f  %7.2f %7.2f  %7.2f %7.2f  %7.2f %7.2f  %7.2f\n", row.list, row.size,
                    median(f.page.*clock), worst(f.page.*clock), median(f.arrow.*clock), worst(f.arrow.*clock),
                    median(f.pageDown.*clock), worst(f.pageDown.*clock), median(f.reload.*clock),
                    worst(f.reload.*clock), median(f.drop.*clock));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    AppTheme::loadFonts();
    AppTheme::apply(app);
    const bench::Args args(argc, argv);
    // "--max 10000" stops there: a list that measures every row again on each
    // page takes hours to reach 100,000.
    const int maxRows = args.option(QStringLiteral("max"), 100000);
    std::vector<int> sizes;
    for (const int size : args.quick() ? std::vector<int>{100, 300} : std::vector<int>{100, 1000, 10000, 100000})
        if (size <= maxRows)
            sizes.push_back(size);
    const int samples = args.size(20, 5);

    QTemporaryDir dir;
    const bench::ReleasedContainer released;
    const auto storage = std::make_shared<SecureStorageService>(std::make_shared<test::MemorySecureStore>());
    const auto appService = std::make_shared<AppService>(storage);
    bench::registerMemoryServices(dir.filePath(QStringLiteral("bench.sqlite")), appService);
    const auto db = serviceLocator().getShared<AppDatabase>();
    QElapsedTimer seeding;
    seeding.start();
    // Beyond the largest size, so that End there still brings a page.
    seed(*db, sizes.back() + 100);
    std::printf("seeded %d memories and %d board entries in %.0f ms\n", sizes.back() + 100, sizes.back() + 100,
                seeding.nsecsElapsed() / 1e6);
    test::runTask(appService->setCurrentUserEmail(kEmail));
    const auto users = serviceLocator().getShared<UserService>();
    const auto entries = std::make_shared<ControlBoardEntryService>(db, nullptr, appService);

    auto *memories = new MemoriesListScreen(SavedMemories(serviceLocator().getShared<MemoryService>(), users));
    auto *boards = new ControlBoardsEntriesListScreen(ControlBoardEntryPages(entries, users));
    QLineEdit *boardSearch = boards->list()->searchField()->lineEdit();
    const std::vector<ListUnderTest> lists = {
        {"memories", memories, memories->list()->view(),
         [memories] { QTest::keyClick(memories->list()->view(), Qt::Key_F5); }},
        {"boards", boards, boards->list()->view(),
         [boardSearch] {
             boardSearch->setFocus(Qt::TabFocusReason);
             QTest::keyClick(boardSearch, Qt::Key_Return);
         }},
    };

    bool sound = true;
    std::vector<Row> rows;
    for (const ListUnderTest &list : lists) {
        QWidget window;
        window.resize(390, 696);
        list.screen->setParent(&window);
        list.screen->setGeometry(window.rect());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        QApplication::setActiveWindow(&window);
        Driver driver(list);
        if (!driver.waitForRows(0)) {
            std::fprintf(stderr, "%s: the first page never came\n", list.name);
            return 1;
        }
        for (const int size : sizes) {
            Row row{list.name, size, {}};
            if (!driver.measure(size, samples, row.figures)) {
                std::fprintf(stderr, "%s: a page did not come at %d rows\n", list.name, driver.rows());
                sound = false;
                break;
            }
            std::printf("  %s at %d rows: page's query on the worker %.2f ms median, %.2f worst\n", list.name, size,
                        median(row.figures.query), worst(row.figures.query));
            rows.push_back(std::move(row));
        }
        list.screen->setParent(nullptr);
        delete list.screen;
    }
    std::printf("the UI thread's CPU ms, median and worst; the last %d pages up to each size, %d arrows, %d "
                "PageDowns, one reload (its first page's query on the worker included in the wall's)\n",
                samples, samples + std::min(samples, 10), std::min(samples, 5));
    print(rows, &Times::cpu);
    std::printf("wall ms, the same steps\n");
    print(rows, &Times::wall);
    return sound ? 0 : 1;
}
