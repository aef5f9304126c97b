#include <gtest/gtest.h>

#include <algorithm>

#include <QJsonArray>

#include "core/network/api_client.h"
#include "services/sync_fixture.h"

namespace kelvora {
namespace {

using test::button;
using test::changed;
using test::CloudRequest;
using test::isoAt;
using test::jsonObject;
using test::runTask;
using test::SyncServiceTest;

// The technician's second machine: a database file and services of its own,
// the same account, the same cloud.
class OtherMachine {
public:
    explicit OtherMachine(const QString &path)
        : m_db(std::make_shared<AppDatabase>(path)), m_client(serviceLocator().getShared<ApiClient>()),
          m_app(serviceLocator().getShared<AppService>()), m_types(m_db, m_client), m_remotes(m_db, m_client),
          m_models(m_db, m_client), m_memories(m_db, m_client), m_entries(m_db, m_client, m_app, BuildVariant::current),
          m_users(m_db, m_client, m_app), m_firmware(m_db, m_client),
          m_sync(SyncService::Services{.memoryTypes = m_types,
                                       .remotes = m_remotes,
                                       .controlBoardModels = m_models,
                                       .memories = m_memories,
                                       .controlBoardEntries = m_entries,
                                       .users = m_users,
                                       .firmware = m_firmware,
                                       .app = *m_app,
                                       .database = m_db.get()})
    {
        runTask(m_users.pullOne(UserApiDTO::fromJson(changed(jsonObject(test::kUserJson), {{"hasCloud", true}}))));
    }

    MemoryService &memories() { return m_memories; }
    SyncReport sync() { return runTask(m_sync.syncAll()); }
    qint64 sql(const QString &query)
    {
        return test::onWorker(*m_db, [query](SqliteConnection &c) { return test::scalar(c, query); });
    }

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<AppService> m_app;
    MemoryTypeService m_types;
    RemoteService m_remotes;
    ControlBoardModelService m_models;
    MemoryService m_memories;
    ControlBoardEntryService m_entries;
    UserService m_users;
    FirmwareService m_firmware;
    SyncService m_sync;
};

Remote madeRemote(const QString &name, const QString &code, const QList<std::pair<int, int>> &buttons)
{
    Remote made;
    made.name = name;
    made.code = code;
    made.counter = QStringLiteral("1");
    QList<RemoteButton> list;
    for (const auto &[order, channel] : buttons) {
        RemoteButton b;
        b.order = order;
        b.channel = channel;
        list.append(b);
    }
    made.remoteButtons = list;
    return made;
}

QList<Remote>::iterator byCode(QList<Remote> &remotes, const QString &code)
{
    return std::find_if(remotes.begin(), remotes.end(), [&](const Remote &r) { return r.code == code; });
}

// "code:order/channel order/channel" of each remote of a memory, by code.
QStringList remotesOf(const Memory &memory)
{
    QStringList shown;
    for (const Remote &remote : memory.remotes.value_or(QList<Remote>())) {
        QStringList buttons;
        for (const RemoteButton &b : remote.remoteButtons.value_or(QList<RemoteButton>()))
            buttons << QStringLiteral("%1/%2").arg(b.order).arg(b.channel);
        buttons.sort();
        shown << remote.code + u':' + buttons.join(u' ');
    }
    shown.sort();
    return shown;
}

QStringList remotesOf(const QJsonObject &memory)
{
    QStringList shown;
    for (const QJsonValue &value : memory["remotes"].toArray()) {
        QStringList buttons;
        for (const QJsonValue &b : value.toObject()["remoteButtons"].toArray())
            buttons << QStringLiteral("%1/%2").arg(b.toObject()["order"].toInt()).arg(b.toObject()["channel"].toInt());
        buttons.sort();
        shown << value.toObject()["code"].toString() + u':' + buttons.join(u' ');
    }
    shown.sort();
    return shown;
}

class SyncMergeTest : public SyncServiceTest {
protected:
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        signIn();
        exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    }

    qint64 saveWith(const QString &name, const QList<Remote> &remotes, MemoryService *service = nullptr)
    {
        Memory local;
        local.name = name;
        local.memoryType.id = typeId;
        local.user.id = userId;
        local.remotes = remotes;
        return runTask((service ? *service : memories()).create(local));
    }

    // Both creates of memories and board entries made in this run are cut off
    // after the cloud stored them; the next runs must mend it.
    void runCutOff(int times = 1)
    {
        cloud.setFault("POST", "/memories", {.cutOff = true, .times = times});
        cloud.setFault("POST", "/control-board-entries", {.cutOff = true, .times = times});
        try {
            runTask(sync->syncAll());
        } catch (const std::exception &) {
        }
        cloud.clearFaults();
    }

    // Each memory row: "name|document id given or not|to_export".
    QStringList memoryRows()
    {
        return column(QStringLiteral("SELECT name || '|' || (server_document_id IS NOT NULL) || '|' || to_export FROM "
                                     "memory ORDER BY id"));
    }
};

// ---- a memory's remotes, one by one

// Both machines add a remote and take one away in the same memory, and the
// laptop changes the buttons of a third: every change survives on the cloud
// and on both machines, whichever syncs first.
TEST_F(SyncMergeTest, TwoMachinesChangingDifferentRemotesOfAMemoryBothKeepTheirChanges)
{
    const qint64 here = saveWith("Garage", {madeRemote("R 300", "300", {{1, 1}}), madeRemote("R 400", "400", {{1, 2}}),
                                            madeRemote("R 600", "600", {{1, 3}})});
    runTask(sync->syncAll());
    ASSERT_EQ(cloud.state().memories.size(), 1);
    OtherMachine laptop(tempPath(QStringLiteral("laptop.sqlite")));
    laptop.sync();
    const qint64 there = laptop.sql(QStringLiteral("SELECT id FROM memory"));
    ASSERT_GT(there, 0);

    // Here: 500 added, 400 taken away.
    Memory edited = runTask(memories().findOne(here));
    edited.remotes->erase(byCode(*edited.remotes, "400"));
    edited.remotes->append(madeRemote("R 500", "500", {{1, 4}}));
    runTask(memories().update(edited));
    // On the laptop: 700 added, 600 taken away, 300 given a second button.
    Memory onLaptop = runTask(laptop.memories().findOne(there));
    onLaptop.remotes->erase(byCode(*onLaptop.remotes, "600"));
    onLaptop.remotes->append(madeRemote("R 700", "700", {{1, 1}}));
    byCode(*onLaptop.remotes, "300")->remoteButtons = QList<RemoteButton>{
        madeRemote({}, {}, {{1, 1}}).remoteButtons->at(0), madeRemote({}, {}, {{2, 3}}).remoteButtons->at(0)};
    runTask(laptop.memories().update(onLaptop));

    const QStringList expected{"300:1/1 2/3", "500:1/4", "700:1/1"};
    runTask(sync->syncAll());
    EXPECT_TRUE(laptop.sync().isClean());
    EXPECT_EQ(remotesOf(cloud.state().memories[0]), expected) << "on the cloud";
    runTask(sync->syncAll());
    laptop.sync();
    EXPECT_EQ(remotesOf(runTask(memories().findOne(here))), expected) << "here";
    EXPECT_EQ(remotesOf(runTask(laptop.memories().findOne(there))), expected) << "on the laptop";
    EXPECT_EQ(remotesOf(cloud.state().memories[0]), expected) << "on the cloud, after both ran again";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button b JOIN memory_remote_relation l ON l.remote = "
                                 "b.remote AND l.memory = b.memory")),
              4)
        << "no doubled buttons here";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 1")), 0);
}

// A remote added to an uploaded memory, the answer of the update lost: the
// record the cloud made of it is the row sent, not a second remote.
TEST_F(SyncMergeTest, ARemoteAddedByAnUpdateWhoseAnswerWasLostIsLinkedOnce)
{
    const qint64 id = saveWith("Garage", {madeRemote("R 300", "300", {{1, 1}})});
    runTask(sync->syncAll());
    Memory edited = runTask(memories().findOne(id));
    edited.remotes->append(madeRemote("R 500", "500", {{1, 4}}));
    runTask(memories().update(edited));
    cloud.setFault("PUT", "/memories/{documentId}", {.cutOff = true, .times = 1});
    runTask(sync->syncAll());
    cloud.clearFaults();

    runTask(sync->syncAll());
    runTask(sync->syncAll());
    const QStringList expected{"300:1/1", "500:1/4"};
    EXPECT_EQ(remotesOf(cloud.state().memories[0]), expected);
    EXPECT_EQ(remotesOf(runTask(memories().findOne(id))), expected);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);
}

// ---- creates whose answer was lost

// The cloud trims names and lower-cases addresses: its record of a lost
// create is still known for the row that made it.
TEST_F(SyncMergeTest, ACutOffCreateOnACloudThatNormalisesTextsLeavesOneRecordOnEachSide)
{
    cloud.state().normalisesTexts = true;
    Memory local;
    local.name = QStringLiteral(" Garage ");
    local.address = QStringLiteral("Via Roma 1");
    local.memoryType.id = typeId;
    local.user.id = userId;
    local.remotes = QList<Remote>{madeRemote("R 300", "300", {{1, 2}})};
    runTask(memories().create(local));
    saveEntry(QStringLiteral("Villa gate "));

    runCutOff();
    runTask(sync->syncAll());
    runTask(sync->syncAll());

    EXPECT_EQ(cloud.state().memories.size(), 1);
    EXPECT_EQ(cloud.state().controlBoardEntries.size(), 1);
    EXPECT_EQ(memoryRows(), QStringList{"Garage|1|0"});
    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address || '|' || to_export FROM control_board_entry")),
              QStringList{"Villa gate|aa:bb|0"});
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 1);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button")), 1);
}

// One hand-held remote learnt into two receivers, both creates cut off: each
// memory keeps its own remote, named as it was here.
TEST_F(SyncMergeTest, TwoCutOffMemoriesSharingARemoteCodeKeepEachItsOwnRemote)
{
    const qint64 gate = saveWith("Gate", {madeRemote("Gate car", "300", {{1, 1}})});
    const qint64 garage = saveWith("Garage", {madeRemote("Garage car", "300", {{1, 2}})});
    // The garage went up first.
    exec(QStringLiteral("UPDATE memory SET updated_at_local = updated_at_local + 10 WHERE id = %1").arg(garage));

    runCutOff(2);
    runTask(sync->syncAll());
    runTask(sync->syncAll());

    ASSERT_EQ(cloud.state().memories.size(), 2);
    for (const auto &[id, name, buttons] :
         {std::tuple{gate, "Gate car", "300:1/1"}, std::tuple{garage, "Garage car", "300:1/2"}}) {
        SCOPED_TRACE(name);
        const Memory stored = runTask(memories().findOne(id));
        ASSERT_EQ(stored.remotes.value_or(QList<Remote>()).size(), 1);
        EXPECT_EQ(stored.remotes->at(0).name, QString::fromLatin1(name));
        EXPECT_EQ(remotesOf(stored), QStringList{QString::fromLatin1(buttons)});
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button")), 2) << "no stray button rows";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote WHERE server_document_id IS NULL")), 0);
    EXPECT_EQ(cloud.state().remotes.size(), 2);
}

// The first repairing run already leaves the memory's buttons once, also for
// a remote of several buttons that the cloud lists in another order.
TEST_F(SyncMergeTest, AMatchedCutOffCreateHasItsButtonsOnceAfterTheFirstRepairingRun)
{
    saveWith("Garage", {madeRemote("R 300", "300", {{1, 1}, {2, 2}, {3, 3}}), madeRemote("R 400", "400", {{1, 4}})});
    runCutOff();
    ASSERT_EQ(cloud.state().memories.size(), 1);
    // The cloud lists the buttons of each remote backwards.
    QJsonArray remotes = cloud.state().memories[0]["remotes"].toArray();
    for (qsizetype i = 0; i < remotes.size(); ++i) {
        QJsonObject r = remotes[i].toObject();
        QJsonArray reversed;
        for (const QJsonValue &b : r["remoteButtons"].toArray())
            reversed.prepend(b);
        r["remoteButtons"] = reversed;
        remotes[i] = r;
    }
    cloud.state().memories[0]["remotes"] = remotes;

    runTask(sync->syncAll());
    EXPECT_EQ(memoryRows(), QStringList{"Garage|1|0"});
    EXPECT_EQ(cloud.state().memories.size(), 1);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button")), 4);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button WHERE server_document_id IS NULL")), 0);
}

// Two equal memories made here, both creates cut off, the first edited
// before the next pull: two records, each bound to its own row.
TEST_F(SyncMergeTest, TwoEqualCutOffCreatesEndBoundEachToItsOwnRow)
{
    const qint64 first = saveWith("Garage", {madeRemote("R 300", "300", {{1, 2}})});
    const qint64 second = saveWith("Garage", {madeRemote("R 300", "300", {{1, 2}})});
    runCutOff(2);
    ASSERT_EQ(cloud.state().memories.size(), 2);
    Memory edited = runTask(memories().findOne(first));
    edited.address = QStringLiteral("Via Dopo 3");
    runTask(memories().update(edited, true));

    runTask(sync->syncAll());
    runTask(sync->syncAll());

    EXPECT_EQ(cloud.state().memories.size(), 2);
    EXPECT_EQ(memoryRows(), (QStringList{"Garage|1|0", "Garage|1|0"}));
    const QStringList documentIds = column(QStringLiteral("SELECT server_document_id FROM memory ORDER BY id"));
    ASSERT_EQ(documentIds.size(), 2);
    EXPECT_NE(documentIds[0], documentIds[1]);
    const QJsonObject *firstThere = test::CloudState::find(cloud.state().memories, documentIds[0]);
    ASSERT_NE(firstThere, nullptr);
    EXPECT_EQ((*firstThere)["address"].toString(), QStringLiteral("Via Dopo 3"));
    EXPECT_EQ(runTask(memories().findOne(second)).address.value_or(QString()), QString());
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM remote_button")), 2);
    EXPECT_EQ(cloud.state().remotes.size(), 2);
}

// ---- the fields an edit here notes

// A remote renamed on its memory's edit screen: the office's change of its
// counter meanwhile arrives here and stays on the cloud.
TEST_F(SyncMergeTest, ARemoteRenamedThroughItsMemoryKeepsTheOfficesCounter)
{
    const qint64 id = saveWith("Garage", {madeRemote("R 300", "300", {{1, 2}})});
    runTask(sync->syncAll());
    ASSERT_EQ(cloud.state().remotes.size(), 1);

    // The office sets the counter.
    const QString at = isoAt(5);
    cloud.state().remotes[0] = changed(cloud.state().remotes[0], {{"counter", "900"}, {"updatedAt", at}});
    QJsonObject &onTheCloud = cloud.state().memories[0];
    onTheCloud["remotes"] = QJsonArray{cloud.state().remotes[0]};
    onTheCloud["updatedAt"] = at;

    Memory edited = runTask(memories().findOne(id));
    (*edited.remotes)[0].name = QStringLiteral("Blue remote");
    runTask(memories().update(edited));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        runTask(sync->syncAll());
        EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || counter FROM remote")), QStringList{"Blue remote|900"});
        const QJsonObject there = cloud.state().memories[0]["remotes"].toArray()[0].toObject();
        EXPECT_EQ(there["name"].toString() + u'|' + there["counter"].toString(), QStringLiteral("Blue remote|900"));
    }
}

// A remote edited inside its memory by a build that noted no changed fields,
// the memory edited again by this one: the remote's earlier edit is kept
// over the office's change of it, here and on the cloud.
TEST_F(SyncMergeTest, ARemoteWaitingInAMemoryFromAnOlderFileKeepsItsEditWhenTheMemoryIsEditedAgain)
{
    const qint64 id = saveWith("Garage", {madeRemote("R 300", "300", {{1, 2}})});
    runTask(sync->syncAll());
    Memory edited = runTask(memories().findOne(id));
    (*edited.remotes)[0].counter = QStringLiteral("7");
    runTask(memories().update(edited));
    exec(QStringLiteral("DELETE FROM sync_change"));
    renameMemory(id, QStringLiteral("Garage here"));

    const QString at = isoAt(5);
    cloud.state().remotes[0] = changed(cloud.state().remotes[0], {{"counter", "900"}, {"updatedAt", at}});
    cloud.state().memories[0]["remotes"] = QJsonArray{cloud.state().remotes[0]};
    cloud.state().memories[0]["updatedAt"] = at;

    runTask(sync->syncAll());
    EXPECT_EQ(column(QStringLiteral("SELECT counter FROM remote")), QStringList{"7"});
    EXPECT_EQ(cloud.state().memories[0]["remotes"].toArray()[0].toObject()["counter"].toString(), QStringLiteral("7"));
    EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage here"));
}

// A remote added here while an earlier build noted a memory's remotes as one
// change: over a pull of the cloud's older set, the memory keeps both its
// remotes here, and the next upload sends them.
TEST_F(SyncMergeTest, RemotesNotedAsOneChangeByAnEarlierBuildSurviveAPullAndGoUp)
{
    const qint64 id = saveWith("Garage", {madeRemote("R 300", "300", {{1, 2}})});
    runTask(sync->syncAll());
    Memory edited = runTask(memories().findOne(id));
    edited.remotes->append(madeRemote("R 500", "500", {{1, 4}}));
    runTask(memories().update(edited));
    exec(QStringLiteral("UPDATE sync_change SET fields = 'remotes' WHERE table_name = 'memory'"));
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", "Garage Nord"}, {"updatedAt", isoAt(5)}});

    runTask(sync->syncAll());
    const QStringList expected{"300:1/2", "500:1/4"};
    EXPECT_EQ(remotesOf(runTask(memories().findOne(id))), expected) << "here";
    EXPECT_EQ(remotesOf(cloud.state().memories[0]), expected) << "on the cloud";
}

// Two edits here of different fields, then the cloud changes a third: both
// local edits survive, and the cloud's too.
TEST_F(SyncMergeTest, TwoLocalEditsOfDifferentFieldsSurviveACloudChangeOfAThird)
{
    const qint64 id = saveWith("Garage", {});
    runTask(sync->syncAll());
    renameMemory(id, QStringLiteral("Garage here"));
    Memory edited = runTask(memories().findOne(id));
    edited.address = QStringLiteral("Via Qui 1");
    runTask(memories().update(edited, true));
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"isBlocked", true}, {"updatedAt", isoAt(5)}});

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        runTask(sync->syncAll());
        EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address || '|' || is_blocked FROM memory")),
                  QStringList{"Garage here|Via Qui 1|1"});
        const QJsonObject there = cloud.state().memories[0];
        EXPECT_EQ(there["name"].toString() + u'|' + there["address"].toString(),
                  QStringLiteral("Garage here|Via Qui 1"));
        EXPECT_TRUE(there["isBlocked"].toBool());
    }
}

// A row waiting from a file made before changed fields were noted, edited
// again by this build: its earlier edit is kept too.
TEST_F(SyncMergeTest, ARowWaitingFromAnOlderFileEditedAgainKeepsItsEarlierEdit)
{
    const qint64 id = saveWith("Garage", {});
    runTask(sync->syncAll());
    renameMemory(id, QStringLiteral("Garage here"));
    exec(QStringLiteral("DELETE FROM sync_change"));
    Memory edited = runTask(memories().findOne(id));
    edited.address = QStringLiteral("Via Qui 1");
    runTask(memories().update(edited, true));
    cloud.state().memories[0] = changed(cloud.state().memories[0], {{"name", "Garage Nord"}, {"updatedAt", isoAt(5)}});

    runTask(sync->syncAll());
    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || address FROM memory")),
              QStringList{"Garage here|Via Qui 1"});
    EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Garage here"));
}

} // namespace
} // namespace kelvora
