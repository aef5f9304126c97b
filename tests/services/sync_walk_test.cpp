#include <gtest/gtest.h>

#include "services/other_machine.h"
#include "services/sync_fixture.h"

namespace kelvora {
namespace {

using test::changed;
using test::CloudRequest;
using test::isoAt;
using test::memory;
using test::OtherMachine;
using test::remote;
using test::runTask;
using test::SyncServiceTest;

// The cloud's clock and this machine's stand where each case puts them.
class SyncWalkTest : public SyncServiceTest {
protected:
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        // A whole second, as a cloud that dates by the second gives it.
        cloudNow = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 2 * 24 * 3600, Qt::UTC);
        machineNow = cloudNow;
    }

    std::unique_ptr<OtherMachine> machine(bool dated)
    {
        clearMemoriesAndEntries();
        cloud.state().dated = dated;
        cloud.state().wholeSeconds = true;
        cloud.state().clock = [this] { return cloudNow; };
        return std::make_unique<OtherMachine>(tempPath(QStringLiteral("here%1.sqlite").arg(++machines)),
                                              [this] { return machineNow; });
    }

    static QString iso(const QDateTime &time) { return time.toString(Qt::ISODateWithMs); }

    // The full records read from the cloud since the requests were cleared.
    QStringList reads() const
    {
        return test::journal(cloud).filter(
            QRegularExpression(QStringLiteral("^GET /(memories|control-board-entries)/")));
    }

    QDateTime cloudNow;
    QDateTime machineNow;
    int machines = 0;
};

// A cloud that dates by the second gives a change made in the second of the
// record held here the same time: it is read again until a read two seconds
// past its time shows it, so the office's name arrives and the next edit here
// does not put the old one back.
TEST_F(SyncWalkTest, AChangeInTheSecondOfTheRecordHeldHereArrivesAndIsNotOverwritten)
{
    signIn();
    for (const bool dated : {true, false}) {
        SCOPED_TRACE(dated ? "answers dated" : "answers without a date");
        std::unique_ptr<OtherMachine> here = machine(dated);
        machineNow = cloudNow.addSecs(1);
        cloud.state().memories = {memory("mem1", "Gate", {}, iso(cloudNow))};
        cloud.state().remotes = {changed(remote("r1", "100", {}), {{"updatedAt", iso(cloudNow)}})};
        here->sync();
        ASSERT_EQ(here->column(QStringLiteral("SELECT name FROM memory")), QStringList{"Gate"});

        // The office, in the same second.
        cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", "Gate office"}});
        cloud.state().remotes[0] = changed(cloud.state().remotes[0], {{"name", "R office"}});
        EXPECT_TRUE(here->sync().isClean());
        EXPECT_EQ(here->column(QStringLiteral("SELECT name FROM memory")), QStringList{"Gate office"});
        EXPECT_EQ(here->column(QStringLiteral("SELECT name FROM remote")), QStringList{"R office"});

        Memory edited = runTask(here->memories().findOne(here->sql(QStringLiteral("SELECT id FROM memory"))));
        edited.address = QStringLiteral("Via Nuova 3");
        runTask(here->memories().update(edited, true));
        EXPECT_TRUE(here->sync().isClean());
        EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Gate office"));
        EXPECT_EQ(cloud.state().memories[0]["address"].toString(), QStringLiteral("Via Nuova 3"));

        // Read well past its second once, the record is left out after.
        cloudNow = cloudNow.addSecs(10);
        machineNow = cloudNow.addSecs(1);
        here->sync();
        cloud.clearRequests();
        here->sync();
        EXPECT_EQ(reads(), QStringList{});
    }
}

// A write that became visible later than the pull looks back (a replica an
// hour and a half behind) is found by the day's walk of the whole list, which
// reads only what it does not hold unchanged.
TEST_F(SyncWalkTest, AWriteVisibleNinetyMinutesAfterItsTimeArrivesWithinADayOfHourlyRuns)
{
    signIn(false);
    for (const bool dated : {true, false}) {
        SCOPED_TRACE(dated ? "answers dated" : "answers without a date");
        std::unique_ptr<OtherMachine> here = machine(dated);
        const QDateTime start = cloudNow;
        cloud.state().memories = {memory("mem1", "Gate", {}, iso(start.addSecs(-600))),
                                  memory("mem2", "Shop", {}, iso(start.addSecs(-600)))};
        here->sync();

        const QJsonObject before = cloud.state().memories[0];
        cloud.state().memories[0] = changed(before, {{"name", "Gate office"}, {"updatedAt", iso(start.addSecs(60))}});
        cloud.state().shownBeforeLanding.insert(QStringLiteral("mem1"), before);
        int runs = 0;
        for (; runs < 25; ++runs) {
            const QDateTime at = start.addSecs(25 * 60 + runs * 3600);
            // Another device renames the shop just before each run, which
            // moves the watermark on.
            cloud.state().memories[1] =
                changed(cloud.state().memories[1],
                        {{"name", QStringLiteral("Shop %1").arg(runs)}, {"updatedAt", iso(at.addSecs(-60))}});
            if (at >= start.addSecs(90 * 60))
                cloud.state().shownBeforeLanding.remove(QStringLiteral("mem1"));
            cloudNow = at;
            machineNow = at;
            cloud.clearRequests();
            here->sync();
            if (here->column(QStringLiteral("SELECT name FROM memory WHERE server_document_id = 'mem1'")) ==
                QStringList{"Gate office"})
                break;
            EXPECT_LE(reads().size(), 1) << "at run " << runs;
        }
        EXPECT_LT(runs, 25) << "never arrived";
        QStringList read = reads();
        read.sort();
        EXPECT_EQ(read, (QStringList{"GET /memories/mem1", "GET /memories/mem2"})) << "the walk reads what changed";
    }
}

// One answer dated 1970 (a clock gone wrong for one write) tells nothing of
// the cloud's clock: the next run still lists from its watermark rather than
// walking every kind whole.
TEST_F(SyncWalkTest, AnAnswerDated1970LeavesTheNextRunListingFromItsWatermark)
{
    signIn();
    struct Case {
        const char *name;
        bool dated;
        bool update; // of a memory held here, else a create
    };
    for (const Case &c :
         {Case{"an update, the answer dated today", true, true}, Case{"an update, no date", false, true},
          Case{"a create, the answer dated today", true, false}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OtherMachine> here = machine(c.dated);
        cloudNow = QDateTime::currentDateTimeUtc();
        machineNow = cloudNow;
        if (c.update)
            cloud.state().memories = {memory("mem1", "Gate", {}, iso(cloudNow.addSecs(-600)))};
        here->sync();
        if (c.update) {
            Memory edited = runTask(here->memories().findOne(here->sql(QStringLiteral("SELECT id FROM memory"))));
            edited.name = QStringLiteral("Gate here");
            runTask(here->memories().update(edited, true));
        } else {
            Memory made;
            made.name = QStringLiteral("Made here");
            made.memoryType.id = here->sql(QStringLiteral("SELECT id FROM memory_type"));
            made.user.id = here->sql(QStringLiteral("SELECT id FROM user"));
            runTask(here->memories().create(made));
        }
        // The write is dated 1970; the answers' date stays today.
        const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        const QDateTime today = cloudNow;
        cloud.state().clock = [epoch] { return epoch; };
        cloud.state().dateAheadBy = epoch.secsTo(today);
        here->sync();
        ASSERT_EQ(cloud.state().memories.size(), 1);
        ASSERT_TRUE(cloud.state().memories[0]["updatedAt"].toString().startsWith(QStringLiteral("1970")));
        cloud.state().clock = [this] { return cloudNow; };
        cloud.state().dateAheadBy = 0;

        cloud.clearRequests();
        here->sync();
        const QList<CloudRequest> lists = cloud.requestsTo("GET", QStringLiteral("/memory-types"));
        ASSERT_EQ(lists.size(), 1);
        EXPECT_TRUE(lists[0].query.hasQueryItem(QStringLiteral("ts")));
    }
}

// A value sent from here that another device replaced later is told with
// both values, also after a day's walk read the record this machine wrote.
TEST_F(SyncWalkTest, AValueSentFromHereAndReplacedAfterAWalkIsToldWithBothValues)
{
    signIn();
    std::unique_ptr<OtherMachine> here = machine(true);
    cloud.state().wholeSeconds = false;
    cloud.state().clock = {};
    machineNow = QDateTime::currentDateTimeUtc();
    cloud.state().memories = {memory("mem1", "Gate", {}, isoAt(-600))};
    here->sync();
    Memory edited = runTask(here->memories().findOne(here->sql(QStringLiteral("SELECT id FROM memory"))));
    edited.name = QStringLiteral("Gate here");
    runTask(here->memories().update(edited, true));
    EXPECT_TRUE(here->sync().isClean());

    machineNow = QDateTime::currentDateTimeUtc().addSecs(25 * 3600);
    cloud.clearRequests();
    EXPECT_TRUE(here->sync().isClean());
    const QList<CloudRequest> lists = cloud.requestsTo("GET", QStringLiteral("/memories"));
    ASSERT_FALSE(lists.isEmpty());
    EXPECT_FALSE(lists[0].query.hasQueryItem(QStringLiteral("ts"))) << "a walk of the whole list";

    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", "Gate office"}, {"updatedAt", isoAt(0)}});
    EXPECT_EQ(here->sync().replaced,
              (QList<SyncReport::Conflict>{{"memory", "Gate office", "name", "Gate here", "Gate office"}}));
}

} // namespace
} // namespace kelvora
