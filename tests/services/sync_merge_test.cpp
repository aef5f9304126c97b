#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <QJsonArray>

#include "core/network/api_client.h"
#include "services/other_machine.h"
#include "services/sync_fixture.h"

namespace kelvora {

// A clash as a failed expectation shows it.
void PrintTo(const SyncReport::RemoteClash &clash, std::ostream *out)
{
    const auto buttons = [](const std::optional<SyncReport::RemoteClash::Buttons> &list) {
        if (!list)
            return std::string("deleted");
        std::string text;
        for (const auto &[order, channel] : *list)
            text += std::to_string(order) + '/' + std::to_string(channel) + ' ';
        return text;
    };
    *out << "{kind " << int(clash.kind) << ", " << clash.memory.toStdString() << ", " << clash.remote.toStdString()
         << ", yours " << buttons(clash.yours) << ", theirs " << buttons(clash.theirs) << '}';
}

namespace {

using test::button;
using test::changed;
using test::CloudRequest;
using test::isoAt;
using test::jsonObject;
using test::OtherMachine;
using test::runTask;
using test::SyncServiceTest;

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

// ---- one remote changed on two machines

using Clash = SyncReport::RemoteClash;

// One of the two machines of a case, whichever part it plays.
struct Machine {
    std::function<SyncReport()> sync;
    MemoryService *memories;
    qint64 memoryId;

    void edit(const QString &code, const std::function<void(QList<Remote> &, QList<Remote>::iterator)> &change)
    {
        Memory memory = runTask(memories->findOne(memoryId));
        change(*memory.remotes, byCode(*memory.remotes, code));
        runTask(memories->update(memory));
    }
    void deleteRemote(const QString &code)
    {
        edit(code, [](QList<Remote> &remotes, QList<Remote>::iterator remote) { remotes.erase(remote); });
    }
    void setButtons(const QString &code, const QList<std::pair<int, int>> &buttons)
    {
        edit(code, [&](QList<Remote> &, QList<Remote>::iterator remote) {
            remote->remoteButtons = madeRemote({}, {}, buttons).remoteButtons;
        });
    }
    QStringList remotes() { return remotesOf(runTask(memories->findOne(memoryId))); }
};

class SyncRemoteClashTest : public SyncMergeTest {
protected:
    // "Garage <n>" with the car's remote and a spare, made here and pulled
    // by a laptop of its own; gives here's and the laptop's machines.
    std::pair<Machine, Machine> sharedMemory(int n)
    {
        name = QStringLiteral("Garage %1").arg(n);
        const qint64 here = saveWith(
            name, {madeRemote("Car", "300", {{1, 1}}), madeRemote("Spare", QString::number(400 + n), {{1, 2}})});
        runTask(sync->syncAll());
        laptop = std::make_unique<OtherMachine>(tempPath(QStringLiteral("laptop%1.sqlite").arg(n)));
        laptop->sync();
        const qint64 there = laptop->sql(QStringLiteral("SELECT id FROM memory WHERE name = '%1'").arg(name));
        return {Machine{[this] { return runTask(sync->syncAll()); }, &memories(), here},
                Machine{[this] { return laptop->sync(); }, &laptop->memories(), there}};
    }
    QStringList onTheCloud()
    {
        for (const QJsonObject &memory : cloud.state().memories) {
            if (memory["name"].toString() == name)
                return remotesOf(memory);
        }
        return {"no such memory"};
    }

    // Settled: nothing waits on either machine, marked or noted as changed.
    void expectNothingWaiting()
    {
        for (const auto &[machine, count] :
             std::initializer_list<std::pair<const char *, std::function<qint64(QString)>>>{
                 {"here", [](const QString &query) { return sql(query); }},
                 {"the laptop", [this](const QString &query) { return laptop->sql(query); }}}) {
            for (const char *query :
                 {"SELECT COUNT(*) FROM remote WHERE to_export = 1", "SELECT COUNT(*) FROM memory WHERE to_export = 1",
                  "SELECT COUNT(*) FROM control_board_entry WHERE to_export = 1", "SELECT COUNT(*) FROM sync_change"})
                EXPECT_EQ(count(QLatin1String(query)), 0) << machine << ": " << query;
        }
    }

    QString name;
    std::unique_ptr<OtherMachine> laptop;
};

// The car's remote is lost: one machine deletes it from the memory while the
// other gives it new buttons. The deletion wins everywhere. The machine whose
// change is dropped is told what it had; the one that deletes is told what
// the other had made, when that reached the cloud first.
TEST_F(SyncRemoteClashTest, ARemoteDeletedOnOneMachineAndChangedOnTheOtherIsDeletedAndBothAreTold)
{
    struct Case {
        const char *name;
        bool deletedHere;
        bool deleterFirst;
    };
    const QList<Case> cases{{"deleted on the laptop, which syncs first", false, true},
                            {"deleted on the laptop, which syncs second", false, false},
                            {"deleted here, which syncs first", true, true},
                            {"deleted here, which syncs second", true, false}};
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        auto [here, onLaptop] = sharedMemory(int(i));
        Machine &deleter = c.deletedHere ? here : onLaptop;
        Machine &changer = c.deletedHere ? onLaptop : here;
        changer.setButtons("300", {{1, 3}, {2, 4}});
        deleter.deleteRemote("300");

        const Clash dropped{Clash::Kind::deletedElsewhere, name, "Car", Clash::Buttons{{1, 3}, {2, 4}}, std::nullopt};
        if (c.deleterFirst) {
            EXPECT_TRUE(deleter.sync().isClean()) << "the change had not reached the cloud";
            EXPECT_EQ(changer.sync().remoteClashes, QList<Clash>{dropped});
        } else {
            EXPECT_TRUE(changer.sync().isClean());
            EXPECT_EQ(deleter.sync().remoteClashes, (QList<Clash>{{Clash::Kind::deletedHere, name, "Car", std::nullopt,
                                                                   Clash::Buttons{{1, 3}, {2, 4}}}}));
            EXPECT_EQ(changer.sync().remoteClashes, QList<Clash>{dropped});
        }
        EXPECT_TRUE(deleter.sync().isClean()) << "told once";
        EXPECT_TRUE(changer.sync().isClean()) << "told once";
        expectNothingWaiting();

        const QStringList spareOnly{QStringLiteral("%1:1/2").arg(400 + i)};
        EXPECT_EQ(onTheCloud(), spareOnly);
        EXPECT_EQ(here.remotes(), spareOnly);
        EXPECT_EQ(onLaptop.remotes(), spareOnly);
    }
}

// Both machines give the car's remote other buttons: the second to sync
// keeps its own and is told both; the first is told at its next pull that
// its buttons were replaced, with both. Each is told once. The same change
// made on both is no clash, nor is a remote edited twice on one machine only.
// A change made after seeing the other's cannot be told apart from a clash
// on the machine it replaces: its line is true of both.
TEST_F(SyncRemoteClashTest, ButtonsChangedOnBothMachinesAreReportedWithBothVersions)
{
    using Buttons = QList<std::pair<int, int>>;
    struct Case {
        const char *name;
        bool hereFirst;
        QList<Buttons> firstEdits; // in order, before either syncs
        QList<Buttons> secondEdits;
    };
    const QList<Case> cases{
        {"here first", true, {{{1, 3}}}, {{{1, 4}, {2, 1}}}},
        {"the laptop first", false, {{{1, 3}}}, {{{1, 4}, {2, 1}}}},
        {"the same change on both", true, {{{1, 3}}}, {{{1, 3}}}},
        {"edited twice here only", true, {{{1, 3}}, {{1, 4}}}, {}},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        auto [here, onLaptop] = sharedMemory(int(i));
        Machine &first = c.hereFirst ? here : onLaptop;
        Machine &second = c.hereFirst ? onLaptop : here;
        for (const Buttons &buttons : c.firstEdits)
            first.setButtons("300", buttons);
        for (const Buttons &buttons : c.secondEdits)
            second.setButtons("300", buttons);
        const Buttons firsts = c.firstEdits.last();
        const Buttons kept = c.secondEdits.isEmpty() ? firsts : c.secondEdits.last();
        const bool clash = !c.secondEdits.isEmpty() && kept != firsts;

        EXPECT_TRUE(first.sync().isClean());
        EXPECT_EQ(second.sync().remoteClashes,
                  (clash ? QList<Clash>{{Clash::Kind::changedOnBoth, name, "Car", kept, firsts}} : QList<Clash>{}));
        EXPECT_EQ(first.sync().remoteClashes,
                  (clash ? QList<Clash>{{Clash::Kind::replacedElsewhere, name, "Car", firsts, kept}} : QList<Clash>{}));
        EXPECT_TRUE(second.sync().isClean()) << "told once";
        EXPECT_TRUE(first.sync().isClean()) << "told once";
        QStringList held{QStringLiteral("300:"), QStringLiteral("%1:1/2").arg(400 + i)};
        for (const auto &[order, channel] : kept)
            held[0] += QStringLiteral("%1%2/%3").arg(held[0].endsWith(u':') ? "" : " ").arg(order).arg(channel);
        EXPECT_EQ(onTheCloud(), held);
        EXPECT_EQ(here.remotes(), held);
        EXPECT_EQ(onLaptop.remotes(), held);
        if (!clash)
            continue;

        // Changed again by the first, which has seen the second's buttons.
        first.setButtons("300", {{1, 5}});
        EXPECT_TRUE(first.sync().isClean());
        EXPECT_EQ(second.sync().remoteClashes,
                  (QList<Clash>{{Clash::Kind::replacedElsewhere, name, "Car", kept, Buttons{{1, 5}}}}));
        EXPECT_EQ(second.remotes().value(0), QStringLiteral("300:1/5"));
        EXPECT_TRUE(second.sync().isClean());
    }
}

// Both machines rename the memory: the second to sync keeps its name and is
// told both; the first, whose name the second replaced, is told both at its
// next pull. Each is told once.
TEST_F(SyncRemoteClashTest, ANameChangedOnBothMachinesIsToldOnBothWithBothVersions)
{
    for (const bool hereFirst : {true, false}) {
        SCOPED_TRACE(hereFirst ? "here first" : "the laptop first");
        auto [here, onLaptop] = sharedMemory(hereFirst ? 0 : 1);
        Machine &first = hereFirst ? here : onLaptop;
        Machine &second = hereFirst ? onLaptop : here;
        const QString firsts = name + QStringLiteral(" at the back");
        const QString seconds = name + QStringLiteral(" by the gate");
        for (const auto &[machine, renamed] : {std::pair{&first, firsts}, std::pair{&second, seconds}}) {
            Memory memory = runTask(machine->memories->findOne(machine->memoryId));
            memory.name = renamed;
            runTask(machine->memories->update(memory, true));
        }

        EXPECT_TRUE(first.sync().isClean());
        EXPECT_EQ(second.sync().conflicts, (QList<SyncReport::Conflict>{{"memory", seconds, "name", seconds, firsts}}));
        EXPECT_EQ(first.sync().replaced, (QList<SyncReport::Conflict>{{"memory", seconds, "name", firsts, seconds}}));
        EXPECT_TRUE(second.sync().isClean()) << "told once";
        EXPECT_TRUE(first.sync().isClean()) << "told once";
        EXPECT_EQ(runTask(first.memories->findOne(first.memoryId)).name, seconds);
    }
}

// A name sent from here that the laptop changes after it: told here once,
// and not again at the laptop's later writes. Deleted here before that pull, the record is told
// as this machine's deletion alone.
TEST_F(SyncMergeTest, AValueChangedOnTheLaptopAfterOneSentFromHereIsToldOnceAndNotBesideADeletionHere)
{
    OtherMachine laptop(tempPath(QStringLiteral("laptop.sqlite")));
    ControlBoardEntryService &entries = serviceLocator().get<ControlBoardEntryService>();
    const auto rename = [](ControlBoardEntryService &service, qint64 id, const QString &name) {
        ControlBoardEntry entry = runTask(service.findOne(id));
        entry.name = name;
        runTask(service.update(entry));
    };
    for (const bool deletedHere : {false, true}) {
        SCOPED_TRACE(deletedHere ? "deleted here before the pull" : "the laptop writes again");
        const QString name = deletedHere ? QStringLiteral("Gate deleted") : QStringLiteral("Gate kept");
        const QString mine = name + QStringLiteral(" here");
        const QString theirs = name + QStringLiteral(" on the laptop");
        const qint64 id = saveEntry(name);
        runTask(sync->syncAll());
        laptop.sync();
        const qint64 there =
            laptop.sql(QStringLiteral("SELECT id FROM control_board_entry WHERE name = '%1'").arg(name));
        rename(entries, id, mine);
        EXPECT_TRUE(runTask(sync->syncAll()).isClean());
        laptop.sync();
        rename(laptop.entries(), there, theirs);
        EXPECT_TRUE(laptop.sync().isClean());

        if (deletedHere) {
            runTask(entries.remove(id));
            const SyncReport report = runTask(sync->syncAll());
            EXPECT_TRUE(report.replaced.isEmpty());
            EXPECT_EQ(report.deletedOverChange,
                      (QList<SyncReport::DeletionOverChange>{{"control_board_entry", mine, {{"name", theirs}}}}));
            EXPECT_EQ(reportSummary(report).size(), 1);
            continue;
        }
        const SyncReport report = runTask(sync->syncAll());
        EXPECT_EQ(report.replaced,
                  (QList<SyncReport::Conflict>{{"control_board_entry", theirs, "name", mine, theirs}}));
        for (const char *write : {"renamed again", "readdressed"}) {
            SCOPED_TRACE(write);
            ControlBoardEntry entry = runTask(laptop.entries().findOne(there));
            if (qstrcmp(write, "renamed again") == 0)
                entry.name = theirs + QStringLiteral(" again");
            else
                entry.address = QStringLiteral("CC:DD");
            runTask(laptop.entries().update(entry));
            EXPECT_TRUE(laptop.sync().isClean());
            EXPECT_TRUE(runTask(sync->syncAll()).isClean()) << "one notice in all";
        }
    }
}

// Buttons changed here again while their first change was on its way: the
// next run takes the cloud's answer for this machine's own, not another
// device's change, and sends the second change.
TEST_F(SyncRemoteClashTest, ButtonsChangedAgainDuringTheirUploadAreNoClash)
{
    Machine here = sharedMemory(0).first;
    here.setButtons("300", {{1, 3}});
    bool editedOnTheWay = false;
    cloud.beforeAnswer = [&](const CloudRequest &request) {
        if (request.method == "PUT" && !std::exchange(editedOnTheWay, true))
            here.setButtons("300", {{1, 5}});
    };
    EXPECT_TRUE(here.sync().isClean());
    cloud.beforeAnswer = nullptr;
    ASSERT_TRUE(editedOnTheWay);

    EXPECT_TRUE(here.sync().isClean()) << "its own upload is no other device's change";
    EXPECT_EQ(onTheCloud().value(0), QStringLiteral("300:1/5"));
}

// The clashes of a remote and a board entry's refused deletion, each run of
// them cut once, as a process killed after the cloud took its writes: once
// settled, nothing is left marked or waiting that no run would send.
TEST_F(SyncRemoteClashTest, ClashesCutOnceLeaveNoMarkOnceSettled)
{
    struct Case {
        const char *name;
        bool deletedHere;
        bool answersLost; // else the answers never reach the file
        bool memoryDeletedElsewhere = false;
    };
    const QList<Case> cases{{"deleted on the laptop, answers lost", false, true},
                            {"deleted on the laptop, answers not stored", false, false},
                            {"deleted here, answers lost", true, true},
                            {"deleted here, answers not stored", true, false},
                            {"the memory deleted elsewhere, answers lost", false, true, true},
                            {"the memory deleted elsewhere, answers not stored", false, false, true}};
    const auto cut = [this](bool answersLost) {
        if (answersLost) {
            // The board entry's deletion stays refused.
            cloud.setFault("PUT", "/memories/{documentId}", {.cutOff = true, .times = 1});
            return;
        }
        for (const char *table : {"memory", "control_board_entry", "remote"})
            exec(QStringLiteral("CREATE TEMP TRIGGER killed_%1 BEFORE UPDATE OF to_export ON %1 WHEN NEW.to_export = 0 "
                                "BEGIN SELECT RAISE(ABORT, 'killed'); END")
                     .arg(QLatin1String(table)));
    };
    const auto healed = [this] {
        cloud.clearFaults();
        exec(QStringLiteral("DROP TRIGGER IF EXISTS killed_memory; DROP TRIGGER IF EXISTS killed_control_board_entry; "
                            "DROP TRIGGER IF EXISTS killed_remote"));
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Case &c = cases[i];
        auto [here, onLaptop] = sharedMemory(int(i));
        Machine *const deleter = c.deletedHere ? &here : &onLaptop;
        Machine *const changer = c.deletedHere ? &onLaptop : &here;
        changer->setButtons("300", {{1, 3}, {2, 4}});
        if (c.memoryDeletedElsewhere) {
            for (QJsonObject &memory : cloud.state().memories) {
                if (memory["name"].toString() == name)
                    memory = changed(memory, {{"isDeleted", true}, {"updatedAt", isoAt(5)}});
            }
        } else {
            deleter->deleteRemote("300");
        }
        // A board entry whose deletion here the cloud refuses.
        const qint64 entry = saveEntry(QStringLiteral("Gate %1").arg(i));
        here.sync();
        runTask(serviceLocator().get<ControlBoardEntryService>().remove(entry));
        cloud.setFault("PUT", "/control-board-entries/{documentId}",
                       {.status = 403, .body = R"({"error": {"status": 403, "message": "Not yours"}})"});
        for (Machine *machine : {deleter, changer, deleter, changer}) {
            cut(c.answersLost);
            try {
                machine->sync();
            } catch (const std::exception &) {
            }
            healed();
            cloud.setFault("PUT", "/control-board-entries/{documentId}",
                           {.status = 403, .body = R"({"error": {"status": 403, "message": "Not yours"}})"});
        }
        for (int settling = 0; settling < 2; ++settling) {
            deleter->sync();
            changer->sync();
        }
        cloud.clearFaults();
        EXPECT_EQ(sql(QStringLiteral("SELECT is_deleted FROM control_board_entry WHERE id = %1").arg(entry)), 0)
            << "the deletion was given up";
        expectNothingWaiting();
        if (!c.memoryDeletedElsewhere) {
            EXPECT_EQ(onTheCloud(), QStringList{QStringLiteral("%1:1/2").arg(400 + i)});
            EXPECT_EQ(here.remotes(), onTheCloud());
            EXPECT_EQ(onLaptop.remotes(), onTheCloud());
        }
        clearMemoriesAndEntries();
    }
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
