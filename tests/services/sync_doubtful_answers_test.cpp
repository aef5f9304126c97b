#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "models/entities/sync_report.h"
#include "services/other_machine.h"
#include "services/sync_fixture.h"
#include "services/upload_window.h"
#include "support/english_texts.h"
#include "support/http2_tls_server.h"
#include "support/self_signed_https_server.h"

namespace kelvora {
namespace {

using test::changed;
using test::CloudFault;
using test::isoAt;
using test::OtherMachine;
using test::runTask;

const char *const kMemoryPath = "/memories/{documentId}";
const char *const kEntryPath = "/control-board-entries/{documentId}";

QByteArray cloudError(int status, const QString &message)
{
    return QJsonDocument(QJsonObject{{"error", QJsonObject{{"status", status}, {"message", message}}}}).toJson();
}

// Answers the cloud gives that prove nothing about a record (a 404 from a
// proxy, a refusal, a fault), and deletions that met a change of another
// machine: what the user saved is dropped only on proof, and each is told.
class SyncDoubtfulAnswersTest : public test::SignedInSyncTest {
protected:
    // Memories "Gate 0" on, uploaded and renamed here since.
    void uploadAndRenameGates(int count)
    {
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids << saveMemory(QStringLiteral("Gate %1").arg(i), {QString::number(300 + i)});
        runTask(sync->syncAll());
        ASSERT_EQ(cloud.state().memories.size(), count);
        for (qint64 id : ids)
            renameMemory(id, QStringLiteral("Gate %1 here").arg(id));
    }

    // "name:is_deleted:to_export" of each row of the table, by name.
    QStringList rows(const char *table)
    {
        return column(QStringLiteral("SELECT name || ':' || is_deleted || ':' || to_export FROM %1 ORDER BY name")
                          .arg(QLatin1String(table)));
    }
    static QStringList names(const QList<QJsonObject> &records)
    {
        QStringList shown;
        for (const QJsonObject &record : records)
            shown << record["name"].toString();
        shown.sort();
        return shown;
    }
    // "kind/name/reason key" of each change told as not sent.
    static QStringList waiting(const SyncReport &report)
    {
        QStringList items;
        for (const SyncReport::Item &item : report.notSent)
            items << item.kind + u'/' + item.name + u'/' + item.reasonKey;
        return items;
    }
    qint64 rowOf(const char *table, const QString &name)
    {
        return sql(QStringLiteral("SELECT id FROM %1 WHERE name = '%2'").arg(QLatin1String(table), name));
    }
};

// ---- a 404 alone proves nothing

// A proxy, a gateway or a lagging replica answers 404 to every update and
// read of a record while the list still shows it, in the cloud's own JSON or
// an HTML page of its own. Nothing the list shows is deleted here: each edit
// stays, told as waiting, and goes up once the cloud answers again. A record
// the cloud really no longer holds, absent from the whole list, waits too,
// and is hidden here with its edit and told so by a run the spell later.
TEST_F(SyncDoubtfulAnswersTest, ASpellOf404sDeletesNothingTheListStillShows)
{
    struct Case {
        const char *name;
        QByteArray body;
    };
    const QList<Case> cases{
        {"the cloud's own JSON", cloudError(404, QStringLiteral("Not Found"))},
        {"a gateway's HTML page",
         "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1><hr>gateway</body></html>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockAhead = {};
        clearMemoriesAndEntries();
        saveMemory("Garage", {"300"});
        saveMemory("Shed", {"400"});
        saveEntry("Villa gate");
        saveEntry("Shed door");
        runTask(sync->syncAll());
        ASSERT_EQ(cloud.state().memories.size(), 2);
        ASSERT_EQ(cloud.state().controlBoardEntries.size(), 2);
        for (const QString &name : {QStringLiteral("Garage"), QStringLiteral("Shed")})
            renameMemory(rowOf("memory", name), name + QStringLiteral(" here"));
        for (const QString &name : {QStringLiteral("Villa gate"), QStringLiteral("Shed door")})
            renameEntry(rowOf("control_board_entry", name), name + QStringLiteral(" here"));
        // The shed and its door are gone from the cloud altogether.
        cloud.state().memories.removeIf([](const QJsonObject &r) { return r["name"] == QStringLiteral("Shed"); });
        cloud.state().controlBoardEntries.removeIf(
            [](const QJsonObject &r) { return r["name"] == QStringLiteral("Shed door"); });
        const CloudFault notFound{.status = 404, .body = c.body};
        for (const char *path : {kMemoryPath, kEntryPath}) {
            cloud.setFault("PUT", path, notFound);
            cloud.setFault("GET", path, notFound);
        }

        const SyncReport spell = runTask(sync->syncAll());
        EXPECT_TRUE(spell.deletedElsewhere.isEmpty());
        EXPECT_EQ(waiting(spell),
                  (QStringList{"memory/Garage here/features.sync.report.reason.404",
                               "memory/Shed here/features.sync.report.reason.absent",
                               "control_board_entry/Villa gate here/features.sync.report.reason.404",
                               "control_board_entry/Shed door here/features.sync.report.reason.absent"}));
        EXPECT_TRUE(spell.refused.isEmpty());
        EXPECT_EQ(spell.sent, 0);
        EXPECT_TRUE(reportSummary(spell).contains(QStringLiteral(
            "4 changes could not be sent; they will be tried again: the cloud did not find the record; the cloud "
            "does not list the record now; it is hidden here, your change kept, only if it is still missing 30 "
            "minutes or more later")));
        EXPECT_EQ(rows("memory"), (QStringList{"Garage here:0:1", "Shed here:0:1"}));
        EXPECT_EQ(rows("control_board_entry"), (QStringList{"Shed door here:0:1", "Villa gate here:0:1"}));

        // The cloud answers again: the edits go up; what it no longer holds
        // waits for a later run.
        cloud.clearFaults();
        const SyncReport after = runTask(sync->syncAll());
        EXPECT_TRUE(after.deletedElsewhere.isEmpty());
        EXPECT_EQ(waiting(after),
                  (QStringList{"memory/Shed here/features.sync.report.reason.absent",
                               "control_board_entry/Shed door here/features.sync.report.reason.absent"}));
        EXPECT_EQ(after.sent, 2);
        EXPECT_EQ(names(cloud.state().memories), QStringList{"Garage here"});
        EXPECT_EQ(names(cloud.state().controlBoardEntries), QStringList{"Villa gate here"});

        // A third run, the spell later, finds them missing again: hidden
        // here with their edits, told once.
        clockAhead = kAbsenceConfirmedAfter;
        const SyncReport later = runTask(sync->syncAll());
        EXPECT_TRUE(later.deletedElsewhere.isEmpty());
        EXPECT_EQ(later.goneFromCloud, (QList<SyncReport::DeletionOverChange>{
                                           {"memory", "Shed here", {{"name", "Shed here"}}},
                                           {"control_board_entry", "Shed door here", {{"name", "Shed door here"}}}}));
        EXPECT_TRUE(later.notSent.isEmpty());
        EXPECT_EQ(rows("memory"), (QStringList{"Garage here:0:0", "Shed here:1:0"}));
        EXPECT_EQ(rows("control_board_entry"), (QStringList{"Shed door here:1:0", "Villa gate here:0:0"}));
        EXPECT_TRUE(runTask(sync->syncAll()).isClean());
    }
}

// The cloud answers 404 to the update of a record it still holds. Whatever
// the read-back says (it finds the record, the cloud has a fault, the
// connection is lost), nothing is deleted or dropped: the edit waits, told as
// not sent, and goes up with the next run.
TEST_F(SyncDoubtfulAnswersTest, AnUpdateNotFoundKeepsItsEditWhateverItsReadBackSays)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
    struct Case {
        const char *name;
        std::optional<CloudFault> readBack;
        const char *reason; // the key of what the report says
    };
    const QList<Case> cases{
        {"the read-back finds the record", std::nullopt, "features.sync.report.reason.404_held"},
        {"the read-back meets a fault", CloudFault{.status = 503}, "features.sync.report.reason.404"},
        {"the read-back loses its connection", CloudFault{.cutOff = true}, "features.sync.report.reason.404"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString edited = QStringLiteral("Edited: ") + QLatin1String(c.name);
        renameMemory(memoryId, edited);
        renameEntry(entryId, edited);
        for (const char *path : {kMemoryPath, kEntryPath}) {
            cloud.setFault("PUT", path, {.status = 404, .times = 1});
            if (c.readBack)
                cloud.setFault("GET", path, *c.readBack);
        }

        const SyncReport report = runTask(sync->syncAll());
        ASSERT_EQ(report.notSent.size(), 2);
        for (const SyncReport::Item &item : report.notSent) {
            EXPECT_EQ(item.name, edited);
            EXPECT_EQ(item.reasonKey, QLatin1String(c.reason));
        }
        if (!c.readBack)
            EXPECT_EQ(reportSummary(report).value(0),
                      QStringLiteral("2 changes could not be sent; they will be tried again: the cloud answered "
                                     "“Forced failure” to the change, though it still holds the record"));
        EXPECT_TRUE(report.deletedElsewhere.isEmpty());
        EXPECT_TRUE(report.refused.isEmpty());
        EXPECT_EQ(rows("memory"), QStringList{edited + ":0:1"});
        EXPECT_EQ(rows("control_board_entry"), QStringList{edited + ":0:1"});

        cloud.clearFaults();
        const SyncReport next = runTask(sync->syncAll());
        EXPECT_TRUE(next.notSent.isEmpty());
        EXPECT_TRUE(next.deletedElsewhere.isEmpty());
        EXPECT_EQ(names(cloud.state().memories), QStringList{edited});
        EXPECT_EQ(names(cloud.state().controlBoardEntries), QStringList{edited});
        EXPECT_EQ(rows("memory"), QStringList{edited + ":0:0"});
        EXPECT_EQ(rows("control_board_entry"), QStringList{edited + ":0:0"});
    }
}

// ---- an absence is proven only over time

// A replica that does not know a record yet answers its update and its
// read-back 404 and lists the rest without it, for one run: a record the
// office changed seconds ago, or one below the watermark. Nothing is deleted
// here: the edit waits, and once the replica has caught up (however late the
// next run) it goes up, with the office's change kept.
TEST_F(SyncDoubtfulAnswersTest, ARecordALaggingReplicaOmitsForARunIsKeptAndSentOnceItCatchesUp)
{
    struct Case {
        const char *name;
        bool changedThere;
    };
    const QList<Case> cases{{"changed on the office's machine seconds ago", true}, {"below the watermark", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockAhead = {};
        clearMemoriesAndEntries();
        const qint64 memoryId = saveMemory("Garage", {"300"});
        const qint64 entryId = saveEntry("Villa gate");
        runTask(sync->syncAll());
        ASSERT_EQ(cloud.state().memories.size(), 1);
        renameMemory(memoryId, QStringLiteral("Garage here"));
        renameEntry(entryId, QStringLiteral("Villa here"));
        if (c.changedThere) {
            cloud.state().memories[0] =
                changed(cloud.state().memories[0], {{"address", "Via Altrove 9"}, {"updatedAt", isoAt(0)}});
            cloud.state().controlBoardEntries[0] =
                changed(cloud.state().controlBoardEntries[0], {{"address", "CC:DD"}, {"updatedAt", isoAt(0)}});
        }
        // The replica that answers this run does not know them.
        const QList<QJsonObject> memories = std::exchange(cloud.state().memories, {});
        const QList<QJsonObject> entries = std::exchange(cloud.state().controlBoardEntries, {});

        const SyncReport lagging = runTask(sync->syncAll());
        EXPECT_TRUE(lagging.deletedElsewhere.isEmpty());
        EXPECT_EQ(waiting(lagging), (QStringList{"memory/Garage here/features.sync.report.reason.absent",
                                                 "control_board_entry/Villa here/features.sync.report.reason.absent"}));
        EXPECT_EQ(rows("memory"), QStringList{"Garage here:0:1"});
        EXPECT_EQ(rows("control_board_entry"), QStringList{"Villa here:0:1"});

        cloud.state().memories = memories;
        cloud.state().controlBoardEntries = entries;
        clockAhead = kAbsenceConfirmedAfter;
        const SyncReport caughtUp = runTask(sync->syncAll());
        EXPECT_TRUE(caughtUp.isClean());
        EXPECT_EQ(caughtUp.sent, 2);
        EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage here"));
        EXPECT_EQ(cloud.state().memories[0]["address"].toString(), c.changedThere ? "Via Altrove 9" : "");
        EXPECT_EQ(cloud.state().controlBoardEntries[0]["name"].toString(), QStringLiteral("Villa here"));
        EXPECT_EQ(cloud.state().controlBoardEntries[0]["address"].toString(), c.changedThere ? "CC:DD" : "AA:BB");
        EXPECT_EQ(rows("memory"), QStringList{"Garage here:0:0"});
        EXPECT_EQ(rows("control_board_entry"), QStringList{"Villa here:0:0"});
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_absent")), 0);
        EXPECT_TRUE(runTask(sync->syncAll()).isClean());
    }
}

// While the list that checks a record answered 404 is walked, the cloud
// purges a record of an earlier page and creates another, the total
// unchanged: the record slides onto a page already walked. One walk proves
// nothing: nothing is deleted, and a run a spell later lists it again.
TEST_F(SyncDoubtfulAnswersTest, AWalkWhosePagesShiftDeletesNothing)
{
    saveMemory("Alpha", {"100"});
    saveMemory("Beta", {"200"});
    const qint64 target = saveMemory("Target", {"300"});
    runTask(sync->syncAll());
    // The pull then lists memories since its watermark: the only walk of
    // the whole list is the upload's.
    runTask(sync->syncAll());
    // The creates go up several at a time and the cloud keeps the order they
    // landed in: the shift below needs Target on the second page.
    QList<QJsonObject> &held = cloud.state().memories;
    std::sort(held.begin(), held.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("name").toString() < b.value("name").toString();
    });
    ASSERT_EQ(names(held), (QStringList{"Alpha", "Beta", "Target"}));
    renameMemory(target, QStringLiteral("Target here"));
    cloud.state().pageSizeCap = 2;
    for (const char *method : {"PUT", "GET"})
        cloud.setFault(method, kMemoryPath, {.status = 404});
    bool shifted = false;
    cloud.beforeAnswer = [this, &shifted](const test::CloudRequest &request) {
        if (shifted || request.method != "GET" || request.path != u"/memories" ||
            request.query.hasQueryItem(QStringLiteral("ts")) || request.queryValue(QStringLiteral("offset")) != u"1")
            return;
        shifted = true;
        QList<QJsonObject> &memories = cloud.state().memories;
        const QJsonObject created =
            changed(memories.first(),
                    {{"documentId", "m-new"}, {"name", "Delta"}, {"remotes", QJsonArray()}, {"updatedAt", isoAt(0)}});
        memories.removeFirst();
        memories.append(created);
    };
    const auto targetRow = [target] {
        return column(QStringLiteral("SELECT name || ':' || is_deleted || ':' || to_export FROM memory WHERE id = %1")
                          .arg(target));
    };

    const SyncReport shifting = runTask(sync->syncAll());
    ASSERT_TRUE(shifted);
    EXPECT_TRUE(shifting.deletedElsewhere.isEmpty());
    EXPECT_EQ(targetRow(), QStringList{"Target here:0:1"});

    clockAhead = kAbsenceConfirmedAfter;
    const SyncReport later = runTask(sync->syncAll());
    EXPECT_TRUE(later.deletedElsewhere.isEmpty());
    EXPECT_EQ(waiting(later), QStringList{"memory/Target here/features.sync.report.reason.404"});
    EXPECT_EQ(targetRow(), QStringList{"Target here:0:1"});

    cloud.clearFaults();
    cloud.beforeAnswer = {};
    runTask(sync->syncAll());
    EXPECT_EQ(targetRow(), QStringList{"Target here:0:0"});
    EXPECT_TRUE(names(cloud.state().memories).contains(QStringLiteral("Target here")));
}

// A run a spell after a record's first absence confirms it only when every
// answer it gets says so: a read-back that fails another way, a list that
// fails, moves, or names the record past its first page, or names it in an
// item that cannot be read, proves nothing.
TEST_F(SyncDoubtfulAnswersTest, AConfirmingRunDeletesNothingWhereAnyOfItsAnswersProvesNothing)
{
    using test::CloudDouble;
    struct Case {
        const char *name;
        bool listedAgain; // the record is back, with its update and read-back still answered 404
        std::function<void(CloudDouble &)> stage;
    };
    const auto onFirstReadBack = [](CloudDouble &cloud, std::function<void()> then) {
        cloud.beforeAnswer = [&cloud, then](const test::CloudRequest &request) {
            if (request.method == "GET" && request.path.startsWith(QStringLiteral("/memories/"))) {
                // Cleared last: this handler goes with it.
                then();
                std::exchange(cloud.beforeAnswer, {});
            }
        };
    };
    const QList<Case> cases{
        {"the read-back meets a fault", false,
         [](CloudDouble &cloud) { cloud.setFault("GET", kMemoryPath, {.status = 503}); }},
        {"the read-back loses its connection", false,
         [](CloudDouble &cloud) { cloud.setFault("GET", kMemoryPath, {.body = "", .cutOff = true}); }},
        {"a page of the list fails", false,
         [onFirstReadBack](CloudDouble &cloud) {
             onFirstReadBack(cloud, [&cloud] { cloud.setFault("GET", QStringLiteral("/memories"), {.status = 503}); });
         }},
        {"the list grows while it is walked", false,
         [](CloudDouble &cloud) {
             QList<QJsonObject> &memories = cloud.state().memories;
             const auto another = [&memories](const char *documentId, const char *name) {
                 return changed(memories.first(),
                                {{"documentId", documentId}, {"name", name}, {"remotes", QJsonArray()}});
             };
             memories.append(another("m-beta", "Beta"));
             cloud.state().pageSizeCap = 1;
             cloud.beforeAnswer = [&cloud, another](const test::CloudRequest &request) {
                 if (request.method == "GET" && request.path == u"/memories" &&
                     !request.query.hasQueryItem(QStringLiteral("ts")) &&
                     request.queryValue(QStringLiteral("offset")) == u"1") {
                     cloud.state().memories.prepend(another("m-new", "New"));
                     std::exchange(cloud.beforeAnswer, {});
                 }
             };
         }},
        {"the list names it on its second page", true, [](CloudDouble &cloud) { cloud.state().pageSizeCap = 1; }},
        {"the list names it in an item that cannot be read", true,
         [](CloudDouble &cloud) {
             QJsonObject &garage = cloud.state().memories.last();
             garage = changed(garage, {{"isBlocked", "yes"}});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockAhead = {};
        clearMemoriesAndEntries();
        cloud.state().pageSizeCap = 0;
        saveMemory("Alpha", {"100"});
        const qint64 garage = saveMemory("Garage", {"300"});
        runTask(sync->syncAll());
        ASSERT_EQ(names(cloud.state().memories), (QStringList{"Alpha", "Garage"}));
        renameMemory(garage, QStringLiteral("Garage here"));
        // The cloud keeps its records in the order their creations landed.
        QList<QJsonObject> &memories = cloud.state().memories;
        const auto garageAt = std::find_if(memories.begin(), memories.end(), [](const QJsonObject &memory) {
            return memory["name"].toString() == u"Garage";
        });
        ASSERT_NE(garageAt, memories.end());
        const QJsonObject record = *garageAt;
        memories.erase(garageAt);
        const SyncReport first = runTask(sync->syncAll());
        ASSERT_EQ(waiting(first), QStringList{"memory/Garage here/features.sync.report.reason.absent"});

        clockAhead = kAbsenceConfirmedAfter;
        if (c.listedAgain) {
            cloud.state().memories.append(record);
            for (const char *method : {"PUT", "GET"})
                cloud.setFault(method, kMemoryPath, {.status = 404});
        }
        c.stage(cloud);
        const SyncReport confirming = runTask(sync->syncAll());
        EXPECT_TRUE(confirming.deletedElsewhere.isEmpty());
        EXPECT_EQ(
            column(QStringLiteral("SELECT name || ':' || is_deleted || ':' || to_export FROM memory WHERE id = %1")
                       .arg(garage)),
            QStringList{"Garage here:0:1"});
        cloud.clearFaults();
        cloud.beforeAnswer = {};
    }
}

// Every update answered 404 is read back, as many at a time as the upload
// sends, before any walk of the list.
TEST_F(SyncDoubtfulAnswersTest, UpdatesNotFoundAreReadBackThroughTheUploadsWindowBeforeAnyWalk)
{
    const int count = kPullFetchWindow + 2;
    ASSERT_NO_FATAL_FAILURE(uploadAndRenameGates(count));
    // Only the upload's read-backs count: the pull before it reads records too.
    bool uploading = false;
    int arrived = 0;
    int answered = 0;
    int peak = 0;
    const auto isReadBack = [](const test::CloudRequest &request) {
        return request.method == "GET" && request.path.startsWith(QStringLiteral("/memories/"));
    };
    cloud.beforeAnswer = [&](const test::CloudRequest &request) {
        uploading = uploading || request.method == "PUT";
        if (uploading && isReadBack(request))
            ++arrived;
    };
    cloud.setFault("PUT", kMemoryPath, {.status = 404});
    // The first read-backs wait until a window's worth is under way.
    cloud.setFault("GET", kMemoryPath, {.status = 404, .heldWhile = [&] {
                                            if (!uploading)
                                                return false;
                                            peak = std::max(peak, arrived - answered);
                                            const bool held = arrived < kPullFetchWindow;
                                            if (!held)
                                                ++answered;
                                            return held;
                                        }});
    cloud.clearRequests();

    const SyncReport report = runTask(sync->syncAll());
    EXPECT_EQ(peak, kPullFetchWindow);
    EXPECT_EQ(answered, count);
    EXPECT_EQ(report.notSent.size(), count);
    EXPECT_TRUE(report.deletedElsewhere.isEmpty());
    qsizetype firstPut = -1;
    qsizetype lastReadBack = -1;
    qsizetype firstWalk = -1;
    const QList<test::CloudRequest> &requests = cloud.requests();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (firstPut < 0 && requests[i].method == "PUT")
            firstPut = i;
        if (firstPut < 0 || requests[i].method != "GET")
            continue;
        if (isReadBack(requests[i]))
            lastReadBack = i;
        else if (requests[i].path == u"/memories" && firstWalk < 0)
            firstWalk = i;
    }
    EXPECT_GE(firstWalk, 0);
    EXPECT_LT(lastReadBack, firstWalk);
    cloud.beforeAnswer = {};
}

// The same window over HTTP/2, where one connection carries every call and
// nothing but the upload's window bounds the read-backs under way.
TEST_F(SyncDoubtfulAnswersTest, UpdatesNotFoundAreReadBackThroughTheUploadsWindowOverHttp2Too)
{
    using namespace std::chrono_literals;
    test::Http2TlsServer h2;
    if (!h2.start())
        GTEST_SKIP() << "no TLS back end on this machine";
    const test::TrustedSelfSignedCertificate trust;
    const int count = kPullFetchWindow + 2;
    ASSERT_NO_FATAL_FAILURE(uploadAndRenameGates(count));
    const QByteArray notFound = R"({"error": {"status": 404, "message": "Memory not found"}})";
    int arrived = 0;
    int answered = 0;
    int peak = 0;
    h2.setHandler([&](const test::Http2Request &request) {
        test::Http2Answer answer;
        if (request.method == "PUT") {
            answer.status = 404;
            answer.body = notFound;
        } else if (request.path.startsWith("/memories/")) {
            ++arrived;
            answer.status = 404;
            answer.body = notFound;
            // The first read-backs wait until a window's worth is under way.
            answer.heldWhile = [&] {
                peak = std::max(peak, arrived - answered);
                const bool held = arrived < kPullFetchWindow;
                if (!held)
                    ++answered;
                return held;
            };
        } else {
            answer.body = R"({"data": [], "pagination": {"total": 0, "limit": 2000, "offset": 0, "isLastPage": true}})";
        }
        return answer;
    });
    MemoryService overHttp2(serviceLocator().getShared<AppDatabase>(),
                            std::make_shared<ApiClient>(ApiClientOptions{h2.baseUrl(), 3s, 0ms, 3s, true}));

    const UploadOutcome outcome = runTask(overHttp2.upload(userId, QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(peak, kPullFetchWindow);
    EXPECT_EQ(answered, count);
    EXPECT_EQ(outcome.notSent.size(), count);
    EXPECT_EQ(h2.connectionCount(), 1);
}

// ---- a refusal keeps what the user saved

// The cloud refuses for good a memory that gained a remote here (learnt and
// already written to the receiver) and a board entry's new name. What the
// user saved stays here, the report says so with the cloud's words, the
// cloud's changes of other fields still arrive, and the change goes up again
// at every run until the cloud takes it; told once, and again when the user
// edits it again.
TEST_F(SyncDoubtfulAnswersTest, AChangeTheCloudRefusesStaysAsSavedHereAndIsToldWithTheCloudsWords)
{
    struct Case {
        int status;
        QString summary;
    };
    const QList<Case> cases{
        {409, "2 changes were kept on this machine, not on the cloud: the change clashes with the record on the cloud "
              "(The record is locked)"},
        {422, "2 changes were kept on this machine, not on the cloud: the cloud could not accept the values of the "
              "change (The record is locked)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        clearMemoriesAndEntries();
        const qint64 memoryId = saveMemory("Garage", {"300"});
        const qint64 entryId = saveEntry("Villa gate");
        runTask(sync->syncAll());
        ASSERT_EQ(cloud.state().memories.size(), 1);

        Memory learnt = runTask(memories().findOne(memoryId));
        Remote remote;
        remote.name = QStringLiteral("R 400");
        remote.code = QStringLiteral("400");
        remote.counter = QStringLiteral("1");
        RemoteButton pressed;
        pressed.order = 1;
        pressed.channel = 3;
        remote.remoteButtons = QList<RemoteButton>{pressed};
        learnt.remotes->append(remote);
        runTask(memories().update(learnt));
        renameEntry(entryId, QStringLiteral("Villa here"));
        // Meanwhile the office readdresses both, and learns a remote of its own.
        const QJsonObject theirs = test::remote("r500", "500", QJsonArray{test::button("b500", 1, 4)});
        cloud.state().remotes.append(theirs);
        QJsonArray cloudRemotes = cloud.state().memories[0]["remotes"].toArray();
        cloudRemotes.append(theirs);
        cloud.state().memories[0] =
            changed(cloud.state().memories[0],
                    {{"address", "Via Altrove 9"}, {"remotes", cloudRemotes}, {"updatedAt", isoAt(5)}});
        cloud.state().controlBoardEntries[0] =
            changed(cloud.state().controlBoardEntries[0], {{"address", "CC:DD"}, {"updatedAt", isoAt(5)}});
        const CloudFault refusal{.status = c.status,
                                 .body = cloudError(c.status, QStringLiteral("The record is locked"))};
        cloud.setFault("PUT", kMemoryPath, refusal);
        cloud.setFault("PUT", kEntryPath, refusal);

        const QString key = QStringLiteral("features.sync.report.reason.%1").arg(c.status);
        const QString detail = QStringLiteral("%1: The record is locked").arg(c.status);
        const auto keptHere = [&](const QString &entryName) {
            EXPECT_EQ(column(QStringLiteral("SELECT r.code FROM remote r JOIN memory_remote_relation l ON l.remote = "
                                            "r.id ORDER BY r.code")),
                      (QStringList{"300", "400", "500"}));
            EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address || '|' || to_export FROM memory")),
                      QStringList{"Garage|Via Altrove 9|1"});
            EXPECT_EQ(
                column(QStringLiteral("SELECT name || '|' || address || '|' || to_export FROM control_board_entry")),
                QStringList{entryName + "|CC:DD|1"});
        };
        const SyncReport report = runTask(sync->syncAll());
        // The rename names the cloud's name, to be put back; the memory's new remote is no field.
        EXPECT_EQ(report.refused, (QList<SyncReport::Item>{
                                      {"memory", "Garage", key, detail},
                                      {"control_board_entry", "Villa here", key, detail, {{"name", "Villa gate"}}}}));
        EXPECT_EQ(reportSummary(report).value(0), c.summary);
        EXPECT_EQ(report.sent, 0);
        keptHere(QStringLiteral("Villa here"));

        // Sent again at the next run, refused again: told once.
        cloud.clearRequests();
        const SyncReport again = runTask(sync->syncAll());
        EXPECT_TRUE(again.refused.isEmpty());
        EXPECT_EQ(cloud.requestsTo("PUT", "/memories/" + cloud.state().memories[0]["documentId"].toString()).size(), 1);
        keptHere(QStringLiteral("Villa here"));
        // Edited again, and refused again: told again.
        renameEntry(entryId, QStringLiteral("Villa here again"));
        EXPECT_EQ(runTask(sync->syncAll()).refused,
                  (QList<SyncReport::Item>{
                      {"control_board_entry", "Villa here again", key, detail, {{"name", "Villa gate"}}}}));
        keptHere(QStringLiteral("Villa here again"));

        // Once the cloud takes it, it is on the cloud and nothing waits.
        cloud.clearFaults();
        EXPECT_TRUE(runTask(sync->syncAll()).refused.isEmpty());
        QStringList codes;
        for (const QJsonValue &r : cloud.state().memories[0]["remotes"].toArray())
            codes << r.toObject()["code"].toString();
        codes.sort();
        EXPECT_EQ(codes, (QStringList{"300", "400", "500"}));
        EXPECT_EQ(cloud.state().memories[0]["address"].toString(), QStringLiteral("Via Altrove 9"));
        EXPECT_EQ(cloud.state().controlBoardEntries[0]["name"].toString(), QStringLiteral("Villa here again"));
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM control_board_entry WHERE to_export = 1")), 0);
    }
}

// A rename the cloud refuses holds back the later edits of the record, which
// go up with it: the refusal line names what the cloud has, so the user can
// put it back. It is told again when its status changes or an edit here
// changes what was refused, not when only the cloud's words change (a request
// id in each answer).
TEST_F(SyncDoubtfulAnswersTest, ARefusalNamesWhatTheCloudHasAndIsToldAgainOnlyWhenItChanges)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
    renameEntry(entryId, QStringLiteral("Villa here"));
    struct Step {
        const char *name;
        std::function<void()> edit;
        int status;
        const char *words;
        QStringList told; // the summary's lines; none: not told
    };
    const QString renamed = QStringLiteral("Villa here: the cloud still has the name “Villa gate”");
    const QList<Step> steps{
        {"the rename is refused", [] {}, 422, "Name taken (request 7f3a)",
         QStringList{"1 change was kept on this machine, not on the cloud: the cloud could not accept the values of "
                     "the change (Name taken (request 7f3a))",
                     renamed}},
        {"refused again in other words", [] {}, 422, "Name taken (request 91c2)", {}},
        {"the address edited here",
         [&] { readdress(memoryId, QStringLiteral("Via Roma 1"), entryId, QStringLiteral("CC:DD")); }, 422,
         "Name taken (request 0b17)",
         QStringList{"1 change was kept on this machine, not on the cloud: the cloud could not accept the values of "
                     "the change (Name taken (request 0b17))",
                     "Villa here: the cloud still has the name “Villa gate”, the address “AA:BB”"}},
        {"refused with a new status", [] {}, 403, "Forbidden (request 5d4e)",
         QStringList{"1 change was kept on this machine, not on the cloud: this account may not make the change",
                     "Villa here: the cloud still has the name “Villa gate”, the address “AA:BB”"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        cloud.setFault("PUT", kEntryPath,
                       {.status = step.status, .body = cloudError(step.status, QLatin1String(step.words))});
        const SyncReport report = runTask(sync->syncAll());
        // The memory's new address goes up; the entry waits, as saved.
        EXPECT_EQ(reportSummary(report), step.told);
        EXPECT_EQ(report.refused.size(), step.told.isEmpty() ? 0 : 1);
        EXPECT_EQ(sql(QStringLiteral("SELECT to_export FROM control_board_entry")), 1);
    }
    EXPECT_EQ(cloud.state().controlBoardEntries[0]["name"].toString(), QStringLiteral("Villa gate"));
    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address FROM control_board_entry")),
              QStringList{"Villa here|CC:DD"});
}

// A deletion the cloud refuses would hide for good a record that lives on
// there and on the other machines, with nothing here to undo it: it is given
// up. The row shows again with the cloud's values (the office's new address,
// pulled or only read back), it is no longer sent, and the refusal is told
// once, with nothing said of a deletion that did not happen.
TEST_F(SyncDoubtfulAnswersTest, ADeletionTheCloudRefusesIsGivenUpAndTheRowShowsAgain)
{
    ControlBoardEntryService &entries = serviceLocator().get<ControlBoardEntryService>();
    struct Case {
        int status;
        bool pulledFirst; // the office's change is newer than the watermark
    };
    const QList<Case> cases{{400, false}, {403, true}, {403, false}, {409, false}, {422, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << (c.pulledFirst ? " pulled first" : ""));
        clearMemoriesAndEntries();
        const qint64 entryId = saveEntry("Villa gate");
        runTask(sync->syncAll());
        ASSERT_EQ(cloud.state().controlBoardEntries.size(), 1);
        QJsonObject &record = cloud.state().controlBoardEntries[0];
        record = changed(record, {{"address", "CC:DD"}});
        if (c.pulledFirst)
            record.insert("updatedAt", isoAt(5));
        const QString documentId = record["documentId"].toString();
        runTask(entries.remove(entryId));
        cloud.setFault("PUT", kEntryPath,
                       {.status = c.status, .body = cloudError(c.status, QStringLiteral("Not yours to delete"))});

        const SyncReport report = runTask(sync->syncAll());
        EXPECT_EQ(report.deletionRefused,
                  (QList<SyncReport::Item>{{"control_board_entry", "Villa gate",
                                            QStringLiteral("features.sync.report.reason.%1").arg(c.status),
                                            QStringLiteral("%1: Not yours to delete").arg(c.status)}}));
        EXPECT_TRUE(report.refused.isEmpty());
        EXPECT_TRUE(report.deletedOverChange.isEmpty());
        EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address || '|' || is_deleted || '|' || to_export FROM "
                                        "control_board_entry")),
                  QStringList{"Villa gate|CC:DD|0|0"});

        cloud.clearRequests();
        EXPECT_TRUE(runTask(sync->syncAll()).isClean());
        EXPECT_TRUE(cloud.requestsTo("PUT", "/control-board-entries/" + documentId).isEmpty());
        cloud.clearFaults();
    }
}

// ---- a deletion that meets a change of another machine

// One machine deletes a board entry that the other renamed since the first
// last saw it. The deletion wins, and both are told: the one that deleted,
// what the other had changed, when it had reached the cloud; the other, that
// its change went with the deletion, named alike whichever synced first.
// Either machine may be the one that deletes.
TEST_F(SyncDoubtfulAnswersTest, ADeletionOverAChangeOfTheOtherMachineIsToldOnBoth)
{
    OtherMachine laptop(tempPath(QStringLiteral("laptop.sqlite")));
    ControlBoardEntryService &entries = serviceLocator().get<ControlBoardEntryService>();
    struct Machine {
        const char *name;
        std::function<SyncReport()> sync;
        std::function<qint64(const QString &)> sql;
        ControlBoardEntryService *entries;
    };
    const Machine here{"this machine", [this] { return runTask(sync->syncAll()); },
                       [](const QString &query) { return sql(query); }, &entries};
    const Machine other{"the laptop", [&laptop] { return laptop.sync(); },
                        [&laptop](const QString &query) { return laptop.sql(query); }, &laptop.entries()};

    struct Case {
        const Machine &deletes;
        const Machine &changes;
        bool changerFirst; // the change reached the cloud before the deletion
        bool deletionFailsOnce = false;
    };
    const QList<Case> cases{{here, other, true},
                            {other, here, true},
                            {here, other, false},
                            {other, here, false},
                            {here, other, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.deletes.name) + " deletes, " +
                     (c.changerFirst ? "the other syncs first" : "and syncs first") +
                     (c.deletionFailsOnce ? ", its upload fails once" : ""));
        const QString name = QStringLiteral("Gate of ") + QLatin1String(c.changes.name) +
                             (c.changerFirst ? QString() : QStringLiteral(" late")) +
                             (c.deletionFailsOnce ? QStringLiteral(" retried") : QString());
        const QString renamed = name + QStringLiteral(" renamed");
        saveEntry(name);
        runTask(sync->syncAll());
        laptop.sync();
        const QString documentId = cloud.state().controlBoardEntries.last()["documentId"].toString();
        const auto rowOn = [&documentId](const Machine &machine) {
            return machine.sql(
                QStringLiteral("SELECT id FROM control_board_entry WHERE server_document_id = '%1'").arg(documentId));
        };

        ControlBoardEntry entry = runTask(c.changes.entries->findOne(rowOn(c.changes)));
        entry.name = renamed;
        runTask(c.changes.entries->update(entry));
        if (c.changerFirst)
            EXPECT_TRUE(c.changes.sync().isClean());
        runTask(c.deletes.entries->remove(rowOn(c.deletes)));

        if (c.deletionFailsOnce)
            cloud.setFault("PUT", kEntryPath, {.status = 503, .times = 1});
        const SyncReport deleting = c.deletes.sync();
        if (c.changerFirst) {
            EXPECT_EQ(deleting.deletedOverChange,
                      (QList<SyncReport::DeletionOverChange>{{"control_board_entry", name, {{"name", renamed}}}}));
            EXPECT_EQ(reportSummary(deleting).last(),
                      QStringLiteral("%1: deleted here; it had been changed on another device: the name “%2”")
                          .arg(name, renamed));
        } else {
            EXPECT_TRUE(deleting.isClean()) << "the change had not reached the cloud";
        }
        if (c.deletionFailsOnce) {
            EXPECT_EQ(deleting.notSent.size(), 1);
            EXPECT_TRUE(c.deletes.sync().isClean()) << "told once, though sent by the next run";
        }
        EXPECT_TRUE(cloud.state().controlBoardEntries.last()["isDeleted"].toBool());

        // Worded alike whichever synced first.
        const SyncReport changing = c.changes.sync();
        EXPECT_EQ(changing.changeDropped,
                  (QList<SyncReport::DeletionOverChange>{{"control_board_entry", renamed, {{"name", renamed}}}}));
        EXPECT_EQ(
            reportSummary(changing),
            QStringList{QStringLiteral("%1: deleted elsewhere; your change was dropped: the name “%1”").arg(renamed)});
        EXPECT_EQ(c.changes.sql(
                      QStringLiteral("SELECT is_deleted FROM control_board_entry WHERE id = %1").arg(rowOn(c.changes))),
                  1);

        // Told once, on each.
        EXPECT_TRUE(c.deletes.sync().isClean());
        EXPECT_TRUE(c.changes.sync().isClean());
    }
}

// ---- what this machine sent

// The process dies after the cloud took a run's updates and before their
// answers were stored here, once and then again. The next edit of each record
// is no conflict: the values the cloud holds were sent from here, and a value
// this machine sent is never another device's.
TEST_F(SyncDoubtfulAnswersTest, ValuesSentBeforeAKillAreNoOtherDevicesAtTheNextEdit)
{
    qint64 memoryId = 0;
    qint64 entryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId, &entryId));
    const auto edit = [&](const QString &name, int channel) {
        Memory memory = runTask(memories().findOne(memoryId));
        memory.name = QStringLiteral("Garage ") + name;
        RemoteButton pressed;
        pressed.order = 1;
        pressed.channel = channel;
        (*memory.remotes)[0].remoteButtons = QList<RemoteButton>{pressed};
        runTask(memories().update(memory));
        renameEntry(entryId, QStringLiteral("Villa ") + name);
    };
    struct Case {
        const char *name;
        std::function<void()> kill;
    };
    const QList<Case> cases{
        {"the answers are lost",
         [&] {
             cloud.setFault("PUT", kMemoryPath, {.cutOff = true});
             cloud.setFault("PUT", kEntryPath, {.cutOff = true});
         }},
        {"the answers never reach the file",
         [&] {
             for (const char *table : {"memory", "control_board_entry"})
                 exec(QStringLiteral("CREATE TEMP TRIGGER killed_%1 BEFORE UPDATE OF server_id ON %1 BEGIN SELECT "
                                     "RAISE(ABORT, 'killed'); END")
                          .arg(QLatin1String(table)));
         }},
    };
    int channel = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        edit(QStringLiteral("sent ") + QLatin1String(c.name), channel++);
        c.kill();
        try {
            runTask(sync->syncAll());
        } catch (const std::exception &) {
        }
        cloud.clearFaults();
        exec(QStringLiteral("DROP TRIGGER IF EXISTS killed_memory; DROP TRIGGER IF EXISTS killed_control_board_entry"));
        ASSERT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage sent ") + QLatin1String(c.name))
            << "the cloud took the update";

        edit(QStringLiteral("after ") + QLatin1String(c.name), channel++);
        const SyncReport next = runTask(sync->syncAll());
        EXPECT_TRUE(next.conflicts.isEmpty()) << next.conflicts.value(0).theirs.toStdString();
        EXPECT_TRUE(next.remoteClashes.isEmpty());
        EXPECT_TRUE(next.isClean());
        EXPECT_EQ(cloud.state().memories[0]["name"].toString(),
                  QStringLiteral("Garage after ") + QLatin1String(c.name));
        EXPECT_EQ(cloud.state().controlBoardEntries[0]["name"].toString(),
                  QStringLiteral("Villa after ") + QLatin1String(c.name));
        EXPECT_TRUE(runTask(sync->syncAll()).isClean());
    }
}

// ---- what holds already

// A conflict told by a run whose upload then fails for now is not told
// again when the next run sends the change.
TEST_F(SyncDoubtfulAnswersTest, AConflictToldByARunWhoseUploadFailsIsNotToldAgain)
{
    qint64 memoryId = 0;
    ASSERT_NO_FATAL_FAILURE(uploadSaved(memoryId));
    renameMemory(memoryId, QStringLiteral("Garage here"));
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", "Garage there"}, {"updatedAt", isoAt(5)}});
    cloud.setFault("PUT", kMemoryPath, {.status = 503, .times = 1});

    const SyncReport first = runTask(sync->syncAll());
    EXPECT_EQ(first.conflicts.size(), 1);
    EXPECT_EQ(first.notSent.size(), 1);
    const SyncReport second = runTask(sync->syncAll());
    EXPECT_TRUE(second.conflicts.isEmpty());
    EXPECT_EQ(second.sent, 1);
    EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage here"));
}

// One more edited memory than a batch holds: one run sends every one.
TEST_F(SyncDoubtfulAnswersTest, OneMoreEditedMemoryThanABatchAllGoUpInOneRun)
{
    const int count = kUploadBatchSize + 1;
    QList<qint64> ids;
    for (int i = 0; i < count; ++i)
        ids.append(saveMemory(QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), {}));
    runTask(sync->syncAll());
    ASSERT_EQ(cloud.state().memories.size(), count);
    QStringList edited;
    for (int i = 0; i < count; ++i) {
        edited << QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        renameMemory(ids[i], edited.last());
    }
    cloud.clearRequests();

    EXPECT_EQ(runTask(sync->syncAll()).sent, count);
    int puts = 0;
    for (const test::CloudRequest &request : cloud.requests())
        puts += request.method == "PUT";
    EXPECT_EQ(puts, count);
    EXPECT_EQ(names(cloud.state().memories), edited);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);
}

// The answers of a batch are stored row by row: one whose storing fails
// half-way (its memory took its ids, its remote cannot) keeps none of them,
// while the rest of the batch keeps theirs; the next run binds it to the
// record the cloud made.
TEST_F(SyncDoubtfulAnswersTest, AnAnswerWhoseStoringFailsHalfWayLeavesOnlyThatRowWithoutIds)
{
    for (const QString &code : {QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300")})
        saveMemory(QStringLiteral("Memory ") + code, {code});
    exec(QStringLiteral("CREATE TEMP TRIGGER no_remote_ids BEFORE UPDATE ON remote WHEN NEW.code = '200' AND "
                        "NEW.server_document_id IS NOT NULL BEGIN SELECT RAISE(ABORT, 'cut off'); END"));

    runTask(sync->syncAll());
    EXPECT_EQ(
        column(QStringLiteral("SELECT name || ':' || (server_document_id IS NOT NULL) FROM memory ORDER BY name")),
        (QStringList{"Memory 100:1", "Memory 200:0", "Memory 300:1"}));
    EXPECT_EQ(
        column(QStringLiteral("SELECT code || ':' || (server_document_id IS NOT NULL) FROM remote ORDER BY code")),
        (QStringList{"100:1", "200:0", "300:1"}));

    exec(QStringLiteral("DROP TRIGGER no_remote_ids"));
    runTask(sync->syncAll());
    EXPECT_EQ(cloud.state().memories.size(), 3);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE server_document_id IS NULL OR to_export = 1")), 0);
}

} // namespace
} // namespace kelvora
