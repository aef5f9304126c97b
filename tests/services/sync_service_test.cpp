/*
 * Drives the sync service and its periodic worker end to end against a scripted cloud double and a
 * real local database. Each test seeds records through cloud.state(), signs a local user in, and
 * runs syncAll() once or more. It then checks three things: the request journal, the rows left in
 * the file and the records left on the double. The journals below show the order of a run: memory
 * types, remotes, board models, memories, then board entries, each kind listed page by page, and
 * only then the upload of rows marked to_export. Because that order is fixed, a fault set on one
 * route stops a run at a known step. SyncSessionTest binds a run to a token-checked sign-in, and
 * SyncWorkerTest moves the periodic worker through FakeClock and a fake desktop notification
 * server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "core/config/notification_config.h"
#include "core/database/app_database.h"
#include "core/exceptions/failures/storage_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/extensions/string_extensions.h"
#include "core/network/api_error.h"
#include "core/platform/dbus_notification_plugin.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/json_parser_utils.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/entities/sync_report.h"
#include "models/record_fixtures.h"
#include "repositories/memory_repository/memory_repository.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/entity_pull.h"
#include "services/firmware_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/sync_fixture.h"
#include "services/sync_service.h"
#include "services/sync_worker.h"
#include "services/upload_window.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/english_texts.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_notification_server.h"
#include "support/json_support.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::button;
using test::changed;
using test::CloudDouble;
using test::CloudFault;
using test::CloudRequest;
using test::CloudResponse;
using test::entry;
using test::isoAt;
using test::journal;
using test::jsonObject;
using test::memory;
using test::model;
using test::onWorker;
using test::remote;
using test::runTask;
using test::SyncServiceTest;

ControlBoardEntryService &entries()
{
    // Returns a reference to the instance the locator holds, not a copy, so edits made through it
    // are the same ones a sync run later reads back from the file.
    return serviceLocator().get<ControlBoardEntryService>();
}

// The "ts" of a pull whose watermark is the record's time: the look-back before it.
QString listedBehind(const QJsonObject &record)
{
    // Parses the record's updatedAt into microseconds and subtracts kPullLookBackMicros.
    // TheNextPullStartsAtTheServersOwnTimeToTheMicrosecond shows the result: a watermark of
    // 10:00:00.123456Z is queried as 09:00:00.123456Z, a space in place of the T.
    const ServerTime time = JsonParserUtils::serverTimeFromJson(record.value(QStringLiteral("updatedAt")).toString());
    // Tests compare this string with the ts of the next list request, which proves the stored
    // watermark sits exactly at that record's time and nowhere later.
    return JsonParserUtils::toQueryDateTime(ServerTime{time.micros - kPullLookBackMicros});
}

// Cuts a run off at the update of a memory or board entry that meets `when`,
// as a process killed at that step would.
void trigger(const QString &name, const QString &when)
{
    // One trigger for each of the two tables, named name_table. That is why the cleanup below
    // drops name_memory and name_control_board_entry with IF EXISTS, one statement for every case.
    for (const char *table : {"memory", "control_board_entry"}) {
        // RAISE(ABORT) makes the matching UPDATE fail, so the write that would have set the id or
        // cleared the mark never lands, as a process killed at that step would leave it.
        const QString statement = QStringLiteral("CREATE TEMP TRIGGER %1_%2 BEFORE UPDATE ON %2 WHEN %3 BEGIN SELECT "
                                                 "RAISE(ABORT, 'cut off'); END")
                                      .arg(name, QLatin1String(table), when);
        // Created through onWorker on the connection it hands in; a TEMP trigger is seen only by
        // the connection that made it. The returned 0 is just the value onWorker passes back.
        onWorker(serviceLocator().get<AppDatabase>(), [statement](SqliteConnection &c) {
            c.exec(statement);
            return 0;
        });
    }
}

// A remote of this code, without buttons, added to the memory here.
void addRemote(qint64 memoryId, const QString &code)
{
    MemoryService &memories = serviceLocator().get<MemoryService>();
    // Reads the stored memory with its remotes so that the edit keeps everything already linked
    // and only adds one.
    Memory edited = runTask(memories.findOne(memoryId));
    Remote added;
    added.name = QStringLiteral("R ") + code;
    added.code = code;
    added.counter = QStringLiteral("1");
    // An empty button list rather than none, so the remote is saved without buttons.
    added.remoteButtons = QList<RemoteButton>();
    edited.remotes->append(added);
    // Saved through MemoryService::update like an edit in the application.
    // RemotesAddedToAnUploadedMemoryReachTheCloud shows that the next run sends it as a PUT.
    runTask(memories.update(edited));
}

// ---- the run as a whole

TEST_F(SyncServiceTest, AFirstRunPullsEveryKindInOrderThroughAnEmptyPageThenUploadsAndChecksFiles)
{
    // The cloud holds one remote and one memory that links it with one button. There is also a
    // board entry, and the local file gets a memory of its own, so the first run has something to
    // pull of each kind and something to upload.
    cloud.state().remotes = {remote("r1", "100", {})};
    cloud.state().memories = {memory("mem1", "Garage", {remote("r1", "100", {button("b1", 1, 1)})}, isoAt(-60))};
    cloud.state().controlBoardEntries = {entry("e1", "Villa gate")};
    // The memory list answers an empty page that is not the last first.
    cloud.addRoute("GET", "/memories", [this](const CloudRequest &request) {
        // With limit 1, offset counts pages. Page 0 answers empty but with isLastPage false, so
        // the pull must go on to offset 1 rather than stop at an empty page. Page 1 carries the
        // memory and ends the list.
        const int page = request.queryValue(QStringLiteral("offset")).toInt();
        QJsonArray data;
        if (page == 1)
            data.append(cloud.state().memories[0]);
        return CloudResponse::json(QJsonObject{
            {"data", data},
            {"pagination", QJsonObject{{"total", 1}, {"limit", 1}, {"offset", page}, {"isLastPage", page == 1}}}});
    });
    // Makes a local memory with one remote of code 300, marked for export by the save.
    signIn();
    saveMemory("Local", {"300"});
    // Gives the local memory type a server id; every upload test in this file sets it before a
    // memory is sent.
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));

    // A first run: no watermark is stored yet for any kind.
    runTask(sync->syncAll());

    // The journal fixes the order. The kinds are pulled one after another, and each changed memory
    // and entry is read alone after its list. The board model is read by its board id once for the
    // model list and again when the entry is stored, and the owner is read too. The single POST of
    // the local memory comes only after all the pulls.
    EXPECT_EQ(journal(cloud), (QStringList{
                                  "GET /memory-types?offset=0",
                                  "GET /remotes?offset=0",
                                  "GET /control-board-models?offset=0",
                                  "GET /control-board-models/board-id/12.3",
                                  "GET /memories?offset=0",
                                  "GET /memories?offset=1",
                                  "GET /memories/mem1",
                                  "GET /control-board-entries?offset=0",
                                  "GET /control-board-entries/e1",
                                  "GET /users/u3",
                                  "GET /control-board-models/board-id/12.3",
                                  "POST /memories",
                              }));
    // Every list request of this run must lack ts, because nothing was stored for any kind before.
    for (const CloudRequest &request : cloud.requests()) {
        if (request.method == "GET" && request.query.hasQueryItem(QStringLiteral("offset"))) {
            EXPECT_FALSE(request.query.hasQueryItem(QStringLiteral("ts"))) << "no watermark on a first run";
        }
    }
    // Ordered by id: the local memory was saved before the pulled one was inserted.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM memory ORDER BY id")), (QStringList{"Local", "Garage"}));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_entry")), 1);
    // The upload cleared the local memory's mark; no row still waits.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);

    // The next run asks only for what changed since the newest server time stored.
    cloud.clearRequests();
    // Second run: the memories list now carries ts, taken from the newest server time the first
    // run stored.
    runTask(sync->syncAll());
    const CloudRequest again = cloud.requestsTo("GET", "/memories").value(0);
    EXPECT_TRUE(again.query.hasQueryItem(QStringLiteral("ts")));
}

// scripts/run --demo serves these seeds, one after the other: its account's run takes in
// the models, both memories with their remotes, and nothing fails.
TEST_F(SyncServiceTest, TheDemoRunsSeedSyncsWholeForItsAccount)
{
    // The seed files are found under the source directory named by the environment; the test
    // cannot run without it.
    const QDir tools(qEnvironmentVariable("KELVORA_SOURCE_DIR") + QStringLiteral("/tests/support/tools"));
    // Both seeds are merged into one cloud state in this order, the second on top of the first.
    for (const char *name : {"internet_walk_seed.json", "demo_seed.json"}) {
        QFile file(tools.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        cloud.state().seed(QJsonDocument::fromJson(file.readAll()).object());
    }
    // The first cloud user of the merged seeds becomes the local account; its row is stored first,
    // then it is made current by its email.
    const QJsonObject account = cloud.state().users.value(0);
    runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(account)));
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(account.value("email").toString()));

    // One full run on the seeded cloud, which must not throw.
    runTask(sync->syncAll());

    // Names, the remote count and the model count are those the seeds hold for this account. The
    // firmware count reads the cloud side, so it only checks that the seeds were loaded.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM memory ORDER BY name")),
              (QStringList{"Condominio Via Po", "Garage Sud"}));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 4);
    EXPECT_GE(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_model")), 1);
    EXPECT_EQ(cloud.state().firmware.size(), 3);
}

TEST_F(SyncServiceTest, AFailedPageStopsTheRunBeforeAnyUploadAndTheFailureIsLogged)
{
    // Signed in with a local memory waiting; a 500 on the third kind's list is meant to stop the
    // run there.
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    saveMemory("Local", {"300"});
    // A lasting fault, not a one-shot, so the list fails on every try within the run.
    cloud.setFault("GET", "/control-board-models", {.status = 500});
    // Collects the messages of the sync logging category from here until the capture is destroyed.
    test::LogCapture log(QStringLiteral("kelvora.sync"));

    // The ApiError of the failed page reaches the caller; the journal shows that no later kind and
    // no upload ran.
    EXPECT_THROW(runTask(sync->syncAll()), ApiError);
    EXPECT_EQ(journal(cloud), (QStringList{"GET /memory-types?offset=0", "GET /remotes?offset=0",
                                           "GET /control-board-models?offset=0"}));
    // The local memory is still marked, since the upload never started.
    EXPECT_EQ(sql(QStringLiteral("SELECT to_export FROM memory")), 1);
    // Exactly two lines contain "failed: ": first the pull's own, then the run's, in that order.
    const QStringList lines = log.messages().filter(QStringLiteral("failed: "));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Pull failed: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Full sync failed: "))) << lines[1].toStdString();
    // A run that threw no longer counts as under way, so the next syncAll starts afresh instead of
    // joining a dead run.
    EXPECT_FALSE(sync->isRunning()) << "a failed run frees the way for the next";
}

TEST_F(SyncServiceTest, UploadsOnlyForAUserWithTheCloudFlag)
{
    // hasCloud is the flag given to signIn; posts is the number of memory POSTs expected, and
    // marked the to_export value left on the memory.
    struct Case {
        bool hasCloud;
        int posts;
        qint64 marked;
    };
    // Without the flag nothing is posted and the memory stays marked (1). With it, one POST clears
    // the mark (0).
    for (const Case &c : {Case{false, 0, 1}, Case{true, 1, 0}}) {
        SCOPED_TRACE(c.hasCloud);
        // Each case starts with no memories, so it sees only the one it saves.
        exec(QStringLiteral("DELETE FROM memory"));
        signIn(c.hasCloud);
        exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
        saveMemory("Local", {});
        // Clears the journal so that the counts below belong to this case alone.
        cloud.clearRequests();
        runTask(sync->syncAll());
        EXPECT_EQ(cloud.requestsTo("POST", "/memories").size(), c.posts);
        EXPECT_EQ(sql(QStringLiteral("SELECT to_export FROM memory")), c.marked);
        // The pulls run for both cases; only the upload depends on the flag.
        EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 1) << "pulls run either way";
    }
}

TEST_F(SyncServiceTest, WithoutASignedInUserThePullRunsAndTheUploadFails)
{
    // No user was signed in. The pulls need no local user and run through to the board entries;
    // the upload then throws StorageNotFoundFailure before any POST is made.
    EXPECT_THROW(runTask(sync->syncAll()), StorageNotFoundFailure);
    EXPECT_EQ(cloud.requestsTo("GET", "/control-board-entries").size(), 1);
    EXPECT_TRUE(cloud.requestsTo("POST", "/memories").isEmpty());
}

TEST_F(SyncServiceTest, OverlappingRunsMakeOneSeriesOfRequestsAndShareTheOutcome)
{
    signIn();
    // Both tasks are created before either is awaited, so the second call finds the first run
    // under way. The lambda counts how many of the two awaits threw ApiError.
    const auto both = [this]() -> QCoro::Task<int> {
        QCoro::Task<SyncReport> first = sync->syncAll();
        QCoro::Task<SyncReport> second = sync->syncAll();
        int failed = 0;
        for (QCoro::Task<SyncReport> *run : {&first, &second}) {
            try {
                // Each task is moved into its own co_await, so each is awaited exactly once.
                co_await std::move(*run);
            } catch (const ApiError &) {
                ++failed;
            }
        }
        co_return failed;
    };
    // No failure, and one request per list: the second call joined the first run rather than
    // starting its own series.
    EXPECT_EQ(runTask(both()), 0);
    EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 1);
    EXPECT_EQ(cloud.requestsTo("GET", "/control-board-entries").size(), 1);

    // A failing run fails both callers, and a later call starts a new run.
    cloud.clearRequests();
    // A lasting 500 on the remotes list makes the shared run fail for both callers.
    cloud.setFault("GET", "/remotes", {.status = 500});
    EXPECT_EQ(runTask(both()), 2);
    // Still one remotes request, even though both callers were told of the failure.
    EXPECT_EQ(cloud.requestsTo("GET", "/remotes").size(), 1);
    cloud.clearFaults();
    // With the fault gone, a third call starts a new run, so remotes have been asked twice since
    // the journal was cleared.
    runTask(sync->syncAll());
    EXPECT_EQ(cloud.requestsTo("GET", "/remotes").size(), 2);
}

// ---- pulls

TEST_F(SyncServiceTest, ItemsThatFailAreSkippedAndComeAgainWithTheNextRun)
{
    // failing names the memories whose single read is faulted. afterFirst and afterSecond are the
    // server ids stored after each run, in insert order. The fault is one 500 unless a case gives
    // its own.
    struct Case {
        const char *name;
        QStringList failing;
        QStringList afterFirst;
        QStringList afterSecond;
        CloudFault fault = {.status = 500, .times = 1};
    };
    // A small answer is read on the caller's thread, a large one on a pool
    // thread: either one that cannot be read fails its record alone.
    const QByteArray unreadable = "{\"data\": {\"documentId\": \"mem2\", \"remotes\": [";
    // With two failing, the watermark stays before the older one: both come again.
    for (const Case &c : {Case{"one", {"mem2"}, {"mem1", "mem3"}, {"mem1", "mem3", "mem2"}},
                          Case{"two", {"mem3", "mem1"}, {"mem2"}, {"mem2", "mem1", "mem3"}},
                          Case{"small unreadable answer",
                               {"mem2"},
                               {"mem1", "mem3"},
                               {"mem1", "mem3", "mem2"},
                               {.status = 200, .body = unreadable, .times = 1}},
                          Case{"large unreadable answer",
                               {"mem2"},
                               {"mem1", "mem3"},
                               {"mem1", "mem3", "mem2"},
                               {.status = 200, .body = unreadable + QByteArray(64 * 1024, ' '), .times = 1}}}) {
        // Case "two": mem1 and mem3 fail, so only mem2 is stored. The watermark must stay before
        // mem1, the older failure, so the second run lists both again and reads them. That is why
        // they follow mem2 in the file.
        SCOPED_TRACE(c.name);
        // Emptying sync_status too drops every watermark, so each case starts with a first run.
        exec(QStringLiteral("DELETE FROM memory; DELETE FROM sync_status"));
        signIn();
        // The rising updatedAt values make mem1 the oldest and mem3 the newest. This fixes where
        // each case's watermark may stand.
        cloud.state().memories = {memory("mem1", "Garage", {}, isoAt(-300)), memory("mem2", "Gate", {}, isoAt(-200)),
                                  memory("mem3", "Door", {}, isoAt(-100))};
        // Each fault is one-shot, so only the first run meets it.
        for (const QString &failing : c.failing)
            cloud.setFault("GET", "/memories/" + failing, c.fault);
        // Captures the memory service's category, where per-record failures are logged.
        test::LogCapture log(QStringLiteral("kelvora.memories"));

        runTask(sync->syncAll());
        // Only the records that answered are stored; a failure costs its own record alone.
        EXPECT_EQ(column(QStringLiteral("SELECT server_document_id FROM memory ORDER BY id")), c.afterFirst);
        QStringList failures;
        // Takes the last word before the first colon: the record id, in a line shaped like the
        // remotes' "Failed to pull remote entry r…: reason" checked further down.
        for (const QString &line : log.messages().filter(QStringLiteral("Failed to pull")))
            failures.append(line.section(u':', 0, 0).section(u' ', -1));
        // Both sides are sorted, since what matters is which ids failed, not the order of their
        // log lines.
        failures.sort();
        QStringList failing = c.failing;
        failing.sort();
        EXPECT_EQ(failures, failing);

        cloud.clearRequests();
        // The one-shot faults are spent, so this run reads the skipped memories and appends them
        // to the file after those already stored.
        runTask(sync->syncAll());
        EXPECT_EQ(column(QStringLiteral("SELECT server_document_id FROM memory ORDER BY id")), c.afterSecond);
    }
}

TEST_F(SyncServiceTest, AServerChangeOlderThanALocalEditIsStillPulled)
{
    signIn();
    // Both memories start with the same older time and are stored by the first run.
    cloud.state().memories = {memory("mem1", "Garage", {}, isoAt(-600)), memory("mem2", "Gate", {}, isoAt(-600))};
    runTask(sync->syncAll());

    // A local edit now, then a change on the server stamped a little
    // earlier (its clock is behind, or the change was made meanwhile).
    const qint64 mem1 = sql(QStringLiteral("SELECT id FROM memory WHERE server_document_id = 'mem1'"));
    // Gives the memory type a server id so that the renamed memory can be uploaded.
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // A local rename of mem1, made now and marked for export.
    renameMemory(mem1, QStringLiteral("Garage here"));
    // mem2 changes on the cloud with a time after the watermark but, per the comment above, before
    // the local edit. The pull must still take it.
    cloud.state().memories[1] = changed(cloud.state().memories[1], {{"name", "Gate there"}, {"updatedAt", isoAt(-60)}});

    runTask(sync->syncAll());
    // Each side's edit survives: mem1 keeps the local name, and mem2 takes the cloud's.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM memory ORDER BY id")),
              (QStringList{"Garage here", "Gate there"}));
}

// The office renames Alpha, then changes Beta; the rename becomes visible
// only after a run here has listed Beta. It still arrives, and an address
// edited here afterwards goes up beside it, not over it.
TEST_F(SyncServiceTest, AWriteThatLandsAfterALaterOneIsPulledAndAnEditHereKeepsIt)
{
    signIn();
    cloud.state().memories = {memory("alpha", "Alpha", {}, isoAt(-600)), memory("beta", "Beta", {}, isoAt(-600))};
    runTask(sync->syncAll());
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory")), 2);

    // find returns a pointer into the cloud's list, so writing through alpha changes the stored
    // record itself.
    QJsonObject &alpha = *test::CloudState::find(cloud.state().memories, QStringLiteral("alpha"));
    // While this entry stays in shownBeforeLanding, the assertion below shows that the double
    // answers Alpha with this older copy. Its rename at -20 therefore stays hidden while Beta's
    // change at -10 is listed and read.
    cloud.state().shownBeforeLanding.insert(QStringLiteral("alpha"), alpha);
    alpha = changed(alpha, {{"name", "Alpha office"}, {"updatedAt", isoAt(-20)}});
    QJsonObject &beta = *test::CloudState::find(cloud.state().memories, QStringLiteral("beta"));
    beta = changed(beta, {{"name", "Beta office"}, {"updatedAt", isoAt(-10)}});
    // After this run the watermark has passed Beta's time, which is later than Alpha's hidden
    // rename.
    runTask(sync->syncAll());
    ASSERT_EQ(column(QStringLiteral("SELECT name FROM memory ORDER BY server_document_id")),
              (QStringList{"Alpha", "Beta office"}));
    // Now Alpha's rename becomes visible, with a time older than the stored watermark. The
    // look-back before the watermark still covers it.
    cloud.state().shownBeforeLanding.clear();

    const qint64 alphaId = sql(QStringLiteral("SELECT id FROM memory WHERE server_document_id = 'alpha'"));
    Memory edited = runTask(memories().findOne(alphaId));
    edited.address = QStringLiteral("Via Qui 3");
    // An address edit here on Alpha, which still holds its old name locally.
    runTask(memories().update(edited, true));
    // This run both pulls Alpha's rename and uploads the address.
    const SyncReport report = runTask(sync->syncAll());

    // The two edits touch different fields, so they merge: the name from the office and the
    // address from here, on both sides.
    EXPECT_EQ(column(QStringLiteral("SELECT name || ', ' || address FROM memory WHERE id = %1").arg(alphaId)),
              QStringList{"Alpha office, Via Qui 3"});
    const QJsonObject onCloud = *test::CloudState::find(cloud.state().memories, QStringLiteral("alpha"));
    EXPECT_EQ(onCloud.value("name").toString(), QStringLiteral("Alpha office"));
    EXPECT_EQ(onCloud.value("address").toString(), QStringLiteral("Via Qui 3"));
    // One record sent and no conflict reported.
    EXPECT_EQ(report.sent, 1);
    EXPECT_TRUE(report.conflicts.isEmpty());
}

// Records that share one time, as a bulk import leaves them: a run with
// nothing changed lists its pages and reads none of them again; a record
// changed since is read alone.
TEST_F(SyncServiceTest, ARunWithNothingChangedListsItsPagesAndReadsNothingAgain)
{
    // Signed in without the cloud flag, so the journal holds only pull traffic.
    signIn(false);
    // One shared time for all four records, as a bulk import leaves them. Because of it, a
    // watermark cannot tell these records apart by time.
    const QString time = isoAt(-600);
    cloud.state().memories = {memory("mem1", "Garage", {}, time), memory("mem2", "Gate", {}, time)};
    cloud.state().controlBoardEntries = {changed(entry("e1", "Villa"), {{"updatedAt", time}}),
                                         changed(entry("e2", "Shop"), {{"updatedAt", time}})};
    runTask(sync->syncAll());
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory")), 2);
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_entry")), 2);
    // Matches single-record reads of memories, entries, models and users, and leaves list pages
    // out.
    const auto reads = [this] {
        return journal(cloud).filter(
            QRegularExpression(QStringLiteral("^GET /(memories|control-board-entries|control-board-models|users)/")));
    };

    cloud.clearRequests();
    runTask(sync->syncAll());
    // Nothing changed: no single record is read again, even though all four share one time.
    EXPECT_EQ(reads(), QStringList{});
    // Five list pages, one for each kind the journals above show, each of them followed by no
    // read.
    EXPECT_EQ(journal(cloud).filter(QStringLiteral("?offset=")).size(), 5) << "a list page of each kind";

    // Only mem2 moves to a newer time, so it alone must be read again.
    cloud.state().memories[1] = changed(cloud.state().memories[1], {{"name", "Gate office"}, {"updatedAt", isoAt(0)}});
    cloud.clearRequests();
    runTask(sync->syncAll());
    EXPECT_EQ(reads(), QStringList{"GET /memories/mem2"});
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM memory ORDER BY server_document_id")),
              (QStringList{"Garage", "Gate office"}));
}

TEST_F(SyncServiceTest, APulledMemoryTakesTheServersValuesExceptThoseEditedHere)
{
    signIn(false);
    // Two memories, each with one remote and one button, pulled without uploads.
    cloud.state().memories = {
        memory("mem1", "Garage", {remote("r1", "100", {button("b1", 1, 1)})}, isoAt(-600)),
        memory("mem2", "Gate", {remote("r2", "200", {button("b2", 1, 1)})}, isoAt(-600)),
    };
    runTask(sync->syncAll());
    const qint64 mem2 = sql(QStringLiteral("SELECT id FROM memory WHERE server_document_id = 'mem2'"));
    // Marks mem2's name as edited here. With the cloud flag off it stays waiting.
    renameMemory(mem2, QStringLiteral("Gate here"));

    // Both change on the server; mem1's remote lists a new button before
    // the known one.
    cloud.state().memories[0] =
        changed(memory("mem1", "Garage 2", {remote("r1", "100", {button("b9", 2, 3), button("b1", 1, 1)})}, isoAt(-60)),
                {{"isBlocked", true}, {"address", "Via Nuova 1"}});
    // mem2 on the cloud renames and drops its remotes. mem1 renames, takes an address, becomes
    // blocked, and lists a new button before the known one.
    cloud.state().memories[1] = changed(memory("mem2", "Gate 2", {}, isoAt(-60)), {{"isBlocked", false}});
    runTask(sync->syncAll());

    // Each row reads name|address|is_blocked. mem1 takes every cloud value, while mem2 keeps only
    // its name, the one field edited here.
    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address || '|' || is_blocked FROM memory ORDER BY id"))
                  .join(u',')
                  .toStdString(),
              "Garage 2|Via Nuova 1|1,Gate here|Via Po 2|0");
    // Buttons are read in order:channel pairs, sorted by order. The new button keeps the order and
    // channel the cloud gave it.
    EXPECT_EQ(column(QStringLiteral("SELECT b.\"order\" || ':' || b.channel FROM remote_button b JOIN memory m ON "
                                    "m.id = b.memory WHERE m.server_document_id = 'mem1' ORDER BY b.\"order\"")),
              (QStringList{"1:1", "2:3"}))
        << "a new button listed before a known one is kept";
    // mem2's remotes were not edited here, so the cloud's empty list unlinks them.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory_remote_relation WHERE memory = %1").arg(mem2)), 0)
        << "remotes not changed here follow the cloud";
    // Remotes changed here stay as they are until they are sent, while the
    // memory's own values follow the cloud.
    Memory edited = runTask(memories().findOne(mem2));
    Remote added;
    added.name = QStringLiteral("R 500");
    added.code = QStringLiteral("500");
    added.counter = QStringLiteral("1");
    edited.remotes = QList<Remote>{added};
    runTask(memories().update(edited));
    // The cloud renames mem2 again, locks it and still lists no remotes.
    cloud.state().memories[1] = changed(memory("mem2", "Gate 3", {}, isoAt(-30)), {{"isBlocked", true}});
    runTask(sync->syncAll());
    // The remote added here stays linked, because its change still waits to be sent.
    EXPECT_EQ(column(QStringLiteral("SELECT r.code FROM memory_remote_relation l JOIN remote r ON r.id = l.remote "
                                    "WHERE l.memory = %1")
                         .arg(mem2)),
              QStringList{"500"});
    // Name and lock follow the cloud. The expected "Gate 3" shows that the earlier rename no
    // longer holds the name back after the second save.
    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || is_blocked FROM memory WHERE id = %1").arg(mem2)),
              QStringList{"Gate 3|1"});
}

TEST_F(SyncServiceTest, AServerThatNeverEndsItsListFailsThePullAfterABoundedNumberOfPages)
{
    // distinct: page n shows remote rn. empty: pages carry nothing. repeated: every page shows r0
    // again.
    enum class Pages { distinct, empty, repeated };
    struct Case {
        const char *name;
        Pages pages;
        qint64 total;
        int expectedPages;
    };
    // Every answer has limit 1 and isLastPage false. "Full pages past the total" (total 2) fails
    // on the third page, one past the total. Two empty pages end the walk. A page that repeats is
    // walked kPullWalks times at two pages each. A total above kPullItemCeiling fails after its
    // first page.
    for (const Case &c :
         {Case{"full pages past the total", Pages::distinct, 2, 3}, Case{"empty pages", Pages::empty, 2, 2},
          Case{"the same page again, walked again a few times", Pages::repeated, 1000, 2 * kPullWalks},
          Case{"a total past what a sync takes", Pages::distinct, kPullItemCeiling + 1, 1}}) {
        SCOPED_TRACE(c.name);
        cloud.clearRequests();
        // Each case's route replaces the previous one on the same path.
        cloud.addRoute("GET", "/remotes", [c](const CloudRequest &request) {
            const int page = request.queryValue(QStringLiteral("offset")).toInt();
            // In the repeated case every page shows index 0, so no page brings a new record.
            const int shown = c.pages == Pages::repeated ? 0 : page;
            QJsonArray data;
            if (c.pages != Pages::empty)
                data.append(remote(QStringLiteral("r%1").arg(shown), QString::number(100 + shown), {}));
            return CloudResponse::json(
                QJsonObject{{"data", data},
                            {"pagination",
                             QJsonObject{{"total", c.total}, {"limit", 1}, {"offset", page}, {"isLastPage", false}}}});
        });
        test::LogCapture log(QStringLiteral("kelvora.sync"));
        // Each case throws EndlessCloudListFailure instead of asking forever.
        EXPECT_THROW(runTask(sync->syncAll()), EndlessCloudListFailure);
        EXPECT_EQ(cloud.requestsTo("GET", "/remotes").size(), c.expectedPages);
        // Logged once as a failed pull, and the later kinds never start.
        EXPECT_EQ(log.messages().filter(QStringLiteral("Pull failed: ")).size(), 1);
        EXPECT_TRUE(cloud.requestsTo("GET", "/control-board-models").isEmpty()) << "the later kinds do not run";
        // No completed pull of remotes is recorded, so the next run walks the list from its start
        // again.
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE entity = 'remotes' AND last_sync_local "
                                     "IS NOT NULL")),
                  0)
            << "the next pull walks the list again";
    }
}

TEST_F(SyncServiceTest, TheNextPullStartsAtTheServersOwnTimeToTheMicrosecond)
{
    signIn(false);
    // Two remotes changed within one millisecond.
    cloud.state().remotes = {changed(remote("r1", "100", {}), {{"updatedAt", "2026-01-01T10:00:00.123200Z"}}),
                             changed(remote("r2", "200", {}), {{"updatedAt", "2026-01-01T10:00:00.123456Z"}})};
    // Stores the watermark at r2's time, .123456.
    runTask(sync->syncAll());
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);

    // r3 comes later within the same millisecond.
    cloud.state().remotes.append(changed(remote("r3", "300", {}), {{"updatedAt", "2026-01-01T10:00:00.123789Z"}}));
    cloud.clearRequests();
    runTask(sync->syncAll());
    // The ts is r2's time minus the one-hour look-back, with all six fractional digits kept, not
    // cut to milliseconds.
    EXPECT_EQ(cloud.requestsTo("GET", "/remotes").value(0).queryValue(QStringLiteral("ts")),
              QStringLiteral("2026-01-01 09:00:00.123456Z"))
        << "an hour behind the watermark";
    // The remote fixture names each remote "R " plus its code, as the expected rows show.
    EXPECT_EQ(column(QStringLiteral("SELECT code || ':' || name FROM remote ORDER BY id")),
              (QStringList{"100:R 100", "200:R 200", "300:R 300"}))
        << "nothing after the watermark is missed";
}

TEST_F(SyncServiceTest, PulledRecordDatesKeepTheServersMicrosecondsInTheFile)
{
    signIn(false);
    // The remote row itself keeps no server times; its button does.
    const QJsonObject pulledRemote =
        remote("r1", "100", QJsonArray{changed(button("b1", 1, 1), {{"updatedAt", "2026-01-01T10:00:00.000007Z"}})});
    // updatedAt has a full microsecond fraction, and createdAt has none.
    cloud.state().memories = {changed(memory("mem1", "Garage", QJsonArray{pulledRemote}, "2026-01-01T10:00:00.123456Z"),
                                      {{"createdAt", "2026-01-01T09:00:00.000000Z"}})};
    runTask(sync->syncAll());

    const qint64 id = sql(QStringLiteral("SELECT id FROM memory WHERE server_document_id = 'mem1'"));
    // Formats a stored ServerTime the way the JSON fixtures write times, so that the two can be
    // compared as text.
    const auto text = [](ServerTime time) { return JsonParserUtils::toJsonDateTime(time); };
    const MemoryDbDTO stored = runTask(MemoryRepository::offline(db()).findOne(id));
    // createdAt had no fraction and reads back with three zero digits. The fractions .123456 and
    // .000007 below come back whole.
    EXPECT_EQ(text(stored.createdAt()), QStringLiteral("2026-01-01T09:00:00.000Z"));
    EXPECT_EQ(text(stored.updatedAt()), QStringLiteral("2026-01-01T10:00:00.123456Z"));
    ASSERT_EQ(stored.remoteRecords().value_or(QList<RemoteDbDTO>()).size(), 1);
    const RemoteDbDTO storedRemote = stored.remoteRecords()->first();
    ASSERT_EQ(storedRemote.buttons().value_or(QList<RemoteButtonDbDTO>()).size(), 1);
    EXPECT_EQ(text(storedRemote.buttons()->first().updatedAt()), QStringLiteral("2026-01-01T10:00:00.000007Z"));

    // A row of a file written before holds whole seconds and still reads.
    exec(QStringLiteral("UPDATE memory SET updated_at_server = 1767261600 WHERE id = %1").arg(id));
    // The whole-second value still reads back as a time, with a zero fraction.
    EXPECT_EQ(text(runTask(MemoryRepository::offline(db()).findOne(id)).updatedAt()),
              QStringLiteral("2026-01-01T10:00:00.000Z"));
}

TEST_F(SyncServiceTest, APulledMemoryKeepsTheReceiversLockAndItsDeletedFlag)
{
    signIn(false);
    // mem1 arrives blocked and mem2 unblocked; mem3 sets only isDeleted.
    cloud.state().memories = {changed(memory("mem1", "Garage", {}, isoAt(-60)), {{"isBlocked", true}}),
                              changed(memory("mem2", "Gate", {}, isoAt(-60)), {{"isBlocked", false}}),
                              changed(memory("mem3", "Gone", {}, isoAt(-60)), {{"isDeleted", true}})};
    runTask(sync->syncAll());
    // Each row reads id:is_blocked:is_deleted. mem3 arrives blocked as well as deleted, as
    // "mem3:1:1" shows.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT server_document_id || ':' || is_blocked || ':' || is_deleted FROM memory ORDER BY id")),
              (QStringList{"mem1:1:0", "mem2:0:0", "mem3:1:1"}))
        << "a memory deleted on the server arrives deleted on a machine that never had it";
}

TEST_F(SyncServiceTest, ItemsOfSeveralBatchesAreStoredInOrderAndARefusedOneCostsOnlyItself)
{
    signIn(false);
    // Three more than one batch, so the pull stores two batches. The times isoAt(i - 2000) rise
    // with i, so listing order matches index order.
    const int count = kPullBatchSize + 3;
    QStringList codes;
    for (int i = 0; i < count; ++i) {
        codes.append(QString::number(1000 + i));
        cloud.state().remotes.append(
            changed(remote(QStringLiteral("r%1").arg(i), codes.last(), {}), {{"updatedAt", isoAt(i - 2000)}}));
    }
    // One item of the second batch cannot be stored.
    const QString refused = codes[kPullBatchSize + 1];
    // Aborts only the insert of that one code, so the other items of its batch are still stored.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse_code BEFORE INSERT ON remote WHEN NEW.code = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
             .arg(refused));
    test::LogCapture log(QStringLiteral("kelvora.remotes"));

    runTask(sync->syncAll());
    QStringList stored = codes;
    stored.removeOne(refused);
    // Insert order follows listing order, with the refused code missing and nothing else lost.
    EXPECT_EQ(column(QStringLiteral("SELECT code FROM remote ORDER BY id")), stored);
    const QStringList failures = log.messages().filter(QStringLiteral("Failed to pull"));
    ASSERT_EQ(failures.size(), 1);
    // The log line names the remote by its document id, r followed by the index.
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Failed to pull remote entry r%1: ").arg(kPullBatchSize + 1)))
        << failures[0].toStdString();

    // The watermark stayed before the refused one: the next run lists it again.
    exec(QStringLiteral("DROP TRIGGER refuse_code"));
    // The journal is cleared so that value(0) below is this run's first remotes list.
    cloud.clearRequests();
    runTask(sync->syncAll());
    // The watermark stayed at index kPullBatchSize, the last item stored before the refused one.
    // ts is therefore one look-back before that record's time.
    EXPECT_EQ(cloud.requestsTo("GET", "/remotes").value(0).queryValue(QStringLiteral("ts")),
              listedBehind(cloud.state().remotes[kPullBatchSize]));
    // With the trigger dropped, the refused remote is stored and the count is complete.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), count);
}

// The entries of one pull name a few owners and models, each read from the
// cloud once; a read that fails costs only the entry that met it, and the next
// entry that needs the record reads it again.
TEST_F(SyncServiceTest, EachOwnerAndModelIsReadOncePerPullAndAFailedReadIsTriedAgain)
{
    // userReads counts reads of the owner: once when it answers, and twice when the first read
    // fails and the next entry that needs the owner reads it again. stored drops to 5 because only
    // the entry that met the failure is lost.
    const struct {
        const char *name;
        bool oneUserReadFails;
        int userReads;
        int stored;
    } cases[] = {
        {"every read answered", false, 1, 6},
        {"the first read of the owner fails", true, 2, 5},
    };
    // Signed in without the cloud flag, so no upload runs.
    signIn(false);
    // round moves the entries' times on with each case through isoAt(i + 100 * round). The second
    // case's entries are then newer than the watermark the first case stored.
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // The relation rows are deleted before the entries they point to, so no relation outlives
        // its entry.
        exec(QStringLiteral("DELETE FROM control_board_entry_user_relation; DELETE FROM "
                            "control_board_entry_model_relation; DELETE FROM control_board_entry"));
        cloud.state().controlBoardEntries.clear();
        for (int i = 0; i < 6; ++i)
            cloud.state().controlBoardEntries.append(
                changed(entry(QStringLiteral("e%1").arg(i), QStringLiteral("Gate %1").arg(i)),
                        {{"updatedAt", isoAt(i + 100 * round)}}));
        cloud.clearFaults();
        // A route pattern with {documentId} matches a read of any user, and the fault fires once.
        if (c.oneUserReadFails)
            cloud.setFault("GET", "/users/{documentId}", test::CloudFault{.status = 500, .times = 1});
        cloud.clearRequests();

        // Pulls the board entries alone, without a full run. The result lists the records that
        // failed.
        const SyncRecordFailures failed = runTask(serviceLocator().get<ControlBoardEntryService>().pull());
        // Six entries minus those stored: 0 failed in the first case, and 1 in the second.
        EXPECT_EQ(failed.size(), 6 - c.stored);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_entry")), c.stored);
        EXPECT_EQ(cloud.requestsTo("GET", "/users/u3").size(), c.userReads);
        // The single model is read once for all six entries in both cases, and each stored entry
        // gets one model relation.
        EXPECT_EQ(cloud.requestsTo("GET", "/control-board-models/board-id/12.3").size(), 1);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_entry_model_relation")), c.stored);
    }
}

// ---- uploads

TEST_F(SyncServiceTest, RemotesSentInsideAMemoryKeepTheServerIdsAndArePulledBackWithoutCopies)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // Two remotes, which the counts below show hold one button each.
    const qint64 id = saveMemory("Local", {"300", "400"});

    runTask(sync->syncAll());
    ASSERT_EQ(cloud.state().memories.size(), 1);
    // After the POST, every remote and button row holds a server id taken from the answer.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote WHERE server_document_id IS NULL")), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button WHERE server_document_id IS NULL")), 0);

    // The memory comes back with the next pull: same remotes, same buttons.
    runTask(sync->syncAll());
    // The pull lists the uploaded memory back. Matching by server id leaves no second copy of any
    // remote, button, link or memory.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button")), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory_remote_relation WHERE memory = %1").arg(id)), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory")), 1);
}

TEST_F(SyncServiceTest, RemotesAddedToAnUploadedMemoryReachTheCloud)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // One memory with one remote, uploaded by the next run.
    const qint64 id = saveMemory("Local", {"300"});
    runTask(sync->syncAll());

    // The memory now links two remotes, one of them new and never sent.
    addRemote(id, QStringLiteral("500"));
    runTask(sync->syncAll());

    // The uploaded memory's document id, assigned by the double when it took the POST.
    const QString documentId = cloud.state().memories[0]["documentId"].toString();
    const CloudRequest put = cloud.requestsTo("PUT", "/memories/" + documentId).value(0);
    // The update carries both remotes, and the cloud keeps both.
    EXPECT_EQ(put.json()["remotes"].toArray().size(), 2);
    EXPECT_EQ(cloud.state().memories[0]["remotes"].toArray().size(), 2);
    runTask(sync->syncAll());
    // The pull after the update lists the memory with both remotes and must not unlink the new
    // one.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory_remote_relation WHERE memory = %1").arg(id)), 2)
        << "the pull that follows does not unlink it";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);
}

// A receiver's write cut short, whose memory was deleted on another device
// with one of its remotes, stored as a new memory: the new memory takes live
// remotes, and the next run leaves it on the cloud whole, whether the deleted
// remote's record is still there or gone from the cloud unseen here.
TEST_F(SyncServiceTest, AKeptWriteStoredAsNewReachesTheCloudWithItsRemotesAndNothingOfItDeleted)
{
    // The gateway and account under which the write is kept as pending.
    const QString gateway = QStringLiteral("GW-7");
    const QString account = QStringLiteral("ada@example.com");
    // recordGone removes remote 300's own record from the cloud while the deleted memory still
    // lists it.
    for (const bool recordGone : {false, true}) {
        SCOPED_TRACE(recordGone ? "the remote's record gone from the cloud" : "the remote's record still there");
        clearMemoriesAndEntries();
        signIn();
        exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
        const qint64 deletedId = saveMemory("Garage", {"300", "400"});
        runTask(sync->syncAll());
        ASSERT_EQ(cloud.state().memories.size(), 1);
        // The inner runTask reads the memory first; keepPendingWrite then keeps it as a write for
        // the gateway.
        runTask(memories().keepPendingWrite(ConnectionType::internet, gateway, account,
                                            runTask(memories().findOne(deletedId))));

        // Another device deletes the memory on the cloud, stamped after the upload.
        cloud.state().memories[0] = changed(cloud.state().memories[0], {{"isDeleted", true}, {"updatedAt", isoAt(5)}});
        if (recordGone)
            cloud.state().remotes.removeIf([](const QJsonObject &r) { return r["code"].toString() == "300"; });
        runTask(sync->syncAll());
        // The pull applies the deletion here.
        ASSERT_EQ(sql(QStringLiteral("SELECT is_deleted FROM memory WHERE id = %1").arg(deletedId)), 1);
        // No pull tells a remote gone: its row stays live, with the document id the cloud may no longer hold.
        ASSERT_EQ(sql(QStringLiteral("SELECT is_deleted FROM remote WHERE code = '300'")), 0);

        // The flow gets its services from the locator. Bluetooth, the write queue and connectivity
        // are left null, since only the kept write is opened and saved.
        ServiceLocator &locator = serviceLocator();
        MemoryConfigurationFlow flow(gateway, ConnectionType::internet, false,
                                     {.bluetooth = nullptr,
                                      .mqtt = locator.getShared<MqttService>(),
                                      .memories = locator.getShared<MemoryService>(),
                                      .memoryTypes = locator.getShared<MemoryTypeService>(),
                                      .remotes = locator.getShared<RemoteService>(),
                                      .settings = locator.getShared<SettingsService>(),
                                      .users = locator.getShared<UserService>(),
                                      .memoryCodec = locator.getShared<MemoryCodec>(),
                                      .remoteCodec = locator.getShared<RemoteCodec>(),
                                      .writes = nullptr,
                                      .connectivity = nullptr});
        // Opens the kept write as a new memory; it must succeed and leave the document holding a
        // memory.
        ASSERT_TRUE(runTask(flow.openCutShortWriteAsNew()));
        ASSERT_TRUE(flow.document()->memory());
        // The save runs asynchronously through the orchestrator, so the test polls its state until
        // it reports success.
        flow.orchestrator()->add(SaveMemoryConfigurationRequested{*flow.document()->memory(), std::nullopt});
        ASSERT_TRUE(test::waitUntil([&flow] {
            return flow.orchestrator()->state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success;
        }));
        // Exactly one live memory is left: the new one, not the deleted.
        const qint64 newId = sql(QStringLiteral("SELECT id FROM memory WHERE is_deleted = 0"));
        ASSERT_NE(newId, deletedId);

        // This run uploads the new memory. Nothing may be left unsent, even when remote 300's
        // record is gone.
        const SyncReport first = runTask(sync->syncAll());
        EXPECT_TRUE(first.notSent.isEmpty()) << first.notSent.size();
        // Pass 0 checks right after the upload. Pass 1 repeats the checks after the clean run that
        // ends pass 0.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "after the upload" : "after the next run");
            QStringList live;
            // Collects name:code of each remote in each live cloud memory. Both remotes appear
            // once, and none under the deleted memory.
            for (const QJsonObject &m : cloud.state().memories) {
                if (m["isDeleted"].toBool())
                    continue;
                for (const QJsonValue &r : m["remotes"].toArray())
                    live << m["name"].toString() + u':' + r["code"].toString();
            }
            live.sort();
            EXPECT_EQ(live, (QStringList{"Garage:300", "Garage:400"}));
            // Each linked remote reads code:is_deleted:has server id. Both are live and both hold
            // an id.
            EXPECT_EQ(column(QStringLiteral("SELECT r.code || ':' || r.is_deleted || ':' || (r.server_document_id IS "
                                            "NOT NULL) FROM remote r JOIN memory_remote_relation l ON l.remote = r.id "
                                            "WHERE l.memory = %1 ORDER BY r.code")
                                 .arg(newId)),
                      (QStringList{"300:0:1", "400:0:1"}));
            EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);
            EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote WHERE to_export = 1")), 0);
            // Each further run finds nothing to do.
            EXPECT_TRUE(runTask(sync->syncAll()).isClean());
        }
    }
}

// An edit of a memory whose remote's record is gone from the cloud unseen
// here: the cloud refuses the remote's id with a 404 that names no remote, so
// the run walks the remotes' list once and sends the remotes it does not name
// as new ones. A walk that fails keeps the memory for the next run.
TEST_F(SyncServiceTest, AnEditOfAMemoryHoldingARemoteGoneFromTheCloudReachesTheCloudWhole)
{
    // When walkFails is set, the remotes list fails once, right after the first PUT.
    for (const bool walkFails : {false, true}) {
        SCOPED_TRACE(walkFails ? "the walk of the remotes fails once" : "the walk of the remotes succeeds");
        clearMemoriesAndEntries();
        cloud.clearFaults();
        signIn();
        exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
        // Two remotes, uploaded by the next run.
        const qint64 id = saveMemory("Garage", {"300", "400"});
        runTask(sync->syncAll());
        ASSERT_EQ(cloud.state().memories.size(), 1);
        // Remote 300's record leaves the cloud while the memory still lists it. Per the comment
        // above, an update naming it is then refused with a 404.
        cloud.state().remotes.removeIf([](const QJsonObject &r) { return r["code"].toString() == "300"; });

        // The new remote marks the memory for an update.
        addRemote(id, QStringLiteral("500"));
        cloud.clearRequests();
        if (walkFails) {
            // The pull's listing has gone by once the memory is sent.
            cloud.beforeAnswer = [this, armed = true](const CloudRequest &request) mutable {
                if (request.method == "PUT" && std::exchange(armed, false))
                    cloud.setFault("GET", "/remotes", CloudFault{.status = 503, .times = 1});
            };
        }
        // The hook is cleared right after the run, so later runs answer normally.
        const SyncReport report = runTask(sync->syncAll());
        cloud.beforeAnswer = nullptr;
        // The failed walk leaves the memory not sent, still marked, and unchanged on the cloud;
        // the extra run then sends it.
        if (walkFails) {
            ASSERT_EQ(report.notSent.size(), 1);
            EXPECT_EQ(report.notSent[0].name, QStringLiteral("Garage"));
            EXPECT_EQ(sql(QStringLiteral("SELECT to_export FROM memory WHERE id = %1").arg(id)), 1);
            EXPECT_EQ(cloud.state().memories[0]["remotes"].toArray().size(), 2) << "nothing of the edit landed";
            runTask(sync->syncAll());
        } else {
            // Nothing is left unsent when the walk succeeds.
            EXPECT_TRUE(report.notSent.isEmpty()) << report.notSent.size();
            // Once in the pull and once after the refused update.
            EXPECT_EQ(cloud.requestsTo("GET", "/remotes").size(), 2);
        }
        // Each cloud remote reads code:documentId if its record exists, otherwise code:gone.
        QStringList onCloud;
        for (const QJsonValue &r : cloud.state().memories[0]["remotes"].toArray()) {
            const QJsonObject *record = test::CloudState::find(cloud.state().remotes, r["documentId"].toString());
            onCloud << r["code"].toString() + u':' + (record ? record->value("documentId").toString() : "gone");
        }
        onCloud.sort();
        // No local server id reads "gone", so equality proves that each linked remote has a live
        // record with matching ids.
        EXPECT_EQ(onCloud, column(QStringLiteral("SELECT r.code || ':' || r.server_document_id FROM remote r JOIN "
                                                 "memory_remote_relation l ON l.remote = r.id WHERE l.memory = %1 "
                                                 "ORDER BY r.code")
                                      .arg(id)));
        // Three remotes: 300 sent anew, plus 400 and 500.
        EXPECT_EQ(onCloud.size(), 3);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);
        EXPECT_TRUE(runTask(sync->syncAll()).isClean());
        // The clean run after this leaves all three links in place.
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory_remote_relation WHERE memory = %1").arg(id)), 3);
    }
}

TEST_F(SyncServiceTest, RowsOfAnotherLocalUserAreNeverSent)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // A second local user, built from the user fixture with another id and email. pullOne returns
    // its local id.
    const qint64 other = runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(
        changed(jsonObject(test::kUserJson), {{"documentId", "u4"}, {"email", "bob@example.com"}}))));
    saveMemory("Mine", {});
    // Saved with that user as owner.
    saveMemory("Bob's", {}, other);
    saveEntry("Mine");
    // Bob saved a board entry while he was signed in here.
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("bob@example.com")));
    // Saved while the second account is current, so the entry belongs to it.
    saveEntry("Bob's");
    // The first account is current again before the run.
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("ada@example.com")));
    // The cloud lists only the signed-in account's memories.
    cloud.state().memories = {changed(memory("mem9", "Bob's on the cloud", {}, isoAt(-60)),
                                      {{"user", changed(jsonObject(test::kUserJson), {{"documentId", "u4"}})}})};

    runTask(sync->syncAll());
    // One POST per kind, carrying the current account's record only.
    for (const char *path : {"/memories", "/control-board-entries"}) {
        SCOPED_TRACE(path);
        const QList<CloudRequest> posts = cloud.requestsTo("POST", QLatin1String(path));
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts[0].json()["name"].toString(), QStringLiteral("Mine"));
    }
    // The other account's rows keep to_export = 1: they wait, never sent under this account.
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || to_export FROM memory ORDER BY id")),
              (QStringList{"Mine:0", "Bob's:1"}));
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || to_export FROM control_board_entry ORDER BY id")),
              (QStringList{"Mine:0", "Bob's:1"}));
    // The cloud's record owned by the other user is listed but never read.
    EXPECT_TRUE(cloud.requestsTo("GET", "/memories/mem9").isEmpty());
}

TEST_F(SyncServiceTest, AnEditMadeWhileItsRowIsUploadedStaysMarkedAndGoesWithTheNextRun)
{
    struct Case {
        const char *name;
        std::function<void(Memory &)> edit;
        const char *field;
        QJsonValue sent;
    };
    // field is the JSON key the later PUT must carry, and sent is its value.
    const QList<Case> cases{
        {"renamed", [](Memory &m) { m.name = QStringLiteral("During"); }, "name", "During"},
        {"locked", [](Memory &m) { m.isBlocked = true; }, "isBlocked", true},
    };
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM memory"));
        cloud.state().memories.clear();
        cloud.clearRequests();
        // A fresh memory, marked for creation.
        const qint64 id = saveMemory("Before", {});
        // The server answers only after the user changed the memory.
        cloud.addAsyncRoute("POST", "/memories", [this, id, &c](CloudRequest request) -> QCoro::Task<CloudResponse> {
            // The POST handler edits the memory through the service while the upload waits for its
            // answer.
            Memory edited = co_await memories().findOne(id);
            c.edit(edited);
            co_await memories().update(edited, true);
            // The body was read before the edit, so the created record holds the old values.
            const QJsonObject body = request.json().toObject();
            QJsonObject created = changed(memory("doc-77", body["name"].toString(), {}, isoAt(0)),
                                          {{"id", 77}, {"isBlocked", body["isBlocked"]}});
            cloud.state().memories.append(created);
            co_return CloudResponse::json(created, 201);
        });

        runTask(sync->syncAll());
        // The row takes the server id from the answer but stays marked, because the edit landed
        // after the values were read for sending.
        EXPECT_EQ(column(QStringLiteral("SELECT to_export || ':' || server_document_id FROM memory")),
                  QStringList{"1:doc-77"});

        runTask(sync->syncAll());
        const CloudRequest put = cloud.requestsTo("PUT", "/memories/doc-77").value(0);
        // The next run's PUT carries the edited field.
        EXPECT_EQ(put.json()[QLatin1String(c.field)], c.sent);
        // With the edit sent, the mark is finally cleared.
        EXPECT_EQ(sql(QStringLiteral("SELECT to_export FROM memory")), 0);
    }
}

TEST_F(SyncServiceTest, TheServerIdsOfRemotesSentInAMemoryAreTakenOnlyWhereTheCodesAgree)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // Two remotes, 300 and 400, sent inside the new memory.
    saveMemory("Garage", {"300", "400"});
    // The answer lists the second remote under another code.
    cloud.addRoute("POST", "/memories", [this](const CloudRequest &) {
        // The answer lists 300, and an unknown 999 in place of 400.
        QJsonObject created =
            changed(memory("doc-77", "Garage", {remote("r-300", "300", {}), remote("r-999", "999", {})}, isoAt(0)),
                    {{"id", 77}});
        cloud.state().memories.append(created);
        return CloudResponse::json(created, 201);
    });
    runTask(sync->syncAll());
    // 300 takes r-300, while 400 stays without a server id, since no remote of its code came back.
    EXPECT_EQ(column(QStringLiteral("SELECT code || ':' || IFNULL(server_document_id, 'none') FROM remote ORDER BY "
                                    "code")),
              (QStringList{"300:r-300", "400:none"}));
}

// ---- edits made here after an upload

// Every row this machine uploaded is listed again by the next pull: while a
// row, or the memory that links it, is marked for export, the pull keeps its
// local values and the upload sends them.
TEST_F(SyncServiceTest, AnEditMadeAfterTheUploadSurvivesTheNextSyncsAndReachesTheCloud)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // A second memory type t2, pulled by the next run, so a later edit can switch to it.
    cloud.state().memoryTypes.append(
        changed(jsonObject(test::kMemoryTypeJson), {{"id", 2}, {"documentId", "t2"}, {"size", 60}, {"type", "M60"}}));
    runTask(sync->syncAll());
    const qint64 memoryId = saveMemory("Garage", {"300"});
    // A board entry built in code, its model named by external code.
    ControlBoardEntry made;
    made.name = QStringLiteral("Villa gate");
    made.address = QStringLiteral("AA:BB");
    made.controlBoardModel.externalCode = QStringLiteral("12.3");
    made.configuration = QStringLiteral("{}");
    made.firmwareVersion = QStringLiteral("3.1");
    const qint64 entryId = runTask(entries().create(made));
    // Uploads both records; one of each kind must then be on the cloud.
    runTask(sync->syncAll());
    ASSERT_EQ(cloud.state().memories.size(), 1);
    ASSERT_EQ(cloud.state().controlBoardEntries.size(), 1);

    // Each lambda reads the first cloud record of its kind at call time, so it sees what the
    // latest run left.
    const auto cloudEntry = [this] { return cloud.state().controlBoardEntries[0]; };
    const auto cloudMemory = [this] { return cloud.state().memories[0]; };
    // local is SQL that yields one value here, and expectedHere its value. onTheCloud reads the
    // cloud's value, and expectedThere is what that must be.
    struct Case {
        const char *name;
        std::function<void()> edit;
        QString local; // SQL of one value
        QString expectedHere;
        std::function<QString()> onTheCloud;
        QString expectedThere;
    };
    // The cases run in order on the same rows, so each edit starts from the state the previous one
    // left. Deletion comes last, since it ends the entry.
    const QList<Case> cases{
        {"board entry renamed",
         [&] {
             ControlBoardEntry edited = runTask(entries().findOne(entryId));
             edited.name = QStringLiteral("Renamed gate");
             runTask(entries().update(edited));
         },
         QStringLiteral("SELECT name FROM control_board_entry"), "Renamed gate",
         [&] { return cloudEntry()["name"].toString(); }, "Renamed gate"},
        {"remote renamed in its memory",
         [&] {
             Memory edited = runTask(memories().findOne(memoryId));
             (*edited.remotes)[0].name = QStringLiteral("Blue remote");
             runTask(memories().update(edited));
         },
         QStringLiteral("SELECT name FROM remote"), "Blue remote",
         [&] { return cloudMemory()["remotes"].toArray()[0].toObject()["name"].toString(); }, "Blue remote"},
        {"memory type changed",
         [&] {
             Memory edited = runTask(memories().findOne(memoryId));
             edited.memoryType.id = sql(QStringLiteral("SELECT id FROM memory_type WHERE server_document_id = 't2'"));
             runTask(memories().update(edited, true));
         },
         QStringLiteral("SELECT t.server_document_id FROM memory m JOIN memory_type t ON t.id = m.memory_type"), "t2",
         [&] { return cloudMemory()["memoryType"].toObject()["documentId"].toString(); }, "t2"},
        {"board entry deleted", [&] { runTask(entries().remove(entryId)); },
         QStringLiteral("SELECT is_deleted || ':' || to_export FROM control_board_entry"), "1:0",
         [&] { return QVariant(cloudEntry()["isDeleted"].toBool()).toString(); }, "true"},
    };
    // The deleted entry reads "1:0" here, deleted with its mark cleared, and its cloud record says
    // isDeleted true.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Run 0 uploads the edit. Run 1's pull lists the row back and must not undo it.
        c.edit();
        // The first run uploads the edit; the second pulls it back.
        for (int run = 0; run < 2; ++run) {
            runTask(sync->syncAll());
            EXPECT_EQ(column(c.local), QStringList{c.expectedHere}) << "run " << run;
            EXPECT_EQ(c.onTheCloud(), c.expectedThere) << "run " << run;
        }
        // No memory is left marked after either run.
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);
    }
    // The deleted entry is flagged deleted here too.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_entry WHERE is_deleted = 0")), 0)
        << "the deleted entry is not listed";
}

TEST_F(SyncServiceTest, ARemoteAddedToAMemoryElsewhereSurvivesARenameHere)
{
    qint64 id = 0;
    // uploadSaved leaves one memory uploaded and writes its local id into id.
    ASSERT_NO_FATAL_FAILURE(uploadSaved(id));

    // Another device adds a remote to the memory.
    const QJsonObject added =
        changed(remote("r-else", "700", QJsonArray{button("b-else", 1, 1)}), {{"updatedAt", isoAt(0)}});
    // Another device's remote: its own record, also linked into the memory, whose updatedAt moves
    // on.
    cloud.state().remotes.append(added);
    QJsonObject &onTheCloud = cloud.state().memories[0];
    QJsonArray linked = onTheCloud["remotes"].toArray();
    linked.append(added);
    onTheCloud["remotes"] = linked;
    onTheCloud["updatedAt"] = isoAt(0);

    // Only the memory's name is edited here.
    renameMemory(id, QStringLiteral("Garage 2"));
    // The upload carries the new name, and the remote added elsewhere stays linked beside the
    // local one.
    runTask(sync->syncAll());
    QStringList codes;
    for (const QJsonValue &r : cloud.state().memories[0]["remotes"].toArray())
        codes.append(r.toObject()["code"].toString());
    // The cloud keeps the local remote first and the other device's second.
    EXPECT_EQ(codes, (QStringList{"300", "700"}));
    EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage 2"));

    // The pull after the upload links both remotes here too.
    runTask(sync->syncAll());
    EXPECT_EQ(column(QStringLiteral("SELECT r.code FROM memory_remote_relation l JOIN remote r ON r.id = l.remote "
                                    "WHERE l.memory = %1 ORDER BY r.code")
                         .arg(id)),
              (QStringList{"300", "700"}));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM memory")), QStringList{"Garage 2"});
}

// ---- edits from two places

// One technician, two machines: each changed another field of the same memory
// and board entry. Both edits survive, here and on the cloud.
TEST_F(SyncServiceTest, TwoMachinesEditingDifferentFieldsOfARecordBothKeepTheirEdits)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    // With entryId's address given, uploadSaved also uploads a board entry and writes its id.
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));

    // Offline here: both addresses change.
    readdress(memoryId, QStringLiteral("Via Qui 1"), entryId, QStringLiteral("CC:DD"));
    // Meanwhile the laptop renames both on the cloud.
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", "Garage Nord"}, {"updatedAt", isoAt(5)}});
    // The entry is renamed on the cloud with the same newer time as the memory.
    cloud.state().controlBoardEntries[0] =
        changed(cloud.state().controlBoardEntries[0], {{"name", "Villa Nord"}, {"updatedAt", isoAt(5)}});

    struct Case {
        const char *kind;
        QString here; // SQL of name and address
        std::function<QJsonObject()> there;
        QString expected;
    };
    // Each row reads name|address|to_export here, and name|address on the cloud. The expected
    // merge takes the name from the cloud and the address from here.
    const QList<Case> cases{
        {"memory", QStringLiteral("SELECT name || '|' || address || '|' || to_export FROM memory"),
         [this] { return cloud.state().memories[0]; }, QStringLiteral("Garage Nord|Via Qui 1")},
        {"board entry", QStringLiteral("SELECT name || '|' || address || '|' || to_export FROM control_board_entry"),
         [this] { return cloud.state().controlBoardEntries[0]; }, QStringLiteral("Villa Nord|CC:DD")},
    };
    // The first run merges and sends; the second pulls the result back.
    for (int run = 0; run < 2; ++run) {
        // Run 0 merges and sends; run 1 pulls the merged record back and must keep it as it is.
        runTask(sync->syncAll());
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.kind) + " after run " + std::to_string(run));
            // The mark is cleared after the first run and stays clear after the second.
            EXPECT_EQ(column(c.here), QStringList{c.expected + QStringLiteral("|0")});
            const QJsonObject onTheCloud = c.there();
            EXPECT_EQ(onTheCloud["name"].toString() + u'|' + onTheCloud["address"].toString(), c.expected);
        }
    }
}

// A file whose rows were marked for upload by a build that noted no changed
// fields: such a row keeps all its values, as that build would have sent them.
TEST_F(SyncServiceTest, ARowWaitingFromBeforeChangedFieldsWereNotedKeepsAllItsValues)
{
    qint64 id = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(id));
    // The rename marks the memory and, in the normal path, notes which fields changed.
    renameMemory(id, QStringLiteral("Garage here"));
    // Dropping sync_change leaves the row marked with no field noted.
    exec(QStringLiteral("DELETE FROM sync_change"));
    // The cloud changes the address and the lock, fields not edited here.
    cloud.state().memories[0] = changed(cloud.state().memories[0],
                                        {{"address", "Via Altrove 9"}, {"isBlocked", true}, {"updatedAt", isoAt(5)}});

    runTask(sync->syncAll());
    // Every local value holds, even though only the name was edited: no address and unlocked,
    // ignoring the cloud's address and lock.
    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || IFNULL(address, 'none') || '|' || is_blocked FROM memory")),
              QStringList{"Garage here|none|0"});
    // The upload sends the local name over the cloud's record.
    EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage here"));
}

// The office deleted a memory and a board entry on the cloud after this
// machine edited them offline: the deletion wins and the run names them.
TEST_F(SyncServiceTest, ADeletionOnTheCloudWinsOverAnOlderWaitingEditAndTheRunSaysSo)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));

    // Both records are edited here and wait to be sent.
    renameMemory(memoryId, QStringLiteral("Garage here"));
    renameEntry(entryId, QStringLiteral("Villa here"));
    // Both are deleted on the cloud, stamped after the upload.
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"isDeleted", true}, {"updatedAt", isoAt(5)}});
    cloud.state().controlBoardEntries[0] =
        changed(cloud.state().controlBoardEntries[0], {{"isDeleted", true}, {"updatedAt", isoAt(5)}});
    // The journal is cleared so that the check for PUTs below sees only this run.
    cloud.clearRequests();

    const SyncReport report = runTask(sync->syncAll());
    // Each waiting edit lost to a deletion is listed as table, name here, and the fields it
    // changed.
    EXPECT_EQ(report.changeDropped,
              (QList<SyncReport::DeletionOverChange>{{"memory", "Garage here", {{"name", "Garage here"}}},
                                                     {"control_board_entry", "Villa here", {{"name", "Villa here"}}}}));
    EXPECT_TRUE(report.refused.isEmpty());
    // Both rows end deleted with their marks cleared.
    EXPECT_EQ(column(QStringLiteral("SELECT is_deleted || ':' || to_export FROM memory")), QStringList{"1:0"});
    EXPECT_EQ(column(QStringLiteral("SELECT is_deleted || ':' || to_export FROM control_board_entry")),
              QStringList{"1:0"});
    // No PUT at all: the deletion is applied and the edit is not sent.
    for (const CloudRequest &request : cloud.requests()) {
        EXPECT_NE(request.method, "PUT") << request.path.toStdString();
    }
    // The cloud records stay deleted.
    EXPECT_TRUE(cloud.state().memories[0]["isDeleted"].toBool());
    EXPECT_TRUE(cloud.state().controlBoardEntries[0]["isDeleted"].toBool());

    // Told once: the next run has nothing more to say.
    EXPECT_TRUE(runTask(sync->syncAll()).isClean());
}

// An edit the cloud refuses for good is reported with the refusal and kept
// here as saved; a 404 whose read-back finds the record and a server failure
// are told as waiting. Each goes up again with the next run.
TEST_F(SyncServiceTest, AnEditTheCloudRefusesIsReportedKeptHereAndSentAgain)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));

    struct Case {
        int status;
        bool refused;
    };
    // 400 and 403 count as refusals. 404, 500 and 503 leave the edit waiting; a 404 counts as
    // waiting because, per the comment above, the read-back finds the record.
    for (const Case &c : {Case{400, true}, Case{403, true}, Case{404, false}, Case{500, false}, Case{503, false}}) {
        SCOPED_TRACE(c.status);
        // A fresh name for each status, so that a leftover from the previous case cannot pass.
        const QString edited = QStringLiteral("Edited %1").arg(c.status);
        renameMemory(memoryId, edited);
        renameEntry(entryId, edited);
        // One-shot faults on both update routes.
        cloud.setFault("PUT", "/memories/{documentId}", {.status = c.status, .times = 1});
        cloud.setFault("PUT", "/control-board-entries/{documentId}", {.status = c.status, .times = 1});

        const SyncReport report = runTask(sync->syncAll());
        const QString onTheCloudMemory = cloud.state().memories[0]["name"].toString();
        const QString onTheCloudEntry = cloud.state().controlBoardEntries[0]["name"].toString();
        if (c.refused) {
            // The reason key is built from the status, and the detail from the status and the
            // fault's text.
            const QString key = QStringLiteral("features.sync.report.reason.%1").arg(c.status);
            const QString detail = QStringLiteral("%1: Forced failure").arg(c.status);
            // Each refused item carries the cloud's current value of the changed field, the one
            // the refusal left in place.
            EXPECT_EQ(report.refused, (QList<SyncReport::Item>{
                                          {"memory", edited, key, detail, {{"name", onTheCloudMemory}}},
                                          {"control_board_entry", edited, key, detail, {{"name", onTheCloudEntry}}}}));
            EXPECT_TRUE(report.notSent.isEmpty());
        } else {
            // Told as waiting for the next run.
            EXPECT_TRUE(report.refused.isEmpty());
            // Both records are counted as not sent.
            EXPECT_EQ(report.notSent.size(), 2);
        }
        // The cloud keeps its old name in every case.
        EXPECT_NE(onTheCloudMemory, edited);
        EXPECT_NE(onTheCloudEntry, edited);
        // The edit is kept here and stays marked in every case.
        EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || to_export FROM memory")), QStringList{edited + ":1"});
        EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || to_export FROM control_board_entry")),
                  QStringList{edited + ":1"});
        // The next run sends it again, and the cloud takes it.
        cloud.clearRequests();
        // The next run sends it again, and nothing is left to report.
        const SyncReport next = runTask(sync->syncAll());
        EXPECT_TRUE(next.isClean());
        // Exactly one update of the memory in that run.
        EXPECT_EQ(cloud.requestsTo("PUT", "/memories/" + cloud.state().memories[0]["documentId"].toString()).size(), 1);
        EXPECT_EQ(cloud.state().memories[0]["name"].toString(), edited);
        EXPECT_EQ(cloud.state().controlBoardEntries[0]["name"].toString(), edited);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_entry WHERE to_export = 1")), 0);
    }
}

// Whatever instant the create of a memory and a board entry is cut off at,
// each exists once here and once on the cloud, with the memory's remotes and
// buttons once.
TEST_F(SyncServiceTest, ACreateCutOffAtAnyStepLeavesExactlyOneRecordHereAndOnTheCloud)
{
    struct Case {
        const char *name;
        // inject sets the failure that the first run meets.
        std::function<void()> inject; // the failure of the first run
        // editAfter adds a local address edit after the failed run, which the repairing runs must
        // also send.
        bool editAfter;               // a local edit follows the failed run
    };
    // The same fault on both create routes.
    const auto onBothCreates = [this](test::CloudFault fault) {
        cloud.setFault("POST", "/memories", fault);
        cloud.setFault("POST", "/control-board-entries", fault);
    };
    // A 503 fails the create. cutOff loses the answer after the cloud stored the record. no_ids
    // aborts the updates that set a server id, and no_marks aborts the updates that clear
    // to_export.
    const QList<Case> cases{
        {"the create never reaches the cloud", [&] { onBothCreates({.status = 503, .times = 1}); }, false},
        {"the answer is lost on the way", [&] { onBothCreates({.cutOff = true, .times = 1}); }, false},
        {"the answer is lost and the user edits afterwards", [&] { onBothCreates({.cutOff = true, .times = 1}); },
         true},
        {"the ids are never written",
         [&] { trigger(QStringLiteral("no_ids"), QStringLiteral("NEW.server_document_id IS NOT NULL")); }, false},
        {"the run ends before the marks are cleared",
         [&] { trigger(QStringLiteral("no_marks"), QStringLiteral("NEW.to_export = 0")); }, false},
    };
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty file and cloud.
        clearMemoriesAndEntries();
        const qint64 memoryId = saveMemory("Garage", {"300", "400"});
        const qint64 entryId = saveEntry("Villa gate");
        c.inject();
        // Whether the first run throws depends on the case; its outcome is not checked.
        try {
            runTask(sync->syncAll());
        } catch (const std::exception &) {
            // A step that fails the run; the next one mends it.
        }
        cloud.clearFaults();
        // Drops whatever triggers the case made; IF EXISTS lets one statement serve every case.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS no_ids_memory; DROP TRIGGER IF EXISTS "
                            "no_ids_control_board_entry; DROP TRIGGER IF EXISTS no_marks_memory; DROP TRIGGER IF "
                            "EXISTS no_marks_control_board_entry"));
        if (c.editAfter)
            readdress(memoryId, QStringLiteral("Via Dopo 3"), entryId, QStringLiteral("EE:FF"));
        // The first of these runs repairs the state; the second must change nothing that the
        // checks below would see.
        runTask(sync->syncAll());
        runTask(sync->syncAll());

        // One record of each kind on the cloud: no create left a second copy, even when its answer
        // or its id was lost.
        EXPECT_EQ(cloud.state().memories.size(), 1);
        EXPECT_EQ(cloud.state().controlBoardEntries.size(), 1);
        // Both remotes exist once on the cloud, not duplicated by a second create.
        EXPECT_EQ(cloud.state().remotes.size(), 2);
        EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || to_export FROM memory")), QStringList{"Garage:0"});
        EXPECT_EQ(column(QStringLiteral("SELECT code FROM remote ORDER BY code")), (QStringList{"300", "400"}));
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button")), 2);
        EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || to_export FROM control_board_entry")),
                  QStringList{"Villa gate:0"});
        // Without the later edit the memory's address stays empty; with it, the edit reaches the
        // cloud.
        const QString address = c.editAfter ? QStringLiteral("Via Dopo 3") : QStringLiteral("");
        EXPECT_EQ(cloud.state().memories.value(0)["address"].toString(), address) << "a later edit reaches the cloud";
        // The entry keeps its saved address unless the later edit changed it.
        EXPECT_EQ(cloud.state().controlBoardEntries.value(0)["address"].toString(),
                  c.editAfter ? QStringLiteral("EE:FF") : QStringLiteral("AA:BB"));
    }
}

// An upload of several batches, each sent through a window of requests, cut
// off at instants where answers are on the way or not yet stored: the next
// runs leave each record once here and once on the cloud.
TEST_F(SyncServiceTest, AWindowedUploadCutOffMidwayLosesAndDuplicatesNothing)
{
    struct Case {
        const char *name;
        std::function<void()> inject;
    };
    // One more than a batch plus a window, so the upload needs more than one batch and more than
    // one window.
    const int count = kUploadBatchSize + kPullFetchWindow + 1;
    const QList<Case> cases{
        {"the answers of the first windows are lost",
         [&] {
             // The first 2 * kPullFetchWindow answers of each create route are lost after the
             // cloud stored the records.
             const test::CloudFault lost{.cutOff = true, .times = 2 * kPullFetchWindow};
             cloud.setFault("POST", "/memories", lost);
             cloud.setFault("POST", "/control-board-entries", lost);
         }},
        {"the ids from midway on never reach the file",
         [&] {
             // Names compare as text, so only rows from N050 on fail to store their server id.
             trigger(QStringLiteral("no_ids"),
                     QStringLiteral("NEW.server_document_id IS NOT NULL AND OLD.name >= 'N050'"));
         }},
    };
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    QStringList names;
    QStringList stored;
    for (int i = 0; i < count; ++i) {
        // Zero-padded to three digits so that text order equals index order, which the sort and
        // the ORDER BY name below rely on.
        names.append(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
        // Each row is expected to read name:0:1, meaning sent, mark cleared and server id stored.
        stored.append(names.last() + QStringLiteral(":0:1"));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearMemoriesAndEntries();
        // Each index gets one memory with its own remote code and one board entry of the same
        // name.
        for (int i = 0; i < count; ++i) {
            saveMemory(names[i], {QString::number(5000 + i)});
            saveEntry(names[i]);
        }
        c.inject();
        try {
            runTask(sync->syncAll());
        } catch (const std::exception &) {
            // A step that fails the run; the next one mends it.
        }
        cloud.clearFaults();
        exec(QStringLiteral("DROP TRIGGER IF EXISTS no_ids_memory; DROP TRIGGER IF EXISTS no_ids_control_board_entry"));
        runTask(sync->syncAll());
        runTask(sync->syncAll());

        QStringList onCloud;
        for (const QJsonObject &record : cloud.state().memories)
            onCloud.append(record["name"].toString());
        onCloud.sort();
        // Each name once on the cloud, with none lost and none duplicated.
        EXPECT_EQ(onCloud, names);
        onCloud.clear();
        for (const QJsonObject &record : cloud.state().controlBoardEntries)
            onCloud.append(record["name"].toString());
        onCloud.sort();
        EXPECT_EQ(onCloud, names);
        // One remote per memory, none duplicated.
        EXPECT_EQ(cloud.state().remotes.size(), count);
        // Each row here once, sent, its mark cleared.
        for (const char *table : {"memory", "control_board_entry"})
            EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || to_export || ':' || (server_document_id IS NOT "
                                            "NULL) FROM %1 ORDER BY name")
                                 .arg(QLatin1String(table))),
                      stored)
                << table;
        // One remote row per memory here too.
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), count);
    }
}

// A remote's counter and type changed on the cloud reach the row here, unless
// an edit of that field waits here.
TEST_F(SyncServiceTest, ARemotesCounterAndTypeChangedOnTheCloudArriveUnlessEditedHere)
{
    // Without the cloud flag a local edit stays waiting, so the second pull meets it.
    signIn(false);
    struct Case {
        const char *name;
        std::optional<QString> localCounter;
        QString expected; // name|counter|type
    };
    // expected reads name|counter|type after the second pull.
    for (const Case &c : {Case{"no local edit", std::nullopt, "Renamed|600|virtual"},
                          Case{"the counter edited here", QStringLiteral("7"), "Renamed|7|virtual"}}) {
        SCOPED_TRACE(c.name);
        // Clears remotes and watermarks so each case starts with a first pull.
        exec(QStringLiteral("DELETE FROM remote; DELETE FROM sync_status"));
        cloud.state().remotes = {changed(remote("r1", "100", {}), {{"updatedAt", isoAt(-60)}})};
        runTask(sync->syncAll());
        // The counter and type the remote fixture gives a pulled remote.
        ASSERT_EQ(column(QStringLiteral("SELECT counter || '|' || type FROM remote")), QStringList{"513|physical"});
        if (c.localCounter) {
            // Edits the counter here through the remote service.
            Remote edited = runTask(serviceLocator().get<RemoteService>().findOneByCode(QStringLiteral("100")));
            edited.counter = *c.localCounter;
            runTask(serviceLocator().get<RemoteService>().update(edited));
        }
        // The cloud changes name, counter and type, with a newer time.
        cloud.state().remotes[0] =
            changed(cloud.state().remotes[0],
                    {{"name", "Renamed"}, {"counter", "600"}, {"type", "virtual"}, {"updatedAt", isoAt(0)}});
        runTask(sync->syncAll());
        // Name and type follow the cloud. The counter keeps 7 only when it was edited here.
        EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || counter || '|' || type FROM remote")),
                  QStringList{c.expected});
    }
}

// ---- accounts sharing the machine

TEST_F(SyncServiceTest, EachAccountOnTheMachineReceivesAllItsRecords)
{
    // A second account built from the user fixture and added to the cloud's users.
    const QJsonObject bea =
        changed(jsonObject(test::kUserJson),
                {{"id", 4}, {"documentId", "u4"}, {"email", "bea@example.com"}, {"username", "bea"}});
    cloud.state().users.append(bea);
    // The entry's owner takes the relation form of the user fixture.
    const QJsonObject beaRelation =
        changed(jsonObject(test::kUserRelationJson), {{"id", 4}, {"documentId", "u4"}, {"email", "bea@example.com"}});
    // Bea's records changed well before Ada's.
    cloud.state().memories = {memory("mem-ada", "Ada's", {}, isoAt(-60)),
                              changed(memory("mem-bea", "Bea's", {}, isoAt(-3600)), {{"user", bea}})};
    // The second account's entry is older than the first account's, like its memory.
    cloud.state().controlBoardEntries = {
        changed(entry("e-ada", "Ada's gate"), {{"updatedAt", isoAt(-60)}}),
        changed(entry("e-bea", "Bea's gate"), {{"updatedAt", isoAt(-3600)}, {"user", beaRelation}})};
    signIn(false);
    // The cloud lists only the current user's records.
    runTask(sync->syncAll());
    // Only the first account's memory arrives.
    ASSERT_EQ(column(QStringLiteral("SELECT server_document_id FROM memory ORDER BY id")), QStringList{"mem-ada"});

    // Bea signs in on the same machine.
    cloud.state().currentUser = QStringLiteral("u4");
    // The second account is stored locally and made current.
    runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(bea)));
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("bea@example.com")));
    // This run must reach records older than the first account's watermark. That only works if
    // each account keeps watermarks of its own.
    runTask(sync->syncAll());
    EXPECT_EQ(column(QStringLiteral("SELECT server_document_id FROM memory ORDER BY id")),
              (QStringList{"mem-ada", "mem-bea"}));
    EXPECT_EQ(column(QStringLiteral("SELECT server_document_id FROM control_board_entry ORDER BY id")),
              (QStringList{"e-ada", "e-bea"}));

    // Ada back: her pulls go on from where hers stopped.
    cloud.state().currentUser = QStringLiteral("u3");
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("ada@example.com")));
    cloud.clearRequests();
    // The first account's next run continues from its own watermark.
    runTask(sync->syncAll());
    const CloudRequest list = cloud.requestsTo("GET", "/memories").value(0);
    // ts is one look-back before that account's own newest memory, not before the other account's.
    EXPECT_EQ(list.queryValue(QStringLiteral("ts")), listedBehind(cloud.state().memories[0]));
}

// ---- the session a run belongs to

class SyncSessionTest : public SyncServiceTest {
protected:
    // Adds the account on the cloud's auth and makes the cloud demand a token. It records each
    // status change, builds the sync service over this auth and signs in. Finally it empties the
    // recorded events and the journal, so each test sees only its own.
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        // The cloud's auth takes this account with kPassword, the password the login below sends.
        cloud.state().auth.addAccount(QStringLiteral("ada@example.com"), kPassword);
        cloud.state().auth.requireToken = true;
        // The sign-in the application's list restored at start-up.
        auth = serviceLocator().getShared<AuthService>();
        // Records every status the auth service emits, in order.
        QObject::connect(auth.get(), &AuthStatusSource::statusChanged, auth.get(),
                         [this](AuthenticationStatus status) { events.append(status); });
        // Replaces the fixture's sync service with one bound to this auth service, which is how a
        // run follows the session.
        sync = makeSync(auth.get());
        runTask(auth->login(AuthApiRequest{QStringLiteral("ada@example.com"), kPassword}));
        events.clear();
        cloud.clearRequests();
    }
    // Releases the sync service before the auth service it was built with, then the base fixture.
    void TearDown() override
    {
        sync.reset();
        auth.reset();
        SyncServiceTest::TearDown();
    }

    // The store the application writes its own values to, read and written directly by the tests.
    SecureStorageService &storage() { return serviceLocator().get<SecureStorageService>(); }

    static inline const QString kPassword = QStringLiteral("correct horse battery");
    std::shared_ptr<AuthService> auth;
    QList<AuthenticationStatus> events;
};

TEST_F(SyncSessionTest, ALogoutWhileARunIsUnderWaySignsTheUserOutOnceAndLeavesTheStoreAlone)
{
    // A 500 ms delay keeps the run waiting on the memories list.
    cloud.setFault("GET", "/memories", {.delay = std::chrono::milliseconds(500)});
    QCoro::Task<SyncReport> run = sync->syncAll();
    // Waits until the memories list has been asked, so the logout falls during the run.
    ASSERT_TRUE(test::waitUntil([this] { return !cloud.requestsTo("GET", "/memories").isEmpty(); }));
    // Logs out while the run waits.
    runTask(auth->logout());
    // The welcome screen has been passed again since.
    runTask(storage().writeValue(QStringLiteral("FIRST_LAUNCH"), QStringLiteral("false")));

    try {
        // The run ends after the logout; whether it throws is not checked.
        runTask(std::move(run));
    } catch (const std::exception &) {
        // The run stops; how it ends is the caller's to show.
    }
    // Exactly one unauthenticated event: the ending run does not sign the user out a second time.
    EXPECT_EQ(events, QList{AuthenticationStatus::unauthenticated});
    EXPECT_EQ(auth->status(), AuthenticationStatus::unauthenticated);
    // The value written after the logout is still in the store.
    EXPECT_EQ(runTask(storage().readValue(QStringLiteral("FIRST_LAUNCH"))), QStringLiteral("false"));
    // No token refresh is tried.
    EXPECT_TRUE(cloud.requestsTo("POST", "/token/refresh").isEmpty());
    // The run stops before the board entries.
    EXPECT_TRUE(cloud.requestsTo("GET", "/control-board-entries").isEmpty()) << "the run stopped with the session";
    EXPECT_FALSE(sync->isRunning());
}

TEST_F(SyncSessionTest, AnAccountChangeDuringTheMemoryUploadStopsTheRunBeforeTheBoardEntries)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    saveMemory("Garage", {});
    saveEntry("Villa gate");
    // Another sign-in happens while the memory is on its way.
    cloud.addAsyncRoute("POST", "/memories", [this](CloudRequest request) -> QCoro::Task<CloudResponse> {
        // Signals authenticated again during the upload, as a new sign-in would.
        emit auth->statusChanged(AuthenticationStatus::authenticated);
        const QJsonObject body = request.json().toObject();
        QJsonObject created = changed(memory("doc-77", body["name"].toString(), {}, isoAt(0)), {{"id", 77}});
        cloud.state().memories.append(created);
        co_return CloudResponse::json(created, 201);
    });

    // The run ends with UnknownFailure after the memory POST.
    EXPECT_THROW(runTask(sync->syncAll()), UnknownFailure);
    EXPECT_EQ(cloud.requestsTo("POST", "/memories").size(), 1);
    // The board entries are never uploaded and stay marked.
    EXPECT_TRUE(cloud.requestsTo("POST", "/control-board-entries").isEmpty());
    EXPECT_EQ(sql(QStringLiteral("SELECT to_export FROM control_board_entry")), 1);
    EXPECT_FALSE(sync->isRunning());
}

TEST_F(SyncSessionTest, ASignInDuringARunOfTheSessionBeforeGetsItsOwnSuccessfulFirstSync)
{
    const QString bea = QStringLiteral("bea@example.com");
    // A second user on the cloud, with an account of its own on the cloud's auth.
    cloud.state().users.append(changed(jsonObject(test::kUserJson), {{"id", 4}, {"documentId", "u4"}, {"email", bea}}));
    cloud.state().auth.addAccount(bea, QStringLiteral("bea's own"));
    // The timer's run for Ada is under way, its memories held until Bea has signed in.
    bool signedIn = false;
    // Holds the first memories list until signedIn turns true, keeping the first run under way.
    cloud.setFault("GET", "/memories", {.times = 1, .heldWhile = [&signedIn] { return !signedIn; }});
    QCoro::Task<SyncReport> timed = sync->syncAll();
    ASSERT_TRUE(test::waitUntil([this] { return !cloud.requestsTo("GET", "/memories").isEmpty(); }));

    // The second account logs in while the first run waits.
    runTask(auth->login(AuthApiRequest{bea, QStringLiteral("bea's own")}));
    signedIn = true;
    cloud.state().currentUser = QStringLiteral("u4");
    // This call starts a new run for the new session rather than joining the held one, and it
    // succeeds.
    EXPECT_NO_THROW(runTask(sync->syncAll())) << "Bea's first sync";
    EXPECT_FALSE(sync->isRunning());
    // The held run ends with its session; its outcome is not checked. Only the new run reached the
    // board entries, as the check below shows.
    try {
        runTask(std::move(timed));
    } catch (const std::exception &) {
        // Ada's run stopped with her session.
    }
    // Bea's own run went through every kind.
    EXPECT_EQ(cloud.requestsTo("GET", "/control-board-entries").size(), 1);
}

// ---- the periodic worker

// Timers moved by hand: periodic ticks and one-shots fire in time order.
class FakeClock final : public WorkerClock {
public:
    // The first tick falls one period after now. A new call replaces any earlier periodic timer
    // and its callback.
    void startPeriodic(std::chrono::milliseconds period, std::function<void()> tick) override
    {
        m_period = period.count();
        m_nextTick = now + m_period;
        m_tick = std::move(tick);
    }
    // Clearing the callback is what stops the ticks; advance tests m_tick before firing.
    void stopPeriodic() override { m_tick = {}; }
    bool isPeriodicRunning() const override { return bool(m_tick); }
    // Shots are kept unsorted; advance picks the earliest due one.
    void singleShot(std::chrono::milliseconds delay, std::function<void()> done) override
    {
        m_shots.push_back({now + delay.count(), std::move(done)});
    }

    // Moves the time on, firing what falls due and letting each run settle.
    void advance(std::chrono::milliseconds by)
    {
        // Each pass fires one event due at or before until, then lets it settle. For example, with
        // a 600 s period, advancing 599 s from 0 fires nothing and leaves now at 599000. One more
        // second reaches 600000, fires the tick, and moves the next tick to 1200000.
        const qint64 until = now + by.count();
        for (;;) {
            // until + 1 stands for "nothing due".
            qint64 next = until + 1;
            if (m_tick && m_nextTick <= until)
                next = m_nextTick;
            // Yields end() when no shot is waiting.
            auto shot = std::min_element(m_shots.begin(), m_shots.end(),
                                         [](const Shot &a, const Shot &b) { return a.at < b.at; });
            // A shot is chosen over the tick only when strictly earlier; on a tie, next stays the
            // tick's time.
            if (shot != m_shots.end() && shot->at <= until && shot->at < next)
                next = shot->at;
            if (next > until)
                break;
            now = next;
            // On a tie the shot still fires first, since its time equals next; the tick fires on
            // the following pass.
            if (shot != m_shots.end() && shot->at == next) {
                std::function<void()> done = std::move(shot->done);
                m_shots.erase(shot);
                done();
            } else {
                // The tick time moves on before the callback runs, so a callback that restarts the
                // timer is not overwritten.
                m_nextTick += m_period;
                m_tick();
            }
            // Each fired event settles before the next one, so that runs and notifications keep
            // time order.
            settle();
        }
        // Ends exactly at until, even when the last event fired earlier.
        now = until;
    }
    // Lets the runs end and the desktop answer the notification calls.
    void settle() const
    {
        // Waits for the worker's runs to end, then for the fake desktop to answer pending calls.
        // Either pointer may be null.
        EXPECT_TRUE(test::waitUntil([this] { return !worker || worker->runsUnderWay() == 0; }));
        if (desktop) {
            EXPECT_TRUE(desktop->settle());
        }
    }

    // Set by SyncWorkerTest and cleared in its teardown before the worker is destroyed.
    const SyncWorker *worker = nullptr;
    test::FakeNotificationServer *desktop = nullptr;

    // Milliseconds since the clock was made.
    qint64 now = 0;

private:
    struct Shot {
        qint64 at;
        std::function<void()> done;
    };
    qint64 m_period = 0;
    // Absolute time of the next periodic tick, meaningful only while m_tick is set.
    qint64 m_nextTick = 0;
    std::function<void()> m_tick;
    std::vector<Shot> m_shots;
};

class SyncWorkerTest : public SyncServiceTest {
protected:
    // Needs the fake notification server registered and initialises the D-Bus plugin with the
    // notification settings. It builds the worker on the fixture's sync service, signed-in flag,
    // fake connectivity and clock, then hands the clock the worker and desktop. Periodic sync
    // starts at time 0.
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        ASSERT_TRUE(notifications.isRegistered());
        plugin = std::make_shared<DbusNotificationPlugin>();
        ASSERT_TRUE(runTask(plugin->initialize(notificationSettings())));
        // syncService is a lambda, so the worker uses whatever sync service the fixture holds at
        // each run.
        worker = std::make_unique<SyncWorker>(SyncWorker::Dependencies{.syncService = [this] { return sync.get(); },
                                                                       .isSignedIn = [this] { return signedIn; },
                                                                       .connectivity = connectivity,
                                                                       .clock = clock});
        // Lets advance and settle wait on this worker's runs.
        clock->worker = worker.get();
        clock->desktop = &notifications;
        runTask(worker->initialize(plugin));
        // Starts the periodic timer at now = 0, so the first tick falls one period later.
        runTask(worker->startPeriodicSync());
    }
    // Unhooks the clock before destroying the worker, so no settle can reach a freed worker.
    void TearDown() override
    {
        clock->worker = nullptr;
        clock->desktop = nullptr;
        worker.reset();
        SyncServiceTest::TearDown();
    }

    // Bodies shown so far, then "closed" for each withdrawal, in order.
    QStringList notified() const
    {
        // Bodies in the order shown, followed by one "closed xN" item holding the count of
        // withdrawals.
        QStringList events;
        for (const auto &shown : notifications.shown)
            events.append(shown.body);
        events.append(QStringLiteral("closed x%1").arg(notifications.closed.size()));
        return events;
    }
    static QString text(const char *key)
    {
        // The translated text of a notifications.sync key, as the worker would show it.
        return kelvora::tr(QLatin1String("notifications.sync.") + QLatin1String(key));
    }

    test::FakeNotificationServer notifications;
    std::shared_ptr<DbusNotificationPlugin> plugin;
    std::shared_ptr<test::FakeConnectivitySource> connectivity = std::make_shared<test::FakeConnectivitySource>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<SyncWorker> worker;
    bool signedIn = true;
};

TEST_F(SyncWorkerTest, TheFirstRunComesOnePeriodAfterTheStartAndThenEveryPeriod)
{
    // Without the cloud flag a tick only pulls.
    signIn(false);
    // The test shows a period of 600 seconds: 599 seconds bring no request, and one more brings
    // the first run.
    clock->advance(std::chrono::seconds(599));
    EXPECT_TRUE(cloud.requests().isEmpty());
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 1);
    // A completed run records its time.
    EXPECT_TRUE(worker->lastSyncTime().isValid());
    clock->advance(std::chrono::seconds(600));
    EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 2);

    // Restarting counts the period from the restart; stopping ends the ticks.
    clock->advance(std::chrono::seconds(300));
    // A restart at 1500 s moves the next tick to 2100 s.
    runTask(worker->startPeriodicSync());
    // At 2099 s still only two runs; at 2100 s the third.
    clock->advance(std::chrono::seconds(599));
    EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 2);
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 3);
    worker->stopPeriodicSync();
    // A second stop has no further effect.
    worker->stopPeriodicSync();
    EXPECT_FALSE(worker->isPeriodicRunning());
    // Stopped: no more runs, however far the time moves.
    clock->advance(std::chrono::seconds(1200));
    EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 3);
    EXPECT_TRUE(notifications.shown.isEmpty()) << "in the foreground nothing is shown";
}

TEST_F(SyncWorkerTest, NotificationsTellABackgroundRunHowItEnded)
{
    struct Case {
        const char *name;
        bool background;
        bool online;
        bool fails;
        // afterRun and afterSeconds are what notified() returns right after the run and after
        // notificationLifetime.
        QStringList afterRun;     // right after the run
        QStringList afterSeconds; // three seconds later
    };
    // Foreground runs show nothing. A background run shows in_progress, then completed or error,
    // withdrawn after the lifetime. Offline, only in_progress shows, no request is made, and
    // nothing is withdrawn until the app returns.
    const QList<Case> cases{
        {"foreground success", false, true, false, {"closed x0"}, {"closed x0"}},
        {"foreground failure", false, true, true, {"closed x0"}, {"closed x0"}},
        {"background success",
         true,
         true,
         false,
         {text("in_progress"), text("completed"), "closed x0"},
         {text("in_progress"), text("completed"), "closed x1"}},
        {"background failure",
         true,
         true,
         true,
         {text("in_progress"), text("error"), "closed x0"},
         {text("in_progress"), text("error"), "closed x1"}},
        {"background offline",
         true,
         false,
         false,
         {text("in_progress"), "closed x0"},
         {text("in_progress"), "closed x0"}},
    };
    signIn(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notifications.shown.clear();
        notifications.closed.clear();
        cloud.clearRequests();
        // Resuming first withdraws what the previous case left; the count is then cleared so each
        // case counts only its own.
        worker->onAppLifecycleChanged(AppLifecycleState::resumed);
        clock->settle();
        notifications.closed.clear();
        // Then sets the state this case needs.
        worker->onAppLifecycleChanged(c.background ? AppLifecycleState::paused : AppLifecycleState::resumed);
        connectivity->kinds =
            c.online ? QList<ConnectionKind>{ConnectionKind::wifi} : QList<ConnectionKind>{ConnectionKind::none};
        // A lasting 500 on the first list fails the run.
        if (c.fails)
            cloud.setFault("GET", "/memory-types", {.status = 500});
        // A restart puts the next tick exactly one period ahead.
        runTask(worker->startPeriodicSync());
        clock->advance(SyncWorker::period);
        EXPECT_EQ(notified(), c.afterRun);
        clock->advance(SyncWorker::notificationLifetime);
        EXPECT_EQ(notified(), c.afterSeconds);
        // Online, the run made its first request; offline, it made none.
        EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").isEmpty(), !c.online);
        cloud.clearFaults();
    }
    // Back in the foreground: what the offline run left is withdrawn.
    worker->onAppLifecycleChanged(AppLifecycleState::resumed);
    // The offline case's in_progress is withdrawn now.
    clock->settle();
    EXPECT_EQ(notifications.closed.size(), 1);
}

TEST_F(SyncWorkerTest, ATimedRunTellsWhatTheCloudRefusedInTheForegroundToo)
{
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    // A memory saved here and uploaded by the first tick, with no notification in the foreground.
    const qint64 id = saveMemory("Garage", {});
    clock->advance(SyncWorker::period);
    ASSERT_EQ(cloud.state().memories.size(), 1);
    EXPECT_TRUE(notifications.shown.isEmpty());

    renameMemory(id, QStringLiteral("Garage 2"));
    // A lasting 403 on every memory update: a refusal.
    cloud.setFault("PUT", "/memories/{documentId}", {.status = 403});
    clock->advance(SyncWorker::period);
    const QString reason = kelvora::tr(QStringLiteral("features.sync.report.reason.403"));
    // Even in the foreground the refusal is shown. The body is the reason line, then what the
    // cloud still holds: the field and the cloud's value.
    EXPECT_EQ(
        notified(),
        (QStringList{
            kelvora::tr(QStringLiteral("features.sync.report.not_sent_one"), {{QStringLiteral("reason"), reason}}) +
                u'\n' +
                kelvora::tr(QStringLiteral("features.sync.report.cloud_has"),
                            {{QStringLiteral("name"), QStringLiteral("Garage 2")},
                             {QStringLiteral("changes"),
                              kelvora::tr(QStringLiteral("features.sync.report.change"),
                                          {{QStringLiteral("field"),
                                            kelvora::tr(QStringLiteral("features.sync.report.field.name"))},
                                           {QStringLiteral("value"), QStringLiteral("Garage")}})}}),
            "closed x0"}));
    clock->advance(SyncWorker::notificationLifetime);
    // The notification is withdrawn after its lifetime.
    EXPECT_EQ(notifications.closed.size(), 1);
}

// What a timed run could not send, and a record the cloud listed twice, are
// told in the user's language.
TEST_F(SyncWorkerTest, ATimedRunTellsWhatWaitsAndWhatFailedAloneInEnglishAndItalian)
{
    test::EnglishTexts texts;
    // Switches the tests' texts to English, restored at the end.
    texts.use();
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    const qint64 id = saveMemory("Garage", {});
    clock->advance(SyncWorker::period);
    ASSERT_EQ(cloud.state().memories.size(), 1);
    // Two cloud remotes share document id and code but differ in name; per the comment above, the
    // run reports a record that failed alone.
    cloud.state().remotes = {changed(remote("r1", "100", {}), {{"name", "Gate"}}),
                             changed(remote("r1", "100", {}), {{"name", "Garage"}})};

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("it")}) {
        SCOPED_TRACE(language.toStdString());
        // Loads the bundled table for the language, so the body is checked in the user's tongue.
        Translations::instance().setTable(language, test::bundledTable(language));
        renameMemory(id, QStringLiteral("Garage ") + language);
        // A one-shot 503: the memory is not sent and waits for the next run.
        cloud.setFault("PUT", "/memories/{documentId}", {.status = 503, .times = 1});
        clock->advance(SyncWorker::period);
        ASSERT_FALSE(notifications.shown.isEmpty());
        const QString reason = kelvora::tr(QStringLiteral("features.sync.report.reason.server"));
        // Two lines: the retry notice with its reason, then the record that failed alone.
        EXPECT_EQ(notifications.shown.last().body,
                  kelvora::tr(QStringLiteral("features.sync.report.not_sent_retry_one"),
                              {{QStringLiteral("reason"), reason}}) +
                      u'\n' + kelvora::tr(QStringLiteral("features.sync.report.failed_alone_one")));
        // Checks a fragment of the bundled text itself, so a table that failed to load cannot
        // pass.
        EXPECT_TRUE(notifications.shown.last().body.contains(
            language == u"it" ? QStringLiteral("verrà riprovata") : QStringLiteral("it will be tried again")));
        // Lets the notification expire before the next language.
        clock->advance(SyncWorker::notificationLifetime);
    }
    texts.restore();
}

// What a timed run decided is kept for the sync screen of the next start,
// whether the desktop has no notification service or showed it for a few
// seconds; a later timed run does not notify it again. The notification is
// read in English, whatever table the tests before this one left.
TEST_F(SyncWorkerTest, AConflictDecidedByATimedRunIsShownAtTheNextStart)
{
    test::EnglishTexts texts;
    texts.use();
    qint64 memoryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId));
    // Renames here and, later, on the cloud, then lets one tick decide. The local name must win on
    // the cloud.
    const auto conflictOnTheNextTick = [&](const QString &here, const QString &there) {
        renameMemory(memoryId, here);
        cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", there}, {"updatedAt", isoAt(1)}});
        clock->advance(SyncWorker::period);
        ASSERT_EQ(cloud.state().memories[0]["name"].toString(), here) << "the timed run decided it";
    };
    // A new sync service over no auth, as at the next start; its report carries what timed runs
    // kept for the screen.
    const auto shownAtTheNextStart = [&] {
        const std::unique_ptr<SyncService> nextStart = makeSync(nullptr);
        return runTask(nextStart->syncAll());
    };

    // A worker without a notification plugin has nothing to show on.
    runTask(worker->initialize(nullptr)); // the desktop has no notification service
    ASSERT_NO_FATAL_FAILURE(conflictOnTheNextTick(QStringLiteral("Garage here"), QStringLiteral("Garage there")));
    // A later timed run does not re-tell the conflict.
    clock->advance(SyncWorker::period);
    EXPECT_TRUE(notifications.shown.isEmpty());
    const SyncReport shown = shownAtTheNextStart();
    // The next start shows the conflict the timed run decided: the field, the value here and the
    // cloud's value.
    EXPECT_EQ(shown.conflicts,
              (QList<SyncReport::Conflict>{{"memory", "Garage here", "name", "Garage here", "Garage there"}}));
    EXPECT_EQ(shown.sent, 1) << "the change the timed run decided and sent is counted";
    // A second start has nothing more to show.
    const SyncReport again = shownAtTheNextStart();
    EXPECT_TRUE(again.conflicts.isEmpty()) << "told once";
    EXPECT_EQ(again.sent, 0);

    // With the plugin back, the next conflict is notified.
    runTask(worker->initialize(plugin));
    ASSERT_NO_FATAL_FAILURE(conflictOnTheNextTick(QStringLiteral("Garage 2"), QStringLiteral("Garage 3")));
    ASSERT_EQ(notifications.shown.size(), 1);
    // The notification names the cloud's value.
    EXPECT_TRUE(notifications.shown[0].body.contains(QStringLiteral("Garage 3")));
    clock->advance(SyncWorker::notificationLifetime);
    clock->advance(SyncWorker::period);
    // Notified once, even after another timed run.
    EXPECT_EQ(notifications.shown.size(), 1) << "notified once";
    // The next start still shows this conflict, even though it was notified.
    EXPECT_EQ(shownAtTheNextStart().conflicts,
              (QList<SyncReport::Conflict>{{"memory", "Garage 2", "name", "Garage 2", "Garage 3"}}));
    texts.restore();
}

// The sync screen opens while a timed run is under way and joins it: the
// notices of the run are the screen's to show, and are not shown again.
TEST_F(SyncWorkerTest, AScreensRunThatJoinsATimedRunShowsItsNoticesOnce)
{
    qint64 memoryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId));
    renameMemory(memoryId, QStringLiteral("Garage here"));
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", "Garage there"}, {"updatedAt", isoAt(1)}});
    bool joined = false;
    // Holds the memory-types list until joined turns true, keeping the timed run under way.
    cloud.setFault("GET", "/memory-types", {.times = 1, .heldWhile = [&joined] { return !joined; }});
    QCoro::Task<bool> timed = worker->performSync();
    // Waits until the timed run is under way, so the screen's call joins it.
    ASSERT_TRUE(test::waitUntil([this] { return sync->isRunning(); }));
    // The screen's run joins the timed run under way.
    QCoro::Task<SyncReport> onScreen = sync->syncAll();
    joined = true;

    // The joined run's report carries the conflict for the screen.
    EXPECT_EQ(runTask(std::move(onScreen)).conflicts,
              (QList<SyncReport::Conflict>{{"memory", "Garage here", "name", "Garage here", "Garage there"}}));
    // The timed run completes with true.
    EXPECT_TRUE(runTask(std::move(timed)));
    // A further run reports nothing: the notices were told once.
    EXPECT_TRUE(runTask(sync->syncAll()).isClean()) << "shown once";
}

TEST_F(SyncWorkerTest, ReturningWithinThreeSecondsWithdrawsAtOnceAndTheTimerLaterNothing)
{
    signIn(false);
    // hidden counts as background for the worker.
    worker->onAppLifecycleChanged(AppLifecycleState::hidden);
    clock->advance(SyncWorker::period);
    // Two notifications: in_progress and the outcome.
    ASSERT_EQ(notifications.shown.size(), 2);
    // Coming back withdraws the notification at once.
    worker->onAppLifecycleChanged(AppLifecycleState::resumed);
    clock->settle();
    EXPECT_EQ(notifications.closed.size(), 1);
    // The lifetime timer then withdraws nothing more.
    clock->advance(SyncWorker::notificationLifetime);
    EXPECT_EQ(notifications.closed.size(), 1);
}

TEST_F(SyncWorkerTest, WithoutASignedInUserATickDoesNothing)
{
    // The worker's signed-in check now answers false.
    signedIn = false;
    worker->onAppLifecycleChanged(AppLifecycleState::paused);
    clock->advance(SyncWorker::period);
    EXPECT_TRUE(cloud.requests().isEmpty());
    EXPECT_TRUE(notifications.shown.isEmpty());
    // A tick without a user does not even check connectivity.
    EXPECT_EQ(connectivity->checks, 0);
    // performSync reports false when no one is signed in.
    EXPECT_FALSE(runTask(worker->performSync()));
}

TEST_F(SyncWorkerTest, ATickDuringTheScreensRunJoinsIt)
{
    signIn(false);
    // A 300 ms delay keeps the screen's run under way.
    cloud.setFault("GET", "/memory-types", {.delay = std::chrono::milliseconds(300)});
    QCoro::Task<SyncReport> screenRun = sync->syncAll();
    EXPECT_TRUE(sync->isRunning());
    // The worker joins the screen's run and reports true.
    EXPECT_TRUE(runTask(worker->performSync()));
    runTask(std::move(screenRun));
    // One memory-types request: the two calls made one run.
    EXPECT_EQ(cloud.requestsTo("GET", "/memory-types").size(), 1);
}

} // namespace
} // namespace kelvora
