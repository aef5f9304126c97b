// A first full pull on an empty database: 10,000 memories with 3 remotes
// each (one button per remote) and 2,000 board entries, served by the cloud
// double on a thread of its own; then a second pull, with nothing changed,
// a third a day later by this machine's clock, which walks every list whole,
// and an upload of 1,000 memories edited here, then of 1,000 edits whose
// updates and read-backs the cloud answers 404 (the list still shows them,
// as a lagging replica's would), then an upload that reads back those 1,000
// once gone from the cloud and hidden here, as each run of the week after does. "--latency MS" holds every
// answer back that long, as a network's round trip would (0: loopback).
// Reports the time of each step and of each kind, and the longest stall of
// this (the user-interface) thread's event loop while it ran (not while the
// bench itself set up the step), measured by a
// 1 ms timer, with the time this thread itself ran during it: the rest of a
// stall is time the system gave to other threads and processes. Also the
// longest stretch of this thread's own work between two ticks, the stall in
// which the thread slept longest while it had work (blocked on a lock or a
// call: unlike waiting for a CPU, that is a wait of the program's own making),
// and the requests each pull made.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "bench_args.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/utils/async.h"
#include "memory_services.h"
#include "models/record_fixtures.h"
#include "released_container.h"
#include "repositories/offline_database.h"
#include "repositories/user_repository/user_offline_repository.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/firmware_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/sync_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"

using namespace kelvora;

namespace {

// The cloud double, on its own thread.
test::CloudDouble *server = nullptr;
QObject *serverAnchor = nullptr;

// Runs on the cloud double's thread and waits for it.
template <class Do> void onServer(Do work)
{
    QMetaObject::invokeMethod(serverAnchor, std::move(work), Qt::BlockingQueuedConnection);
}

// Fewer under "--quick".
int memoryCount = 10000;
constexpr int kRemotesPerMemory = 3;
int entryCount = 2000;
int editCount = 1000;
constexpr int kModels = 5;

// The server keeps its times to the microsecond.
const QString kTime = QStringLiteral("2025-01-01T08:00:00.123456Z");

QJsonObject user()
{
    return QJsonObject{{"id", 3},
                       {"documentId", "u3"},
                       {"username", "ada"},
                       {"active", true},
                       {"firstname", "Ada"},
                       {"lastname", "Rossi"},
                       {"email", "ada@example.com"},
                       {"createdAt", kTime},
                       {"updatedAt", kTime},
                       {"role", "technician"},
                       {"hasCloud", true}};
}

QJsonObject memoryType()
{
    return QJsonObject{{"id", 1},       {"documentId", "t1"}, {"size", 30},
                       {"type", "M30"}, {"createdAt", kTime}, {"updatedAt", kTime}};
}

QJsonObject model(int i)
{
    return QJsonObject{
        {"id", 100 + i},
        {"documentId", QStringLiteral("m%1").arg(i)},
        {"externalCode", QStringLiteral("12.%1").arg(i)},
        {"name", QStringLiteral("Gate %1").arg(i)},
        {"createdAt", kTime},
        {"updatedAt", kTime},
        {"settings", test::jsonObject(test::kSettingsJson)},
    };
}

// The cloud's state, built on the server's own thread.
void seed(test::CloudState &state)
{
    state.users = {user()};
    state.currentUser = QStringLiteral("u3");
    state.memoryTypes = {memoryType()};
    for (int i = 0; i < kModels; ++i)
        state.controlBoardModels.append(model(i));
    qint64 id = 10000;
    for (int m = 0; m < memoryCount; ++m) {
        QJsonArray remotes;
        for (int r = 0; r < kRemotesPerMemory; ++r) {
            const qint64 remoteId = ++id;
            const QJsonObject button{{"id", ++id},         {"documentId", QStringLiteral("b%1").arg(id)},
                                     {"order", 1},         {"channel", 1},
                                     {"createdAt", kTime}, {"updatedAt", kTime}};
            const QJsonObject remote{{"id", remoteId},
                                     {"documentId", QStringLiteral("r%1").arg(remoteId)},
                                     {"name", QStringLiteral("Remote %1").arg(remoteId)},
                                     {"code", QString::number(1000000 + remoteId)},
                                     {"counter", "1"},
                                     {"type", "physical"},
                                     {"remoteButtons", QJsonArray{button}},
                                     {"createdAt", kTime},
                                     {"updatedAt", kTime}};
            remotes.append(remote);
            state.remotes.append(remote);
        }
        state.memories.append(QJsonObject{{"id", m + 1},
                                          {"documentId", QStringLiteral("mem%1").arg(m + 1)},
                                          {"name", QStringLiteral("Memory %1").arg(m + 1)},
                                          {"address", "Via Roma 1"},
                                          {"memoryType", memoryType()},
                                          {"user", user()},
                                          {"remotes", remotes},
                                          {"createdAt", kTime},
                                          {"updatedAt", kTime},
                                          {"isDeleted", false},
                                          {"isBlocked", false}});
    }
    const QJsonObject relation{{"id", 3},
                               {"documentId", "u3"},
                               {"firstname", "Ada"},
                               {"lastname", "Rossi"},
                               {"email", "ada@example.com"},
                               {"role", "technician"},
                               {"createdAt", kTime},
                               {"updatedAt", kTime}};
    for (int e = 0; e < entryCount; ++e) {
        const QJsonObject m = model(e % kModels);
        state.controlBoardEntries.append(QJsonObject{
            {"id", e + 1},
            {"documentId", QStringLiteral("e%1").arg(e + 1)},
            {"name", QStringLiteral("Entry %1").arg(e + 1)},
            {"address", "AA:BB"},
            {"createdAt", kTime},
            {"updatedAt", kTime},
            {"isDeleted", false},
            {"user", relation},
            {"controlBoardModel", QJsonObject{{"id", m["id"]},
                                              {"documentId", m["documentId"]},
                                              {"externalCode", m["externalCode"]},
                                              {"name", m["name"]}}},
            {"gateway", QJsonValue::Null},
            {"configuration", "{\"parameters\":[],\"parametersM2\":null}"},
            {"firmwareVersion", "3.1"},
        });
    }
}

// Time this thread waited for a CPU while it could run, from the kernel's
// scheduler statistics ("cpu time, run-queue wait, slices"); 0 where there are none.
qint64 threadRunQueueNanos()
{
    static thread_local QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.isOpen() && !stats.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    stats.seek(0);
    const QList<QByteArray> fields = stats.read(128).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

qint64 threadCpuNanos()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

struct Stall {
    qint64 wall = 0;
    qint64 cpu = 0;     // of this thread, within the stall
    qint64 waiting = 0; // for a CPU, ready to run, within the stall
    // Neither running nor ready to run; as the timer's own sleep is under
    // 1 ms, the rest was a wait for something.
    qint64 blocked() const { return std::max<qint64>(0, wall - cpu - waiting); }
};

struct Stalls {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastCpu = 0;
    qint64 lastWaiting = 0;
    Stall longestOfStep;
    Stall longestOfKind;
    Stall mostBlockedOfStep;
    Stall mostBlockedOfKind;
    qint64 busiestOfKind = 0;
    void start()
    {
        clock.start();
        lastCpu = threadCpuNanos();
        lastWaiting = threadRunQueueNanos();
    }
    // Starts the next stall here, leaving out the time since the last tick.
    void restart()
    {
        last = clock.nsecsElapsed();
        lastCpu = threadCpuNanos();
        lastWaiting = threadRunQueueNanos();
    }
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanos();
        const qint64 waiting = threadRunQueueNanos();
        const Stall stall{now - last, cpu - lastCpu, waiting - lastWaiting};
        if (stall.wall > longestOfStep.wall)
            longestOfStep = stall;
        if (stall.wall > longestOfKind.wall)
            longestOfKind = stall;
        if (stall.blocked() > mostBlockedOfStep.blocked())
            mostBlockedOfStep = stall;
        if (stall.blocked() > mostBlockedOfKind.blocked())
            mostBlockedOfKind = stall;
        busiestOfKind = std::max(busiestOfKind, stall.cpu);
        last = now;
        lastCpu = cpu;
        lastWaiting = waiting;
    }
};

void printLine(const char *label, qint64 nanos, const Stall &stall, qint64 busiest, const Stall &blocked)
{
    std::printf("  %-22s %8.0f ms   longest stall %6.1f ms (own work %5.1f ms, waiting for a CPU %5.1f ms)   longest "
                "own work %5.1f ms   most blocked %6.1f ms (own work %5.1f ms, waiting for a CPU %5.1f ms, blocked "
                "%5.1f ms)\n",
                label, nanos / 1e6, stall.wall / 1e6, stall.cpu / 1e6, stall.waiting / 1e6, busiest / 1e6,
                blocked.wall / 1e6, blocked.cpu / 1e6, blocked.waiting / 1e6, blocked.blocked() / 1e6);
}

// A kind's time and the longest stall while it ran.
template <class Result> QCoro::Task<Result> timed(const char *label, Stalls *stalls, QCoro::Task<Result> task)
{
    QElapsedTimer timer;
    timer.start();
    stalls->restart(); // what the bench did before the step is not its stall
    stalls->longestOfKind = {};
    stalls->mostBlockedOfKind = {};
    stalls->busiestOfKind = 0;
    Result result = co_await std::move(task);
    stalls->tick(); // the stall that ends here
    printLine(label, timer.nsecsElapsed(), stalls->longestOfKind, stalls->busiestOfKind, stalls->mostBlockedOfKind);
    co_return result;
}

test::CloudDouble *cloud = nullptr;

// The requests the cloud received so far, read on its own thread; the wait
// for it is no stall of the pull.
qsizetype requestCount(Stalls *stalls)
{
    qsizetype count = 0;
    QMetaObject::invokeMethod(
        cloud, [&count] { count = cloud->requests().size(); }, Qt::BlockingQueuedConnection);
    stalls->restart();
    return count;
}

QCoro::Task<> pullAll(const char *title, Stalls *stalls)
{
    ServiceLocator &locator = serviceLocator();
    std::printf("%s\n", title);
    const qsizetype requestsBefore = requestCount(stalls);
    stalls->longestOfStep = {};
    stalls->mostBlockedOfStep = {};
    QElapsedTimer total;
    total.start();
    SyncRecordFailures failed;
    failed += co_await timed("memory types", stalls, locator.get<MemoryTypeService>().pull());
    failed += co_await timed("remotes", stalls, locator.get<RemoteService>().pull());
    failed += co_await timed("board models", stalls, locator.get<ControlBoardModelService>().pull());
    failed += co_await timed("memories", stalls, locator.get<MemoryService>().pull());
    failed += co_await timed("board entries", stalls, locator.get<ControlBoardEntryService>().pull());
    if (!failed.isEmpty())
        std::printf("  %lld records failed\n", static_cast<long long>(failed.size()));
    const Stall &longest = stalls->longestOfStep;
    const Stall &blocked = stalls->mostBlockedOfStep;
    std::printf("  %-22s %8.0f ms   longest stall %6.1f ms (own work %5.1f ms, waiting for a CPU %5.1f ms)   most "
                "blocked %6.1f ms (own work %5.1f ms, waiting for a CPU %5.1f ms, blocked %5.1f ms)\n",
                "total", total.nsecsElapsed() / 1e6, longest.wall / 1e6, longest.cpu / 1e6, longest.waiting / 1e6,
                blocked.wall / 1e6, blocked.cpu / 1e6, blocked.waiting / 1e6, blocked.blocked() / 1e6);
    std::printf("  %-22s %8lld\n", "requests", static_cast<long long>(requestCount(stalls) - requestsBefore));
}

// Renames editCount memories here, which marks them for the upload.
QCoro::Task<qint64> editMemories(QString mark)
{
    MemoryService &memories = serviceLocator().get<MemoryService>();
    for (qint64 id = 1; id <= editCount; ++id) {
        Memory memory = co_await memories.findOne(id);
        memory.name += mark;
        co_await memories.update(std::move(memory), true);
    }
    co_return co_await onAppDatabase(serviceLocator().get<AppDatabase>(), [](AppDatabase &db) {
        return UserOfflineRepository::findMe(db, QStringLiteral("ada@example.com")).id();
    });
}

// How far this machine's clock is set ahead of the system's.
qint64 clockAheadSeconds = 0;

// The memories edited here go from the cloud; three runs half an hour apart
// find them missing (the double's answers carry no date), after which their
// rows are hidden here, and each run of the week after reads them back.
// Gives the cost of one such run's upload, with nothing else to send.
QCoro::Task<> hiddenReadBacks(qint64 owner, Stalls *stalls)
{
    MemoryService &memories = serviceLocator().get<MemoryService>();
    onServer([] {
        QList<QJsonObject> &held = server->state().memories;
        held.erase(held.begin(), held.begin() + std::min<qsizetype>(editCount, held.size()));
    });
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int run = 0; run < 3; ++run)
        co_await memories.upload(owner, start.addSecs(run * 31 * 60));
    const qint64 hidden = co_await onAppDatabase(serviceLocator().get<AppDatabase>(), [](AppDatabase &db) {
        SqlQuery deleted(db.connection(), QStringLiteral("SELECT COUNT(*) FROM \"memory\" WHERE \"is_deleted\" = 1"));
        return deleted.next() ? deleted.row().integer(0) : 0;
    });
    // Answered as a cloud that finds records by their id would answer: at
    // once (the double would look through its whole list for each).
    onServer([] {
        server->setFault("GET", QStringLiteral("/memories/{documentId}"), {.status = 404});
        server->clearRequests();
    });
    std::printf("a run's upload with %lld memories taken as gone from the cloud, none marked\n",
                static_cast<long long>(hidden));
    // The waits above for the double are no stall of the upload.
    stalls->restart();
    stalls->longestOfStep = {};
    co_await timed("memories", stalls, memories.upload(owner, start.addSecs(3 * 31 * 60)));
    int readBacks = 0;
    onServer([&readBacks] {
        for (const test::CloudRequest &request : server->requests()) {
            if (request.method == "GET" && request.path.startsWith(QStringLiteral("/memories/")))
                ++readBacks;
        }
        server->clearFaults();
    });
    std::printf("  %d read-backs\n", readBacks);
}

QCoro::Task<> run(QString path)
{
    ServiceLocator &locator = serviceLocator();
    const MachineClock clock = [] { return QDateTime::currentDateTimeUtc().addSecs(clockAheadSeconds); };
    bench::registerMemoryServices(path, nullptr, clock);
    const auto db = [] { return serviceLocator().getShared<AppDatabase>(); };
    const auto client = [] { return serviceLocator().getShared<ApiClient>(); };
    locator.registerLazySingleton<ControlBoardEntryService>([=] {
        return std::make_shared<ControlBoardEntryService>(db(), client(), nullptr, BuildVariant::current, clock);
    });
    locator.registerLazySingleton<ControlBoardModelService>(
        [=] { return std::make_shared<ControlBoardModelService>(db(), client(), clock); });

    Stalls stalls;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&stalls] { stalls.tick(); });
    stalls.start();
    probe.start();

    co_await pullAll(QStringLiteral("first full pull: %1 memories x %2 remotes, %3 board entries")
                         .arg(memoryCount)
                         .arg(kRemotesPerMemory)
                         .arg(entryCount)
                         .toUtf8()
                         .constData(),
                     &stalls);
    co_await pullAll("second full pull: nothing changed", &stalls);
    clockAheadSeconds = 24 * 3600 + 60;
    co_await pullAll("third full pull a day later: nothing changed, every list walked whole", &stalls);

    const qint64 owner = co_await editMemories(QStringLiteral(" (edited)"));
    std::printf("upload of %d memories edited here\n", editCount);
    stalls.longestOfStep = {};
    co_await timed("memories", &stalls, locator.get<MemoryService>().upload(owner));

    co_await editMemories(QStringLiteral(" (again)"));
    onServer([] {
        for (const char *method : {"PUT", "GET"})
            server->setFault(method, QStringLiteral("/memories/{documentId}"), {.status = 404});
        server->clearRequests();
    });
    std::printf("upload of %d memories edited here, each update and read-back answered 404\n", editCount);
    stalls.longestOfStep = {};
    co_await timed("memories", &stalls, locator.get<MemoryService>().upload(owner));
    int readBacks = 0;
    int walked = 0;
    onServer([&readBacks, &walked] {
        for (const test::CloudRequest &request : server->requests()) {
            if (request.method == "GET" && request.path.startsWith(QStringLiteral("/memories/")))
                ++readBacks;
            else if (request.method == "GET" && request.path == QStringLiteral("/memories"))
                ++walked;
        }
        server->clearFaults();
    });
    std::printf("  %d read-backs, %d list pages\n", readBacks, walked);
    co_await hiddenReadBacks(owner, &stalls);
    probe.stop();
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Args args(argc, argv);
    memoryCount = args.size(memoryCount, 100);
    entryCount = args.size(entryCount, 20);
    editCount = args.size(editCount, 10);
    const int latencyMs = args.option(QStringLiteral("latency"), 0);
    std::printf("every answer held back %d ms\n", latencyMs);
    std::setvbuf(stdout, nullptr, _IONBF, 0); // each kind's line as soon as it is done
    QTemporaryDir dir;
    const bench::ReleasedContainer released;

    // The server answers from its own thread, so its work is not counted as a
    // stall of this one.
    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    serverAnchor = &anchor;
    QMetaObject::invokeMethod(
        &anchor,
        [latencyMs] {
            cloud = new test::CloudDouble;
            cloud->setLatency(std::chrono::milliseconds(latencyMs));
            seed(cloud->state());
            cloud->start();
            server = cloud;
        },
        Qt::BlockingQueuedConnection);
    test::useCloudDouble(*cloud);

    QTimer::singleShot(0, &app, [&dir] { runDetached(run(dir.filePath(QStringLiteral("bench.sqlite")))); });
    const int code = app.exec();
    QMetaObject::invokeMethod(
        &anchor, [] { delete cloud; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return code;
}
