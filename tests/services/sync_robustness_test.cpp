#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QJsonArray>

#include "core/exceptions/failures/local_database_failure.h"
#include "core/network/api_error.h"
#include "core/utils/failure_message.h"
#include "services/entity_pull.h"
#include "services/sync_fixture.h"
#include "support/english_texts.h"
#include "support/log_capture.h"

namespace kelvora {
namespace {

using test::button;
using test::changed;
using test::CloudRequest;
using test::isoAt;
using test::jsonObject;
using test::memory;
using test::remote;
using test::runTask;
using test::SyncServiceTest;

class SyncRobustnessTest : public SyncServiceTest {
protected:
    // Remotes r0 to r<count - 1>, oldest first, on a server that lists two
    // a page in that order. The hook runs as each of their second pages is asked for.
    void oldestFirstRemotes(int count, std::function<void(QList<QJsonObject> &)> atSecondPage)
    {
        signIn(false);
        cloud.state().pageSizeCap = 2;
        cloud.state().oldestFirst = true;
        for (int i = 0; i < count; ++i)
            cloud.state().remotes.append(changed(remote(QStringLiteral("r%1").arg(i), QString::number(100 + i), {}),
                                                 {{"updatedAt", isoAt(i - 600)}}));
        cloud.beforeAnswer = [this, atSecondPage](const CloudRequest &request) {
            if (request.path == QLatin1String("/remotes") && request.queryValue(QStringLiteral("offset")) == "1")
                atSecondPage(cloud.state().remotes);
        };
    }

    QStringList documentIds(const QString &table)
    {
        return column(QStringLiteral("SELECT server_document_id FROM %1 ORDER BY server_document_id").arg(table));
    }
};

// ---- records the cloud sends wrong

TEST_F(SyncRobustnessTest, OneBadRecordFailsOnlyItselfWhileTheOtherKindsPullAndTheUploadRuns)
{
    struct Case {
        const char *name;
        const char *kind;
        const char *reasonNames; // a word of the reason
        const char *table;       // of the kind, by which the report names it
        bool named;              // the report names it "Bad", as the cloud does; else by its key
        std::function<void(test::CloudState &, const QString &bad, const QString &at)> plant;
    };
    const Case cases[] = {
        {"a remote whose name is a number", "remotes", "name", "remote", false,
         [](test::CloudState &s, const QString &bad, const QString &at) {
             s.remotes.append(changed(remote(bad, "700", {}), {{"name", 5}, {"updatedAt", at}}));
         }},
        {"a remote whose name is 8 MiB long", "remotes", "characters", "remote", false,
         [](test::CloudState &s, const QString &bad, const QString &at) {
             s.remotes.append(
                 changed(remote(bad, "701", {}), {{"name", QString(8 * 1024 * 1024, u'n')}, {"updatedAt", at}}));
         }},
        {"a memory type whose size is a text", "memory types", "size", "memory_type", false,
         [](test::CloudState &s, const QString &bad, const QString &at) {
             s.memoryTypes.append(
                 changed(jsonObject(test::kMemoryTypeJson), {{"documentId", bad}, {"size", "30"}, {"updatedAt", at}}));
         }},
        {"a board model whose name is a flag", "control board models", "name", "control_board_model", false,
         [](test::CloudState &s, const QString &bad, const QString &at) {
             s.controlBoardModels.append(
                 changed(test::model("99.9"), {{"documentId", bad}, {"name", true}, {"updatedAt", at}}));
         }},
        {"a memory whose lock is a text", "memories", "isBlocked", "memory", true,
         [](test::CloudState &s, const QString &bad, const QString &at) {
             s.memories.append(changed(memory(bad, "Bad", {}, at), {{"isBlocked", "yes"}}));
         }},
        {"a memory holding a remote of no known type", "memories", "type", "memory", true,
         [](test::CloudState &s, const QString &bad, const QString &at) {
             s.memories.append(memory(bad, "Bad", {changed(remote(bad + "-r", "702", {}), {{"type", "weird"}})}, at));
         }},
        {"a board entry whose name is a number", "control board entries", "name", "control_board_entry", false,
         [](test::CloudState &s, const QString &bad, const QString &at) {
             s.controlBoardEntries.append(changed(test::entry(bad, "Bad"), {{"name", 5}, {"updatedAt", at}}));
         }},
    };
    signIn();
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const QString at = isoAt(-500 + round);
        const QString good = QStringLiteral("good%1").arg(round);
        const QString bad = QStringLiteral("bad%1").arg(round);
        test::CloudState &state = cloud.state();
        // A bad record of an earlier round, still on the cloud, would fail again.
        state.memoryTypes = {jsonObject(test::kMemoryTypeJson)};
        state.controlBoardModels = {test::model("12.3")};
        state.remotes = {changed(remote(good, QString::number(100 + round), {}), {{"updatedAt", at}})};
        state.memories = {memory(good, "Good", {remote(good + "-r", "200", {})}, at)};
        state.controlBoardEntries = {changed(test::entry(good, "Good"), {{"updatedAt", at}})};
        c.plant(state, bad, at);
        saveMemory(QStringLiteral("Local %1").arg(round), {QString::number(300 + round)});
        cloud.clearRequests();

        SyncReport report;
        ASSERT_NO_THROW(report = runTask(sync->syncAll()));

        const SyncRecordFailures failures = sync->recordFailures();
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(report.failedAlone,
                  (QList<SyncReport::Item>{
                      {QLatin1String(c.table), c.named ? QStringLiteral("Bad") : bad, {}, failures[0].reason}}))
            << "the run's report names it";
        EXPECT_EQ(failures[0].kind, QLatin1String(c.kind));
        EXPECT_EQ(failures[0].key, bad);
        EXPECT_TRUE(failures[0].reason.contains(QLatin1String(c.reasonNames))) << failures[0].reason.toStdString();
        EXPECT_TRUE(documentIds("remote").contains(good));
        EXPECT_TRUE(documentIds("memory").contains(good));
        EXPECT_TRUE(documentIds("control_board_entry").contains(good));
        EXPECT_FALSE(documentIds("remote").contains(bad));
        EXPECT_FALSE(documentIds("memory").contains(bad));
        EXPECT_EQ(cloud.requestsTo("POST", "/memories").size(), 1) << "the local memory went up";
    }
}

TEST_F(SyncRobustnessTest, ARemoteCodeNoReceiverTakesArrivesAsTheCloudWroteIt)
{
    signIn(false);
    cloud.state().remotes = {remote("r0", "0", {}), remote("rbig", "16777216", {})};
    cloud.state().memories = {memory("mem1", "Garage", {remote("rneg", "-5", {})}, isoAt(-60))};

    runTask(sync->syncAll());

    EXPECT_TRUE(sync->recordFailures().isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT code FROM remote ORDER BY code")), (QStringList{"-5", "0", "16777216"}));
    EXPECT_EQ(documentIds("memory"), QStringList{"mem1"});
}

// ---- the local file

// Another program's connection to the same file.
class ForeignConnection {
public:
    explicit ForeignConnection(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~ForeignConnection() { sqlite3_close_v2(m_db); }
    ForeignConnection(const ForeignConnection &) = delete;
    ForeignConnection &operator=(const ForeignConnection &) = delete;
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *m_db = nullptr;
};

TEST_F(SyncRobustnessTest, ALocalWriteThatFailsEndsTheRunNamingTheReasonAndTheFile)
{
    enum class Fault { diskFull, readOnly, locked };
    const struct {
        const char *name;
        Fault fault;
        LocalDatabaseFailure::Reason reason;
    } cases[] = {
        {"disk full", Fault::diskFull, LocalDatabaseFailure::Reason::diskFull},
        {"read-only file", Fault::readOnly, LocalDatabaseFailure::Reason::readOnly},
        {"locked by another program", Fault::locked, LocalDatabaseFailure::Reason::locked},
    };
    signIn();
    saveMemory(QStringLiteral("Local"), {QStringLiteral("300")});
    for (int i = 0; i < 300; ++i)
        cloud.state().remotes.append(
            changed(remote(QStringLiteral("r%1").arg(i), QString::number(1000 + i), {}), {{"updatedAt", isoAt(-60)}}));
    const QString file = db().path();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ForeignConnection> other;
        switch (c.fault) {
        case Fault::diskFull:
            // No page more than the file has now.
            exec(QStringLiteral("PRAGMA max_page_count = %1").arg(sql(QStringLiteral("PRAGMA page_count"))));
            break;
        case Fault::readOnly:
            // What SQLite makes of a file it may only read (root may write any file).
            exec(QStringLiteral("PRAGMA query_only = 1"));
            break;
        case Fault::locked:
            other = std::make_unique<ForeignConnection>(file);
            ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE"));
            break;
        }
        cloud.clearRequests();

        std::optional<LocalDatabaseFailure> failure;
        try {
            runTask(sync->syncAll());
        } catch (const LocalDatabaseFailure &thrown) {
            failure = thrown;
        } catch (const std::exception &other) {
            ADD_FAILURE() << "failed otherwise: " << other.what();
        }
        other.reset();
        exec(QStringLiteral("PRAGMA query_only = 0"));
        exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));

        ASSERT_TRUE(failure) << "the run went on as a success";
        EXPECT_EQ(failure->reason(), c.reason);
        EXPECT_EQ(failure->file(), file);
        test::EnglishTexts english;
        english.use();
        const QString shown = failureMessage(&*failure, false);
        english.restore();
        EXPECT_TRUE(shown.contains(file)) << shown.toStdString();
        EXPECT_FALSE(shown.startsWith(QStringLiteral("failures."))) << shown.toStdString();
        EXPECT_TRUE(cloud.requestsTo("POST", "/memories").isEmpty()) << "the run stopped";
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote WHERE server_document_id LIKE 'r%'")), 0);
    }

    // With the file writable again, the same run stores everything.
    cloud.clearRequests();
    runTask(sync->syncAll());
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote WHERE server_document_id LIKE 'r%'")), 300);
}

// A batch of a pull that cannot be stored ends the pull: no batch after the
// next one is ever read, and nothing of any batch is half stored.
TEST_F(SyncRobustnessTest, ABatchThatCannotBeStoredEndsThePullWithNothingHalfStored)
{
    signIn(false);
    const int count = 2 * kPullBatchSize + 10;
    for (int i = 0; i < count; ++i)
        cloud.state().memories.append(
            memory(QStringLiteral("mem%1").arg(i), QStringLiteral("M %1").arg(i), {}, isoAt(i - 5000)));
    // Another program holds the file from the first read of a memory on.
    std::unique_ptr<ForeignConnection> other;
    cloud.beforeAnswer = [&](const CloudRequest &request) {
        if (!other && request.path == QLatin1String("/memories/mem0")) {
            other = std::make_unique<ForeignConnection>(db().path());
            ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE"));
        }
    };

    std::optional<LocalDatabaseFailure> failure;
    try {
        runTask(memories().pull());
    } catch (const LocalDatabaseFailure &thrown) {
        failure = thrown;
    }
    cloud.beforeAnswer = nullptr;
    other.reset();
    ASSERT_TRUE(failure) << "the pull went on as a success";
    EXPECT_EQ(failure->reason(), LocalDatabaseFailure::Reason::locked);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory")), 0);
    for (int i = 2 * kPullBatchSize; i < count; ++i)
        EXPECT_TRUE(cloud.requestsTo("GET", QStringLiteral("/memories/mem%1").arg(i)).isEmpty()) << i;

    runTask(memories().pull());
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory")), count);
}

// The upload's own writes (the ids a create got) fail by name too; the next run sends
// nothing twice.
TEST_F(SyncRobustnessTest, ALocalWriteThatFailsDuringTheUploadNamesTheFileAndTheNextRunMakesNoCopy)
{
    signIn();
    saveMemory(QStringLiteral("Local"), {QStringLiteral("300")});
    const QString file = db().path();
    std::unique_ptr<ForeignConnection> other;
    cloud.beforeAnswer = [&](const CloudRequest &request) {
        if (request.method == "POST" && request.path == QStringLiteral("/memories") && !other) {
            other = std::make_unique<ForeignConnection>(file);
            EXPECT_TRUE(other->exec("BEGIN EXCLUSIVE"));
        }
    };

    std::optional<LocalDatabaseFailure> failure;
    try {
        runTask(sync->syncAll());
    } catch (const LocalDatabaseFailure &thrown) {
        failure = thrown;
    } catch (const std::exception &unexpected) {
        ADD_FAILURE() << "failed otherwise: " << unexpected.what();
    }
    cloud.beforeAnswer = nullptr;
    ASSERT_TRUE(other) << "the memory was never sent";
    other.reset();
    ASSERT_TRUE(failure) << "the run went on as a success";
    EXPECT_EQ(failure->reason(), LocalDatabaseFailure::Reason::locked);
    EXPECT_EQ(failure->file(), file);

    runTask(sync->syncAll());
    EXPECT_EQ(cloud.state().memories.size(), 1);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory")), 1);
}

// ---- the page walk

TEST_F(SyncRobustnessTest, AnAccountOfMoreThanFiveHundredSmallPagesSyncsWhole)
{
    signIn(false);
    cloud.state().pageSizeCap = 2;
    const int count = 1003; // 502 pages of two
    for (int i = 0; i < count; ++i)
        cloud.state().remotes.append(changed(remote(QStringLiteral("r%1").arg(i), QString::number(1000 + i), {}),
                                             {{"updatedAt", isoAt(i - 5000)}}));

    runTask(sync->syncAll());

    EXPECT_EQ(cloud.requestsTo("GET", "/remotes").size(), 502);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), count);
}

// The next page is listed while the one before it is read and stored. A
// listing that fails meanwhile ends the pull once that page is stored whole;
// a store that fails meanwhile ends it as its own failure, with nothing stored.
// Neither writes a watermark.
TEST_F(SyncRobustnessTest, APageThatFailsToListWhileTheOneBeforeIsStoredEndsThePullAfterIt)
{
    const struct {
        const char *name;
        bool lockedFromTheFirstRead; // by another program
        int stored;
    } cases[] = {
        {"the listing fails", false, 2},
        {"the listing and the page before it fail", true, 0},
    };
    signIn(false);
    const QString file = db().path();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearMemoriesAndEntries();
        cloud.clearRequests();
        cloud.state().pageSizeCap = 2;
        for (int i = 0; i < 5; ++i) {
            const QString code = QString::number(100 + i);
            cloud.state().memories.append(
                memory(QStringLiteral("mem%1").arg(i), QStringLiteral("M %1").arg(i),
                       {remote(QStringLiteral("r%1").arg(i), code, {button(QStringLiteral("b%1").arg(i), 1, 1)})},
                       isoAt(i - 5000)));
        }
        std::unique_ptr<ForeignConnection> other;
        cloud.beforeAnswer = [&](const CloudRequest &request) {
            if (request.path == QLatin1String("/memories") && request.queryValue(QStringLiteral("offset")) == "0")
                cloud.setFault("GET", "/memories", {.status = 500, .times = 1});
            if (c.lockedFromTheFirstRead && !other && request.path == QLatin1String("/memories/mem0")) {
                other = std::make_unique<ForeignConnection>(file);
                ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE"));
            }
        };

        std::exception_ptr failure;
        try {
            runTask(memories().pull());
        } catch (...) {
            failure = std::current_exception();
        }
        cloud.beforeAnswer = nullptr;
        other.reset();
        ASSERT_TRUE(failure) << "the pull went on as a success";
        try {
            std::rethrow_exception(failure);
        } catch (const LocalDatabaseFailure &local) {
            EXPECT_TRUE(c.lockedFromTheFirstRead) << local.what();
        } catch (const ApiError &listing) {
            EXPECT_FALSE(c.lockedFromTheFirstRead) << listing.what();
        } catch (const std::exception &otherwise) {
            ADD_FAILURE() << "failed otherwise: " << otherwise.what();
        }
        EXPECT_EQ(documentIds("memory").size(), c.stored);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory_remote_relation")), c.stored);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button")), c.stored);
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE entity LIKE 'memories%' AND "
                                     "last_sync_local IS NOT NULL")),
                  0);
    }

    // The next pull walks the list from its start and takes in the rest.
    cloud.clearRequests();
    runTask(memories().pull());
    EXPECT_FALSE(cloud.requestsTo("GET", "/memories").value(0).query.hasQueryItem(QStringLiteral("ts")));
    EXPECT_EQ(documentIds("memory"), (QStringList{"mem0", "mem1", "mem2", "mem3", "mem4"}));
}

TEST_F(SyncRobustnessTest, AnItemChangedDuringTheWalkOfAnOldestFirstServerArrivesByTheEndOfTheRun)
{
    // While the second page is asked for the first time, the first item
    // changes and goes to the end of the list: every later item moves up one place.
    int changes = 0;
    oldestFirstRemotes(6, [&](QList<QJsonObject> &remotes) {
        if (changes++ == 0)
            remotes.first() = changed(remotes.first(), {{"name", "Changed"}, {"updatedAt", isoAt(-1)}});
    });

    runTask(sync->syncAll());

    EXPECT_EQ(documentIds("remote"), (QStringList{"r0", "r1", "r2", "r3", "r4", "r5"}));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM remote WHERE server_document_id = 'r0'")),
              QStringList{"Changed"});
}

// A record older than all the others appears while the second page is
// asked for: every later item moves down one place, so that page lists the
// last item of the first again, before the last page. The walk starts again,
// ends, and stores every item once.
TEST_F(SyncRobustnessTest, AListThatRepeatsAKeyOnAPageBeforeTheLastStillEndsAndStoresEveryItem)
{
    bool inserted = false;
    oldestFirstRemotes(6, [&](QList<QJsonObject> &remotes) {
        if (!std::exchange(inserted, true))
            remotes.prepend(
                changed(remote(QStringLiteral("r-old"), QStringLiteral("99"), {}), {{"updatedAt", isoAt(-700)}}));
    });

    const SyncReport report = runTask(sync->syncAll());
    EXPECT_TRUE(report.failedAlone.isEmpty());
    EXPECT_EQ(documentIds("remote"), (QStringList{"r-old", "r0", "r1", "r2", "r3", "r4", "r5"}));
}

// The first item leaves the list while the second page is asked for: every
// later item moves up one place, and the one that crossed the page border
// must not be skipped.
TEST_F(SyncRobustnessTest, ARecordRemovedFromTheListDuringTheWalkCostsNoOtherRecord)
{
    bool removed = false;
    oldestFirstRemotes(6, [&](QList<QJsonObject> &remotes) {
        if (!std::exchange(removed, true))
            remotes.removeFirst();
    });

    runTask(sync->syncAll());
    EXPECT_EQ(documentIds("remote"), (QStringList{"r0", "r1", "r2", "r3", "r4", "r5"}));
}

TEST_F(SyncRobustnessTest, AListThatKeepsMovingIsWalkedAFewTimesAndTheWatermarkStays)
{
    // At every second page the oldest item changes.
    int changes = 0;
    oldestFirstRemotes(6, [&](QList<QJsonObject> &remotes) {
        remotes.first() = changed(remotes.first(), {{"updatedAt", isoAt(++changes)}});
    });

    runTask(sync->syncAll());
    EXPECT_EQ(cloud.requestsTo("GET", "/remotes").size(), kPullWalks * 3);

    // The next run starts where this one did: nothing a walk missed is lost.
    cloud.beforeAnswer = nullptr;
    cloud.clearRequests();
    runTask(sync->syncAll());
    EXPECT_FALSE(cloud.requestsTo("GET", "/remotes").value(0).query.hasQueryItem(QStringLiteral("ts")));
    EXPECT_EQ(documentIds("remote"), (QStringList{"r0", "r1", "r2", "r3", "r4", "r5"}));
}

} // namespace
} // namespace kelvora
