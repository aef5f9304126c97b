#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/database/sync_ledger.h"
#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/extensions/string_extensions.h"
#include "core/network/api_error.h"
#include "core/utils/error_utils.h"
#include "models/entities/sync_report.h"
#include "services/entity_pull.h"
#include "services/other_machine.h"
#include "services/sync_fixture.h"
#include "support/english_texts.h"

namespace kelvora {
namespace {

using test::changed;
using test::CloudRequest;
using test::CloudResponse;
using test::isoAt;
using test::jsonObject;
using test::onWorker;
using test::remote;
using test::runTask;

// What a run tells the user of the changes it could not bring in step.
class SyncReportTest : public test::SyncServiceTest {
protected:
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        englishTexts.use();
    }
    void TearDown() override
    {
        englishTexts.restore();
        SyncServiceTest::TearDown();
    }

    // Bea, a second account of the same machine, signs in.
    void signInBea()
    {
        const QJsonObject bea =
            changed(jsonObject(test::kUserJson),
                    {{"id", 4}, {"documentId", "u4"}, {"email", "bea@example.com"}, {"username", "bea"}});
        if (!test::CloudState::find(cloud.state().users, QStringLiteral("u4")))
            cloud.state().users.append(bea);
        cloud.state().currentUser = QStringLiteral("u4");
        runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(bea)));
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("bea@example.com")));
    }
    void signInAdaAgain()
    {
        cloud.state().currentUser = QStringLiteral("u3");
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(QStringLiteral("ada@example.com")));
    }

    // Ada's memory "Garage" and board entry "Villa gate", uploaded, then
    // renamed here "Garage here" and "Villa here".
    void editedHere()
    {
        ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
        renameMemory(memoryId, QStringLiteral("Garage here"));
        renameEntry(entryId, QStringLiteral("Villa here"));
    }
    // The same change of both on the cloud, made later than the edits here.
    void changeOnTheCloud(const QJsonObject &change)
    {
        const QJsonObject later = changed(change, {{"updatedAt", isoAt(5)}});
        cloud.state().memories[0] = changed(cloud.state().memories[0], later);
        cloud.state().controlBoardEntries[0] = changed(cloud.state().controlBoardEntries[0], later);
    }

    test::EnglishTexts englishTexts;
    qint64 memoryId = 0;
    qint64 entryId = 0;
};

// ---- changes the cloud did not take

// A refusal for good (409, 422) says so with the cloud's words and keeps the
// change here; a server fault or a lost connection says the change waits and
// is tried again. Either way the next run sends it.
TEST_F(SyncReportTest, EveryUploadThatFailsIsInTheRunsReport)
{
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));

    struct Case {
        const char *name;
        test::CloudFault fault;
        bool refused;
        QString reasonKey;
        QString summary; // the report's line, in English
    };
    const QList<Case> cases{
        {"409",
         {.status = 409, .times = 1},
         true,
         "features.sync.report.reason.409",
         "2 changes were kept on this machine, not on the cloud: the change clashes with the record on the cloud "
         "(Forced failure)"},
        {"422",
         {.status = 422, .times = 1},
         true,
         "features.sync.report.reason.422",
         "2 changes were kept on this machine, not on the cloud: the cloud could not accept the values of the "
         "change (Forced failure)"},
        {"503",
         {.status = 503, .times = 1},
         false,
         "features.sync.report.reason.server",
         "2 changes could not be sent; they will be tried again: the cloud had a fault"},
        {"a lost connection",
         {.cutOff = true, .times = 1},
         false,
         "features.sync.report.reason.unreachable",
         "2 changes could not be sent; they will be tried again: the cloud could not be reached"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString edited = QStringLiteral("Edited ") + QLatin1String(c.name);
        renameMemory(memoryId, edited);
        renameEntry(entryId, edited);
        cloud.setFault("PUT", "/memories/{documentId}", c.fault);
        cloud.setFault("PUT", "/control-board-entries/{documentId}", c.fault);

        const SyncReport report = runTask(sync->syncAll());
        const QList<SyncReport::Item> &told = c.refused ? report.refused : report.notSent;
        ASSERT_EQ(told.size(), 2);
        EXPECT_EQ(told[0].kind, QStringLiteral("memory"));
        EXPECT_EQ(told[1].kind, QStringLiteral("control_board_entry"));
        for (const SyncReport::Item &item : told) {
            EXPECT_EQ(item.name, edited);
            EXPECT_EQ(item.reasonKey, c.reasonKey);
            EXPECT_FALSE(item.detail.isEmpty());
        }
        EXPECT_TRUE((c.refused ? report.notSent : report.refused).isEmpty());
        // A refusal is followed by what the cloud still has of each record.
        EXPECT_EQ(reportSummary(report).value(0), c.summary);
        EXPECT_EQ(reportSummary(report).size(), c.refused ? 3 : 1);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 1);

        // The next run sends it again, and the cloud takes it.
        cloud.clearRequests();
        EXPECT_TRUE(runTask(sync->syncAll()).isClean());
        EXPECT_EQ(cloud.requestsTo("PUT", "/memories/" + cloud.state().memories[0]["documentId"].toString()).size(), 1);
        EXPECT_EQ(cloud.state().memories[0]["name"].toString(), edited);
        EXPECT_EQ(cloud.state().controlBoardEntries[0]["name"].toString(), edited);
    }
}

// The office removed a memory and a board entry from the cloud altogether
// while they were edited here: the update, the read-back and the whole list
// find nothing. Answers of one moment may all come from a lagging replica:
// the rows stay with their edits, told as not sent, also at a run just short
// of the spell. A run that starts the spell later finds them missing again:
// they are hidden here, told once, their edits kept for the cloud's record
// to come back, and nothing of them is sent meanwhile.
TEST_F(SyncReportTest, ARecordGoneFromTheCloudWhileEditedHereIsHiddenHereWithItsEditAndReportedSo)
{
    ASSERT_NO_FATAL_FAILURE(editedHere());
    cloud.state().memories.clear();
    cloud.state().controlBoardEntries.clear();
    const auto rows = [] {
        return column(QStringLiteral("SELECT 'memory:' || is_deleted || ':' || to_export FROM memory UNION ALL "
                                     "SELECT 'entry:' || is_deleted || ':' || to_export FROM control_board_entry"));
    };

    for (const std::chrono::seconds ahead :
         {std::chrono::seconds(0), std::chrono::seconds(kAbsenceConfirmedAfter) - std::chrono::seconds(1)}) {
        SCOPED_TRACE(ahead.count());
        clockAhead = ahead;
        const SyncReport report = runTask(sync->syncAll());
        EXPECT_TRUE(report.deletedElsewhere.isEmpty());
        EXPECT_EQ(report.notSent,
                  (QList<SyncReport::Item>{
                      {"memory", "Garage here", "features.sync.report.reason.absent", "404: not listed"},
                      {"control_board_entry", "Villa here", "features.sync.report.reason.absent", "404: not listed"}}));
        EXPECT_EQ(reportSummary(report),
                  QStringList{"2 changes could not be sent; they will be tried again: the cloud does not list the "
                              "record now; it is hidden here, your change kept, only if it is still missing 30 minutes "
                              "or more later"});
        EXPECT_EQ(rows(), (QStringList{"memory:0:1", "entry:0:1"}));
    }

    clockAhead = kAbsenceConfirmedAfter;
    const SyncReport report = runTask(sync->syncAll());
    EXPECT_TRUE(report.deletedElsewhere.isEmpty());
    EXPECT_EQ(report.goneFromCloud,
              (QList<SyncReport::DeletionOverChange>{{"memory", "Garage here", {{"name", "Garage here"}}},
                                                     {"control_board_entry", "Villa here", {{"name", "Villa here"}}}}));
    EXPECT_TRUE(report.refused.isEmpty());
    EXPECT_TRUE(report.notSent.isEmpty());
    EXPECT_EQ(rows(), (QStringList{"memory:1:0", "entry:1:0"}));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_change WHERE table_name IN ('memory', "
                                 "'control_board_entry')")),
              2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_absent WHERE hidden_at IS NOT NULL")), 2);

    cloud.clearRequests();
    EXPECT_TRUE(runTask(sync->syncAll()).isClean());
    for (const CloudRequest &request : cloud.requests())
        EXPECT_NE(request.method, "PUT") << request.path.toStdString();
}

// ---- edits from two places

// Both machines renamed the same memory and board entry: the edit here is
// sent, and the run tells what the other device had written. A field the
// other device left alone tells nothing.
TEST_F(SyncReportTest, AFieldChangedOnAnotherDeviceTooIsReportedWithBothValues)
{
    ASSERT_NO_FATAL_FAILURE(editedHere());
    changeOnTheCloud({{"name", "Garage there"}});
    cloud.state().controlBoardEntries[0].insert("name", "Villa there");

    const SyncReport report = runTask(sync->syncAll());
    EXPECT_EQ(report.conflicts, (QList<SyncReport::Conflict>{
                                    {"memory", "Garage here", "name", "Garage here", "Garage there"},
                                    {"control_board_entry", "Villa here", "name", "Villa here", "Villa there"}}));
    EXPECT_EQ(reportSummary(report).value(0),
              QStringLiteral("Garage here: the name was changed on another device too: kept yours (“Garage here”), "
                             "theirs was “Garage there”"));
    EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage here"));
    EXPECT_EQ(cloud.state().controlBoardEntries[0]["name"].toString(), QStringLiteral("Villa here"));
    EXPECT_TRUE(runTask(sync->syncAll()).isClean()) << "told once";

    // The other device changes the address only.
    renameMemory(memoryId, QStringLiteral("Garage again"));
    cloud.state().memories[0] =
        changed(cloud.state().memories[0], {{"address", "Via Altrove 9"}, {"updatedAt", isoAt(10)}});
    EXPECT_TRUE(runTask(sync->syncAll()).conflicts.isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address FROM memory")),
              QStringList{"Garage again|Via Altrove 9"});
}

// ---- deletions

TEST_F(SyncReportTest, ADeletionThatWinsLeavesNothingOfTheRowInTheChangeRecord)
{
    ASSERT_NO_FATAL_FAILURE(editedHere());
    ASSERT_GT(sql(QStringLiteral("SELECT COUNT(*) FROM sync_change WHERE table_name IN ('memory', "
                                 "'control_board_entry')")),
              0);
    changeOnTheCloud({{"isDeleted", true}});

    EXPECT_EQ(runTask(sync->syncAll()).changeDropped.size(), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_change WHERE table_name IN ('memory', "
                                 "'control_board_entry')")),
              0);
}

// Deleted here and on the cloud alike: nothing was lost, nothing to tell.
// (Board entries are deleted here; memories only on the cloud.)
TEST_F(SyncReportTest, ARecordDeletedHereAndOnTheCloudIsNotReportedAsDeletedElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
    runTask(serviceLocator().get<ControlBoardEntryService>().remove(entryId));
    cloud.state().controlBoardEntries[0] =
        changed(cloud.state().controlBoardEntries[0], {{"isDeleted", true}, {"updatedAt", isoAt(5)}});

    const SyncReport report = runTask(sync->syncAll());
    EXPECT_TRUE(report.deletedElsewhere.isEmpty());
    EXPECT_TRUE(report.isClean());
    EXPECT_EQ(column(QStringLiteral("SELECT is_deleted || ':' || to_export FROM control_board_entry")),
              QStringList{"1:0"});
}

// ---- whose notices

// Ada's run notes that her memory was deleted elsewhere, then fails. Bea,
// next on the machine, is not told; Ada is, at her next run. A notice that
// an earlier build kept without its account goes to the row's owner.
TEST_F(SyncReportTest, AnAccountIsToldOnlyItsOwnNotices)
{
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId));
    renameMemory(memoryId, QStringLiteral("Garage here"));
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"isDeleted", true}, {"updatedAt", isoAt(5)}});
    cloud.setFault("GET", "/control-board-entries", {.status = 500, .times = 1});
    EXPECT_THROW(runTask(sync->syncAll()), ApiError);

    signInBea();
    const SyncReport beas = runTask(sync->syncAll());
    EXPECT_TRUE(beas.deletedElsewhere.isEmpty());
    EXPECT_TRUE(beas.isClean());

    signInAdaAgain();
    EXPECT_EQ(runTask(sync->syncAll()).changeDropped,
              (QList<SyncReport::DeletionOverChange>{{"memory", "Garage here", {{"name", "Garage here"}}}}));

    // A file whose notices were kept before they knew their account.
    exec(QStringLiteral("ALTER TABLE sync_notice DROP COLUMN account"));
    exec(QStringLiteral("INSERT INTO sync_notice (kind, table_name, row_id, name) VALUES ('refused', 'memory', %1, "
                        "'Garage')")
             .arg(memoryId));
    onWorker(db(), [](SqliteConnection &c) {
        SyncLedger::ensure(c);
        return 0;
    });
    signInBea();
    EXPECT_TRUE(runTask(sync->syncAll()).refused.isEmpty());
    signInAdaAgain();
    const SyncReport adas = runTask(sync->syncAll());
    ASSERT_EQ(adas.refused.size(), 1);
    EXPECT_EQ(adas.refused[0].name, QStringLiteral("Garage"));
}

// ---- lists the cloud gets wrong

// One record dated ahead (a clock gone wrong somewhere) must not hide every
// later change of its kind: the watermark stays at or before the present,
// whatever the answers' date or this machine's clock says, and the pull looks
// back behind it, so a change made on another machine right after a run
// arrives at the next one. With no date and no write of this machine
// answered, nothing tells a record dated ahead from a true one: one dated
// further ahead than the pull looks back stays out of reach.
TEST_F(SyncReportTest, ARecordDatedInTheFutureLeavesLaterChangesArriving)
{
    signIn();
    const qint64 to2099 = QDateTime::currentDateTimeUtc().secsTo(QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC));
    constexpr qint64 hour = 3600;
    constexpr qint64 day = 24 * hour;
    struct Case {
        const char *name;
        bool dated;
        qint64 dateAheadBy;           // of the answers' date over the records' clock, in seconds
        qint64 recordAheadBy = 0;     // of the record dated ahead; 0: dated 2099
        qint64 clockAheadBy = 0;      // of this machine's clock
        bool wroteFirst = false;      // a write of this machine was answered between the runs
        bool watermarkIn2099 = false; // as an earlier version could leave it
    };
    int machines = 0;
    for (const Case &c :
         {Case{"the answers carry their date", true, 0}, Case{"the answers carry no date", false, 0},
          Case{"the answers' date runs an hour ahead", true, hour}, Case{"the answers are dated 2099", true, to2099},
          Case{"a watermark stored in 2099", false, 0, 0, 0, false, true},
          Case{"this machine's clock a day ahead of the date, a record two hours ahead", true, 0, 2 * hour, day},
          Case{"no date, this machine's clock a day ahead, a record two hours ahead, a write answered", false, 0,
               2 * hour, day, true},
          Case{"the date three hours ahead of the records, the clock a day ahead, a record an hour ahead", true,
               3 * hour, hour, day},
          Case{"the same, a write answered", true, 3 * hour, hour, day, true}}) {
        SCOPED_TRACE(c.name);
        cloud.state().memories.clear();
        cloud.state().dated = c.dated;
        cloud.state().dateAheadBy = c.dateAheadBy;
        const auto machineNow = [ahead = c.clockAheadBy] { return QDateTime::currentDateTimeUtc().addSecs(ahead); };
        test::OtherMachine here(tempPath(QStringLiteral("here%1.sqlite").arg(++machines)), machineNow);
        // Whatever clock the run read, the watermark is not past it.
        const auto watermarkWithinThePresent = [&] {
            QDateTime present = machineNow();
            if (c.dated)
                present = std::min(present, QDateTime::currentDateTimeUtc().addSecs(c.dateAheadBy));
            EXPECT_LE(here.sql(QStringLiteral("SELECT IFNULL(last_sync_local, 0) FROM sync_status WHERE entity = "
                                              "'remotes'")),
                      ServerTime::fromDateTime(present).micros);
        };
        const QString ahead = c.recordAheadBy ? isoAt(c.recordAheadBy) : QStringLiteral("2099-01-01T00:00:00.000Z");
        cloud.state().remotes = {changed(remote("r-future", "100", {}), {{"updatedAt", ahead}}),
                                 changed(remote("r-now", "101", {}), {{"updatedAt", isoAt(-60)}})};
        here.sync();
        ASSERT_EQ(here.sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);
        watermarkWithinThePresent();
        if (c.watermarkIn2099)
            here.exec(QStringLiteral("UPDATE sync_status SET last_sync_local = %1 WHERE entity = 'remotes'")
                          .arg(ServerTime::fromDateTime(QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC)).micros));
        if (c.wroteFirst) {
            Memory made;
            made.name = QStringLiteral("Made here");
            made.memoryType.id = here.sql(QStringLiteral("SELECT id FROM memory_type"));
            made.user.id = here.sql(QStringLiteral("SELECT id FROM user"));
            runTask(here.memories().create(made));
            here.sync();
            ASSERT_EQ(cloud.state().memories.size(), 1);
            watermarkWithinThePresent();
        }

        // Made on another machine right after the run.
        cloud.state().remotes.append(changed(remote("r-later", "102", {}), {{"updatedAt", isoAt(0)}}));
        cloud.state().remotes[1] = changed(cloud.state().remotes[1], {{"name", "Renamed"}, {"updatedAt", isoAt(0)}});
        here.sync();
        EXPECT_EQ(here.column(QStringLiteral("SELECT code || ':' || name FROM remote ORDER BY code")),
                  (QStringList{"100:R 100", "101:Renamed", "102:R 102"}));
        watermarkWithinThePresent();
    }
    cloud.state().dated = false;
    cloud.state().dateAheadBy = 0;
}

// The same document id twice with different names, or two board models of
// one external code: which is right cannot be known, so the record fails
// alone and the run says so; the rest of the list arrives.
TEST_F(SyncReportTest, ARecordTheListHoldsTwiceFailsAloneAndTheRestArrives)
{
    signIn(false);
    // r3 is listed twice as it is: stored once, failing nothing.
    cloud.state().remotes = {changed(remote("r1", "100", {}), {{"name", "Gate"}}), remote("r2", "200", {}),
                             remote("r3", "300", {}), changed(remote("r1", "100", {}), {{"name", "Garage"}}),
                             remote("r3", "300", {})};
    cloud.state().controlBoardModels.append(changed(test::model("12.3"), {{"documentId", "m-other"}}));
    cloud.state().controlBoardModels.append(test::model("45.6"));

    const SyncReport report = runTask(sync->syncAll());
    QStringList failed;
    for (const SyncReport::Item &item : report.failedAlone)
        failed << item.kind + u'/' + item.name;
    EXPECT_EQ(failed, (QStringList{"remote/r1", "control_board_model/12.3"}));
    EXPECT_EQ(column(QStringLiteral("SELECT server_document_id FROM remote ORDER BY server_document_id")),
              (QStringList{"r2", "r3"}));
    EXPECT_EQ(column(QStringLiteral("SELECT external_code FROM control_board_model")), QStringList{"45.6"});
    EXPECT_EQ(reportSummary(report),
              QStringList{QStringLiteral("2 records could not be synchronised; they will be tried again")});
}

// A list whose every page is full and whose total keeps growing never ends:
// the pull stores each page before it asks for the next, and stops with a
// failure that says so, after a few pages.
TEST_F(SyncReportTest, AListThatNeverEndsFailsInWordsHoldingOnlyAPage)
{
    signIn(false);
    static constexpr int perPage = 50;
    QList<qint64> storedBeforePage;
    cloud.addRoute("GET", "/remotes", [](const CloudRequest &request) {
        const int page = request.queryValue(QStringLiteral("offset")).toInt();
        QJsonArray data;
        for (int i = 0; i < perPage; ++i) {
            const int n = page * perPage + i;
            data.append(remote(QStringLiteral("r%1").arg(n), QString::number(1000 + n), {}));
        }
        return CloudResponse::json(QJsonObject{{"data", data},
                                               {"pagination", QJsonObject{{"total", (page + 2) * perPage},
                                                                          {"limit", perPage},
                                                                          {"offset", page},
                                                                          {"isLastPage", false}}}});
    });
    cloud.beforeAnswer = [&](const CloudRequest &request) {
        if (request.path == QLatin1String("/remotes"))
            storedBeforePage.append(sql(QStringLiteral("SELECT COUNT(*) FROM remote")));
    };

    try {
        runTask(sync->syncAll());
        ADD_FAILURE() << "the run ended";
    } catch (const EndlessCloudListFailure &failure) {
        EXPECT_EQ(failure.translationKey(), QStringLiteral("failures.endless_cloud_list"));
        EXPECT_TRUE(kelvora::tr(failure.translationKey())
                        .contains(QStringLiteral("without ever reaching the end of its list")));
    }
    cloud.beforeAnswer = nullptr;
    ASSERT_GE(storedBeforePage.size(), 2);
    EXPECT_LE(storedBeforePage.size(), 6) << "a few pages, not a million items";
    for (qsizetype page = 0; page < storedBeforePage.size(); ++page)
        EXPECT_EQ(storedBeforePage[page], page * perPage)
            << "page " << page << " is asked for once the ones before are stored";
}

// A list that never ends, announcing more than one account holds, fails on
// its first page, before a single item is read on its own; one announcing
// less fails once its pages pass that total, having read no more than it.
TEST_F(SyncReportTest, AListThatNeverEndsFailsWithinItsBoundOfReads)
{
    signIn(false);
    static constexpr int perPage = 50;
    struct Case {
        const char *name;
        const char *path;
        qint64 total;
        int pages;
        qint64 readsAtMost;
    };
    for (const Case &c : {Case{"memories announcing a million", "/memories", 1'000'000, 1, 0},
                          Case{"memories announcing just past the bound", "/memories", kPullReadCeiling + 1, 1, 0},
                          Case{"remotes announcing a million", "/remotes", 1'000'000, 1, 0},
                          Case{"memories announcing two pages", "/memories", 2 * perPage, 3, 2 * perPage}}) {
        SCOPED_TRACE(c.name);
        const bool memories = QLatin1String(c.path) == QLatin1String("/memories");
        cloud.clearRequests();
        cloud.addRoute("GET", QLatin1String(c.path), [c, memories](const CloudRequest &request) {
            const int page = request.queryValue(QStringLiteral("offset")).toInt();
            QJsonArray data;
            for (int i = 0; i < perPage; ++i) {
                const QString n = QString::number(page * perPage + i);
                data.append(memories ? test::memory(QStringLiteral("endless") + n, n, {}, isoAt(-60))
                                     : remote(QStringLiteral("endless") + n, n, {}));
            }
            // Past a few pages the list ends after all, so that a walk
            // without a bound fails this test rather than running for hours.
            return CloudResponse::json(QJsonObject{
                {"data", data},
                {"pagination",
                 QJsonObject{{"total", c.total}, {"limit", perPage}, {"offset", page}, {"isLastPage", page >= 5}}}});
        });
        EXPECT_THROW(runTask(sync->syncAll()), EndlessCloudListFailure);
        EXPECT_EQ(cloud.requestsTo("GET", QLatin1String(c.path)).size(), c.pages);
        qint64 reads = 0;
        for (const CloudRequest &request : cloud.requests())
            reads += request.path.startsWith(QLatin1String(c.path) + u'/') ? 1 : 0;
        EXPECT_LE(reads, c.readsAtMost);
        cloud.addRoute("GET", QLatin1String(c.path), [](const CloudRequest &) {
            return CloudResponse::json(QJsonObject{
                {"data", QJsonArray{}},
                {"pagination", QJsonObject{{"total", 0}, {"limit", perPage}, {"offset", 0}, {"isLastPage", true}}}});
        });
    }
}

// The ceiling counts the items listed, whatever limit the pages announce.
TEST(PageBoundTest, APageHoldingMoreItemsThanItsLimitStillMeetsTheItemCeiling)
{
    QStringList keys;
    keys.reserve(kPullItemCeiling / 2 + 1);
    for (qint64 i = 0; i <= kPullItemCeiling / 2; ++i)
        keys.append(QString::number(i));
    PageBound bound(QStringLiteral("remotes"));
    EXPECT_NO_THROW(bound.check(0, keys, {.total = kPullItemCeiling, .limit = 1, .offset = 0}, false));
    for (QString &key : keys)
        key.prepend(u'x');
    EXPECT_THROW(bound.check(1, keys, {.total = kPullItemCeiling, .limit = 1, .offset = 1}, false),
                 EndlessCloudListFailure);
}

} // namespace
} // namespace kelvora
