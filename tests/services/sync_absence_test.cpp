#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include <QJsonArray>
#include <QJsonObject>

#include "core/database/sync_ledger.h"
#include "models/entities/sync_report.h"
#include "services/sync_fixture.h"
#include "services/upload_failures.h"
#include "support/english_texts.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::changed;
using test::isoAt;
using test::runTask;

using Deletion = SyncReport::DeletionOverChange;

// A record missing from the cloud's answers is taken as gone only over time
// read on both clocks, this machine's and the cloud's, and any sighting of it
// ends the spell; a row taken so is hidden with its change, and shows again
// with it once the cloud holds the record again.
class SyncAbsenceTest : public test::SignedInSyncTest {
protected:
    void TearDown() override
    {
        cloud.state().dated = false;
        cloud.state().dateAheadBy = 0;
        SignedInSyncTest::TearDown();
    }

    // Garage (a memory) and Villa gate (a board entry) made here and sent,
    // then renamed here, and gone from the cloud: their records are kept
    // aside. Each case starts from here, both clocks in step.
    void renamedHereAndGone(bool dated)
    {
        clockAhead = {};
        cloud.state().dated = dated;
        cloud.state().dateAheadBy = 0;
        clearMemoriesAndEntries();
        memoryId = saveMemory("Garage", {"300"});
        entryId = saveEntry("Villa gate");
        ASSERT_TRUE(runTask(sync->syncAll()).isClean());
        // The next run's pull stores the times of the records made.
        ASSERT_TRUE(runTask(sync->syncAll()).isClean());
        ASSERT_EQ(cloud.state().memories.size(), 1);
        ASSERT_EQ(cloud.state().controlBoardEntries.size(), 1);
        renameMemory(memoryId, QStringLiteral("Garage here"));
        renameEntry(entryId, QStringLiteral("Villa here"));
        memoryRecord = cloud.state().memories.takeFirst();
        entryRecord = cloud.state().controlBoardEntries.takeFirst();
    }
    // The records are on the cloud again, changed by `change`.
    void backOnTheCloud(const QJsonObject &change = {})
    {
        cloud.state().memories = {changed(memoryRecord, change)};
        cloud.state().controlBoardEntries = {changed(entryRecord, change)};
    }
    // A run with this machine's clock, and the cloud's, that far ahead of the
    // time the case began.
    SyncReport runAt(std::chrono::seconds machine, std::chrono::seconds cloudAhead)
    {
        clockAhead = machine;
        cloud.state().dateAheadBy = cloudAhead.count();
        return runTask(sync->syncAll());
    }
    // "kind:is_deleted:to_export" of the memory and the entry.
    static QStringList rows()
    {
        return column(QStringLiteral("SELECT 'memory:' || is_deleted || ':' || to_export FROM memory UNION ALL "
                                     "SELECT 'entry:' || is_deleted || ':' || to_export FROM control_board_entry"));
    }
    static QStringList names(const QList<QJsonObject> &records)
    {
        QStringList shown;
        for (const QJsonObject &record : records)
            shown << record["name"].toString();
        return shown;
    }
    // The renames, each named as the notices name them.
    static QList<Deletion> renames()
    {
        return {{"memory", "Garage here", {{"name", "Garage here"}}},
                {"control_board_entry", "Villa here", {{"name", "Villa here"}}}};
    }
    static QStringList absentBoth()
    {
        return {"memory/Garage here/features.sync.report.reason.absent",
                "control_board_entry/Villa here/features.sync.report.reason.absent"};
    }
    static QStringList waiting(const SyncReport &report)
    {
        QStringList items;
        for (const SyncReport::Item &item : report.notSent)
            items << item.kind + u'/' + item.name + u'/' + item.reasonKey;
        return items;
    }
    // The runs of `report` read back records by their address.
    qsizetype readBacks() const
    {
        return cloud.requestsTo("GET", "/memories/" + memoryRecord["documentId"].toString()).size() +
               cloud.requestsTo("GET", "/control-board-entries/" + entryRecord["documentId"].toString()).size();
    }

    qint64 memoryId = 0;
    qint64 entryId = 0;
    QJsonObject memoryRecord;
    QJsonObject entryRecord;
};

// ---- an absence is timed on both clocks

// The first run finds the records missing; each later run, seconds or half
// an hour after by this machine's clock and the cloud's (as the "Date" of its
// answers gives it), finds them missing again. A clock set forward alone
// proves nothing, however far; one set back only delays; without a date a
// third run is needed too. Whatever was decided, the renames reach the cloud
// once it holds the records again.
TEST_F(SyncAbsenceTest, AClockSetForwardBetweenRunsSecondsApartHidesNothing)
{
    struct Run {
        std::chrono::seconds machine; // this machine's clock, ahead of the case's start
        std::chrono::seconds cloud;   // the cloud's
        bool hidden;                  // the rows after it
    };
    struct Case {
        const char *name;
        bool dated;
        QList<Run> later; // the runs after the first
    };
    const QList<Case> cases{
        {"this machine's clock set forward two hours, the answers dated", true, {{2h, 0s, false}, {2h, 5s, false}}},
        {"this machine's clock set forward two hours, the answers undated", false, {{2h, 0s, false}}},
        {"half an hour on both clocks", true, {{30min, 30min, true}}},
        {"half an hour on the cloud's clock only", true, {{10s, 30min, false}, {29min, 31min, false}}},
        {"half an hour, the answers undated: a third run", false, {{30min, 0s, false}, {31min, 0s, true}}},
        {"this machine's clock set back an hour, then half an hour on both",
         true,
         {{-1h, 5s, false}, {-31min, 31min, false}, {-29min, 32min, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(renamedHereAndGone(c.dated));
        const SyncReport first = runTask(sync->syncAll());
        EXPECT_EQ(waiting(first), absentBoth());
        EXPECT_EQ(rows(), (QStringList{"memory:0:1", "entry:0:1"}));
        Run last{};
        for (const Run &run : c.later) {
            SCOPED_TRACE(QStringLiteral("machine %1 s, cloud %2 s")
                             .arg(run.machine.count())
                             .arg(run.cloud.count())
                             .toStdString());
            const SyncReport report = runAt(run.machine, run.cloud);
            EXPECT_TRUE(report.deletedElsewhere.isEmpty());
            if (run.hidden) {
                EXPECT_EQ(report.goneFromCloud, renames());
                EXPECT_EQ(rows(), (QStringList{"memory:1:0", "entry:1:0"}));
            } else {
                EXPECT_TRUE(report.goneFromCloud.isEmpty());
                EXPECT_EQ(waiting(report), absentBoth());
                EXPECT_EQ(rows(), (QStringList{"memory:0:1", "entry:0:1"}));
            }
            last = run;
        }

        backOnTheCloud();
        const SyncReport back = runAt(last.machine + 1min, last.cloud + 1min);
        EXPECT_EQ(back.sent, 2);
        EXPECT_EQ(back.backOnCloud, last.hidden ? renames() : QList<Deletion>());
        EXPECT_EQ(names(cloud.state().memories), QStringList{"Garage here"});
        EXPECT_EQ(names(cloud.state().controlBoardEntries), QStringList{"Villa here"});
        EXPECT_EQ(rows(), (QStringList{"memory:0:0", "entry:0:0"}));
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_absent")), 0);
        EXPECT_TRUE(runAt(last.machine + 2min, last.cloud + 2min).isClean());
    }
}

// ---- any sighting ends the spell

// A spell begins; half an hour later on both clocks, the pull of a run lists
// the records again (the office changed them, or they are back as held here),
// and its upload then meets a replica that lags and has lost them: the
// update, the read-back and the list find nothing. What the pull saw ends the
// spell, and the upload's absence begins a new one: nothing is hidden, and
// once the cloud answers whole, the renames go up with the office's change.
TEST_F(SyncAbsenceTest, ARunWhosePullSawTheRecordHidesNothingAtItsUpload)
{
    struct Case {
        const char *name;
        bool dated;
        bool changedThere; // by the office, after the spell began: listed and read; else listed as held here
    };
    const QList<Case> cases{
        {"changed by the office, the answers dated", true, true},
        {"changed by the office, the answers undated", false, true},
        {"listed as held here, the answers dated", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(renamedHereAndGone(c.dated));
        EXPECT_EQ(waiting(runTask(sync->syncAll())), absentBoth());
        if (!c.dated) // a third run without a date
            EXPECT_EQ(waiting(runAt(1min, 0s)), absentBoth());

        const QJsonObject change =
            c.changedThere ? QJsonObject{{"address", "CC:DD"}, {"updatedAt", isoAt(0)}} : QJsonObject();
        backOnTheCloud(change);
        // The upload's answers come from a replica that has lost them.
        cloud.beforeAnswer = [this](const test::CloudRequest &request) {
            if (request.method == "PUT") {
                cloud.state().memories.clear();
                cloud.state().controlBoardEntries.clear();
            }
        };
        const SyncReport lagging = runAt(31min, 31min);
        cloud.beforeAnswer = {};
        EXPECT_TRUE(lagging.goneFromCloud.isEmpty());
        EXPECT_TRUE(lagging.deletedElsewhere.isEmpty());
        EXPECT_EQ(waiting(lagging), absentBoth());
        EXPECT_EQ(rows(), (QStringList{"memory:0:1", "entry:0:1"}));
        EXPECT_EQ(column(QStringLiteral("SELECT name FROM memory UNION ALL SELECT name FROM control_board_entry")),
                  (QStringList{"Garage here", "Villa here"}));

        backOnTheCloud(change);
        const SyncReport caughtUp = runAt(32min, 32min);
        EXPECT_EQ(caughtUp.sent, 2);
        EXPECT_TRUE(caughtUp.goneFromCloud.isEmpty());
        EXPECT_EQ(names(cloud.state().memories), QStringList{"Garage here"});
        EXPECT_EQ(names(cloud.state().controlBoardEntries), QStringList{"Villa here"});
        EXPECT_EQ(cloud.state().controlBoardEntries[0]["address"].toString(), c.changedThere ? "CC:DD" : "AA:BB");
        EXPECT_EQ(rows(), (QStringList{"memory:0:0", "entry:0:0"}));
    }
}

// ---- what was hidden on absence comes back

// A spell proves the records gone: the rows are hidden, told as no longer on
// the cloud with the renames kept, and nothing of them is dropped. Each run
// of the week after reads them back; when the cloud holds a record again,
// whatever its time, the row shows again at that run with its rename, which
// reaches the cloud, told once; a change the office made meanwhile to the
// same field is told as changed on both.
TEST_F(SyncAbsenceTest, ARecordHiddenOnAbsenceComesBackWithItsRenameWhateverItsTime)
{
    struct Case {
        const char *name;
        QJsonObject change; // of the records back on the cloud
        bool clash;         // the office renamed them meanwhile
    };
    const QString dayOld = isoAt(-24 * 3600);
    const QList<Case> cases{
        {"back as they were, their time a day old", {{"updatedAt", dayOld}}, false},
        {"back with a fresh time, so that the pull lists them", {{"updatedAt", isoAt(0)}}, false},
        {"renamed by the office meanwhile, their time a day old", {{"name", "Office"}, {"updatedAt", dayOld}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(renamedHereAndGone(true));
        runTask(sync->syncAll());
        const SyncReport gone = runAt(30min, 30min);
        EXPECT_EQ(gone.goneFromCloud, renames());
        EXPECT_TRUE(gone.deletedElsewhere.isEmpty());
        EXPECT_TRUE(gone.changeDropped.isEmpty());
        EXPECT_TRUE(gone.notSent.isEmpty());
        EXPECT_EQ(reportSummary(gone),
                  (QStringList{"Garage here: no longer on the cloud; hidden here with your change kept (the name "
                               "“Garage here”); it shows again if the cloud holds it again",
                               "Villa here: no longer on the cloud; hidden here with your change kept (the name "
                               "“Villa here”); it shows again if the cloud holds it again"}));
        EXPECT_EQ(rows(), (QStringList{"memory:1:0", "entry:1:0"}));
        EXPECT_TRUE(runTask(memories().findAll(FindAllRequest{})).isEmpty());
        // Their changes and what they changed from stay.
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_change WHERE fields = 'name'")), 2);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_base")), 2);

        // Still gone: read back, and nothing more is told.
        cloud.clearRequests();
        EXPECT_TRUE(runAt(40min, 40min).isClean());
        EXPECT_EQ(readBacks(), 2);
        EXPECT_TRUE(cloud.requestsTo("PUT", "/memories/" + memoryRecord["documentId"].toString()).isEmpty());

        backOnTheCloud(c.change);
        const SyncReport back = runAt(50min, 50min);
        EXPECT_EQ(back.backOnCloud, renames());
        EXPECT_EQ(back.sent, 2);
        if (c.clash)
            EXPECT_EQ(back.conflicts, (QList<SyncReport::Conflict>{
                                          {"memory", "Garage here", "name", "Garage here", "Office"},
                                          {"control_board_entry", "Villa here", "name", "Villa here", "Office"}}));
        else
            EXPECT_TRUE(back.conflicts.isEmpty());
        EXPECT_EQ(reportSummary(back).mid(c.clash ? 2 : 0),
                  (QStringList{"Garage here: on the cloud again; it shows here again with your change kept (the name "
                               "“Garage here”)",
                               "Villa here: on the cloud again; it shows here again with your change kept (the name "
                               "“Villa here”)"}));
        EXPECT_EQ(names(cloud.state().memories), QStringList{"Garage here"});
        EXPECT_EQ(names(cloud.state().controlBoardEntries), QStringList{"Villa here"});
        EXPECT_EQ(rows(), (QStringList{"memory:0:0", "entry:0:0"}));
        EXPECT_EQ(runTask(memories().findAll(FindAllRequest{})).size(), 1);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_absent")), 0);
        EXPECT_TRUE(runAt(51min, 51min).isClean());
    }
}

// A remote renamed here through its memory, the memory then hidden as gone:
// the runs while it is hidden keep the remote's change with the memory's,
// and both reach the cloud once it holds the record again.
TEST_F(SyncAbsenceTest, ARemoteRenamedInAMemoryHiddenOnAbsenceComesBackWithIt)
{
    ASSERT_NO_FATAL_FAILURE(renamedHereAndGone(true));
    Memory edited = runTask(memories().findOne(memoryId));
    (*edited.remotes)[0].name = QStringLiteral("Blue remote");
    runTask(memories().update(edited));
    runTask(sync->syncAll());
    EXPECT_EQ(runAt(30min, 30min).goneFromCloud, renames());
    EXPECT_EQ(rows(), (QStringList{"memory:1:0", "entry:1:0"}));
    EXPECT_TRUE(runAt(40min, 40min).isClean());
    EXPECT_TRUE(runAt(45min, 45min).isClean());

    backOnTheCloud({{"updatedAt", isoAt(-24 * 3600)}});
    const SyncReport back = runAt(50min, 50min);
    EXPECT_EQ(back.backOnCloud, renames());
    EXPECT_EQ(rows(), (QStringList{"memory:0:0", "entry:0:0"}));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(column(QStringLiteral("SELECT name FROM remote")), QStringList{"Blue remote"});
        ASSERT_EQ(cloud.state().memories.size(), 1);
        EXPECT_EQ(names(cloud.state().memories), QStringList{"Garage here"});
        const QJsonArray there = cloud.state().memories[0]["remotes"].toArray();
        ASSERT_EQ(there.size(), 1);
        EXPECT_EQ(there[0].toObject()["name"].toString(), QStringLiteral("Blue remote"));
        EXPECT_TRUE(runAt(51min + run * 1min, 51min + run * 1min).isClean());
    }
}

// Rows hidden on absence are read back at each run for a week, as many at a
// time as the upload sends, and no more after it: the daily walk of the whole
// list finds them then.
TEST_F(SyncAbsenceTest, RowsHiddenOnAbsenceAreReadBackForAWeek)
{
    ASSERT_NO_FATAL_FAILURE(renamedHereAndGone(true));
    runTask(sync->syncAll());
    ASSERT_EQ(runAt(30min, 30min).goneFromCloud, renames());

    for (const auto &[after, read] : QList<std::pair<std::chrono::seconds, qsizetype>>{
             {31min, 2}, {std::chrono::days(6) + 23h, 2}, {std::chrono::days(7) + 31min, 0}}) {
        SCOPED_TRACE(after.count());
        cloud.clearRequests();
        EXPECT_TRUE(runAt(after, after).isClean());
        EXPECT_EQ(readBacks(), read);
        EXPECT_EQ(rows(), (QStringList{"memory:1:0", "entry:1:0"}));
    }
}

// A file of the last build keeps its spells, undated and seen once, and
// gains what this one notes of them.
TEST_F(SyncAbsenceTest, AFileOfTheLastBuildKeepsItsSpellsAndGainsTheirDate)
{
    const QString path = tempPath(QStringLiteral("last_build.sqlite"));
    {
        AppDatabase last(path);
        test::onWorker(last, [](SqliteConnection &c) {
            c.exec(QStringLiteral("DROP TABLE sync_absent; CREATE TABLE \"sync_absent\" (\"table_name\" TEXT NOT "
                                  "NULL, \"row_id\" INTEGER NOT NULL, \"since\" INTEGER NOT NULL, PRIMARY KEY "
                                  "(\"table_name\", \"row_id\")); INSERT INTO sync_absent VALUES ('memory', 7, 1000)"));
            return 0;
        });
    }
    AppDatabase opened(path);
    const SyncLedger::Absence spell = test::onWorker(
        opened, [](SqliteConnection &c) { return SyncLedger::noteAbsent(c, QStringLiteral("memory"), 7, 5000, 9000); });
    EXPECT_EQ(spell.since, 1000);
    EXPECT_EQ(spell.cloudSince, std::optional<qint64>(9000));
    EXPECT_EQ(spell.runs, 2);
    // An hour on this machine's clock, none yet on the cloud's since it first dated the spell.
    EXPECT_FALSE(provesAbsence(spell, 1000 + 3'600'000, 9000));
    EXPECT_TRUE(provesAbsence({1000, 9000, 2}, 1000 + 1'800'000, 9000 + 1'800'000));
    EXPECT_TRUE(provesAbsence({1000, std::nullopt, 3}, 1000 + 1'800'000, std::nullopt));
}

} // namespace
} // namespace kelvora
