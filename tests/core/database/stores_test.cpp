/*
 * Exercises the database stores against a database file that each SetUp creates under the
 * fixture's temp path, seeded with one memory type and two users. Every test does its work inside
 * onWorker and passes in DAO pointers taken beforehand. It then checks the results through the
 * DAOs or with raw COUNT queries via scalar. The cases cover paging and searching memories,
 * folding a memory's joined rows into remotes with their buttons, the export bookkeeping of board
 * entries, rollback of a shared transaction, what a user deletion removes, and file lookups.
 */
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/daos/file_dao.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/daos/remote_button_dao.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/daos/user_dao.h"
#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "models/db/dto/memory_db_dtos.h"
#include "support/database_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;
using test::scalar;

class StoresTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        db = std::make_unique<AppDatabase>(tempPath(QStringLiteral("stores.sqlite")));
        onWorker(*db, [](SqliteConnection &c) {
            insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
            insertRow(c, UserCompanion::insert("a@x.io", "Ada", "Rossi", "a@x.io", Role::technician));
            insertRow(c, UserCompanion::insert("b@x.io", "Bea", "Verdi", "b@x.io", Role::administrator));
            return 0;
        });
    }
    // Inserts a memory for the given user and returns its row id. localTime is in seconds since
    // the epoch. serverTime, when given, is also in seconds and is scaled by 1,000,000 into the
    // microseconds ServerTime holds, so 5000 becomes 5,000,000,000.
    qint64 addMemory(const QString &name, qint64 user, qint64 localTime, std::optional<qint64> serverTime = {})
    {
        return onWorker(*db, [=](SqliteConnection &c) {
            MemoryCompanion m = MemoryCompanion::insert(name, 1, user);
            m.updatedAtLocal = QDateTime::fromSecsSinceEpoch(localTime);
            if (serverTime)
                m.updatedAtServer = std::optional(ServerTime{*serverTime * 1000000});
            return insertRow(c, m);
        });
    }
    // Returns the names of one page of memories in the store's order. A page of -1 returns every
    // match. search and user narrow the rows when set, and codes makes the search also look at
    // linked remote codes. The DAO pointer is taken on the calling thread and only used inside the
    // worker lambda.
    QStringList listNames(int page, std::optional<QString> search, std::optional<qint64> user, bool codes = false)
    {
        MemoryDao *dao = &db->memoryDao();
        return onWorker(*db, [=](SqliteConnection &) {
            QStringList names;
            for (const MemoryJoined &row : dao->findAll(page, search, user, codes))
                names << row.memory.name;
            return names;
        });
    }
    // Recreated in every SetUp, so no rows carry over from one test to the next.
    std::unique_ptr<AppDatabase> db;
};

TEST_F(StoresTest, MemoryPagesFollowTheServerOrderAndHoldTen)
{
    // Zero padding gives names M00 to M22, with local times 1000 to 1022, so a higher number is a
    // newer memory.
    for (int i = 0; i < 23; ++i)
        addMemory(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), 1, 1000 + i);
    addMemory(QStringLiteral("Server-newest"), 1, 10, 5000); // a server time wins over a newer local one
    // Belongs to user 2, so it only counts when no user filter is given.
    addMemory(QStringLiteral("Other user"), 2, 9000);

    // Expected order for user 1: Server-newest, then M22 down to M00, ten per page.
    const QStringList page0 = listNames(0, std::nullopt, 1);
    ASSERT_EQ(page0.size(), 10);
    EXPECT_EQ(page0.first(), QStringLiteral("Server-newest"));
    EXPECT_EQ(page0.at(1), QStringLiteral("M22"));
    // Page 2 skips 20 rows. Index 0 is Server-newest and index k is M(23-k), so index 20 is M03.
    EXPECT_EQ(listNames(2, std::nullopt, 1).first(), QStringLiteral("M03")) << "page 2 begins with the 21st";
    // -1 turns paging off: 23 numbered memories plus Server-newest make 24 for user 1, and Other
    // user raises it to 25 without a filter.
    EXPECT_EQ(listNames(-1, std::nullopt, 1).size(), 24);
    EXPECT_EQ(listNames(-1, std::nullopt, std::nullopt).size(), 25);
    // Page 5 starts at row 50, past all 24 rows, and is expected to give an empty list rather than
    // fail.
    EXPECT_TRUE(listNames(5, std::nullopt, 1).isEmpty());
}

TEST_F(StoresTest, MemorySearchMatchesNamesOrRemoteCodesOncePerMemory)
{
    const qint64 garage = addMemory(QStringLiteral("Garage 50%"), 1, 100);
    addMemory(QStringLiteral("Gate_A"), 1, 101);
    addMemory(QStringLiteral("garden"), 1, 102);
    // Both codes contain 777 and both remotes link to Garage 50% only, so a code search hits that
    // memory through two joined rows.
    onWorker(*db, [garage](SqliteConnection &c) {
        for (const char *code : {"777001", "777002"}) {
            const qint64 remote = insertRow(c, RemoteCompanion::insert("R", code, "physical"));
            insertRow(c, MemoryRemoteRelationCompanion::insert(garage, remote));
        }
        return 0;
    });
    struct Case {
        QString search;
        bool codes;
        QStringList expected;
    };
    // Expected names are newest first: garden (102), Gate_A (101), Garage 50% (100). A name search
    // for 777 finds nothing because only the codes contain it.
    const std::vector<Case> cases{
        {QStringLiteral("GAR"), false, {"garden", "Garage 50%"}}, // case-insensitive ASCII
        {QStringLiteral("Ga_e"), false, {"Gate_A"}},              // "_" is a wildcard
        {QStringLiteral("50%"), false, {"Garage 50%"}},
        {QStringLiteral("777"), false, {}},
        {QStringLiteral("777"), true, {"Garage 50%"}}, // two matching remotes, listed once
        {QString(), false, {"garden", "Gate_A", "Garage 50%"}},
        {QStringLiteral("' OR 1=1 --"), true, {}}, // bound, never spliced
    };
    // A page of -1 lists every match for user 1, so the whole result list is compared, order
    // included.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        EXPECT_EQ(listNames(-1, c.search, 1, c.codes), c.expected);
    }
}

TEST_F(StoresTest, MemoryDetailGroupsRemotesWithTheirButtonsOfThatMemoryOnly)
{
    const qint64 memory = addMemory(QStringLiteral("Home"), 1, 100);
    const qint64 other = addMemory(QStringLiteral("Shop"), 1, 100);
    RemoteButtonDao *buttons = &db->remoteButtonDao();
    MemoryDao *dao = &db->memoryDao();
    const auto record = onWorker(*db, [=](SqliteConnection &c) {
        const qint64 withButtons = insertRow(c, RemoteCompanion::insert("A", "1", "physical"));
        const qint64 without = insertRow(c, RemoteCompanion::insert("B", "2", "virtual"));
        // withButtons is passed twice. The checks below expect it to show up once, holding two
        // buttons.
        dao->insertRemotes(memory, {withButtons, without, withButtons});
        // Buttons 1 and 2 tie withButtons to this memory. Button 3 ties the same remote to the
        // other memory, so it must not appear here.
        for (qint64 order : {1, 2})
            buttons->insertRelationships(buttons->insert(order, order), withButtons, memory);
        buttons->insertRelationships(buttons->insert(3, 3), withButtons, other);

        // findOne returns joined rows in which remote and button may be empty. The loop folds them
        // into one group per remote, in the order remotes first appear.
        const QList<MemoryJoined> rows = dao->findOne(memory);
        QList<RemoteGroup> groups;
        for (const MemoryJoined &row : rows) {
            // A row without a remote adds no group.
            if (!row.remote)
                continue;
            // Groups are matched by remote id, so several rows for one remote add to the same
            // group.
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [&](const RemoteGroup &g) { return g.remote.id == row.remote->id; });
            // A new group starts with no button list, so a remote without buttons keeps nullopt
            // instead of an empty list, which the checks on b rely on.
            if (it == groups.end())
                it = groups.insert(groups.end(), RemoteGroup{*row.remote, std::nullopt});
            if (row.button) {
                // The list is created only when the first button of that remote arrives.
                if (!it->buttons)
                    it->buttons.emplace();
                it->buttons->append(*row.button);
            }
        }
        // Memory, type and user are read from the first row. That row exists because the memory
        // was just inserted; on an empty result, first() is not valid.
        return MemoryDbDTO::fromDb(rows.first().memory, rows.first().memoryType, groups, rows.first().user);
    });
    ASSERT_TRUE(record.remoteRecords().has_value());
    ASSERT_EQ(record.remoteRecords()->size(), 2) << "a repeated link is kept once";
    const RemoteDbDTO &a = record.remoteRecords()->at(0);
    const RemoteDbDTO &b = record.remoteRecords()->at(1);
    ASSERT_TRUE(a.buttons().has_value());
    EXPECT_EQ(a.buttons()->size(), 2) << "the button stored for another memory does not appear";
    // b got no buttons, so its list stays absent, and its upsert request carries an empty button
    // list.
    EXPECT_FALSE(b.buttons().has_value());
    EXPECT_EQ(b.type(), RemoteType::virtual_);
    EXPECT_TRUE(b.toUpsertApiRequest().buttons.isEmpty());
    EXPECT_THROW(record.toUpdateApiRequest(), UnknownFailure);
}

TEST_F(StoresTest, BoardEntryExportBookkeeping)
{
    ControlBoardDao *dao = &db->controlBoardDao();
    onWorker(*db, [dao](SqliteConnection &c) {
        const qint64 model = insertRow(c, ControlBoardModelCompanion::insert("B1", "{}", "Model"));
        // This configuration text is the one the final check expects to survive the server update.
        const qint64 linked = dao->insert("Gate", "AA:BB", "{\"parameters\":[]}", "1.2");
        // Links are set by insert-or-replace, so the second user call for the same entry swaps the
        // owner rather than adding one, as the email check on user 2 shows.
        dao->insertOrReplaceUser(linked, 1);
        dao->insertOrReplaceModel(linked, model);
        dao->insertOrReplaceUser(linked, 2); // replaces the owner
        // This entry gets an owner but no model, which keeps it out of the export list and out of
        // findOne.
        const qint64 unlinked = dao->insert("Loose", "CC", "", "");
        dao->insertOrReplaceUser(unlinked, 1);

        EXPECT_EQ(dao->findAllToExport().size(), 1) << "an entry without a model link is never exported";
        EXPECT_EQ(dao->findOne(linked)->user.email, QStringLiteral("b@x.io"));
        // findOne needs the model link as well, so the unlinked entry is not found even though its
        // row exists.
        EXPECT_FALSE(dao->findOne(unlinked).has_value());

        // deleteLocal only flags the row. findAll stops listing it, while findOne still returns it
        // with isDeleted set and it stays in the export list.
        dao->deleteLocal(linked);
        EXPECT_TRUE(dao->findAll(-1, QString(), std::nullopt).isEmpty());
        EXPECT_TRUE(dao->findOne(linked)->entry.isDeleted);
        EXPECT_EQ(dao->findAllToExport().size(), 1) << "a soft-deleted entry still goes up";

        // Storing server metadata leaves toExport set. Only markAsExported with the entry's id
        // clears it, and an empty id list changes nothing.
        dao->updateServerMetadata(linked, 7, "doc-7");
        EXPECT_TRUE(dao->findOne(linked)->entry.toExport);
        dao->markAsExported({});
        EXPECT_EQ(dao->findAllToExport().size(), 1);
        dao->markAsExported({linked});
        EXPECT_TRUE(dao->findAllToExport().isEmpty());
        // Marking the entry as exported keeps the document id that updateServerMetadata stored.
        EXPECT_EQ(dao->findOne(linked)->entry.serverDocumentId, QStringLiteral("doc-7"));

        // A partial entry whose id selects the row that updateFromServer changes.
        ControlBoardEntryCompanion server;
        server.id = linked;
        server.name = QStringLiteral("From server");
        server.address = QStringLiteral("DD");
        server.isDeleted = false;
        server.configuration = QStringLiteral("ignored");
        // The name comes from the server row but the stored configuration stays, so the "ignored"
        // text never lands.
        dao->updateFromServer(server);
        const auto row = dao->findOne(linked)->entry;
        EXPECT_EQ(row.name, QStringLiteral("From server"));
        EXPECT_EQ(row.configuration, QStringLiteral("{\"parameters\":[]}"))
            << "a server update keeps the configuration";
        return 0;
    });
}

TEST_F(StoresTest, StoresComposeInOneTransactionThatRollsBackAsAWhole)
{
    ControlBoardDao *entries = &db->controlBoardDao();
    MemoryDao *memories = &db->memoryDao();
    // The lambda throws after three writes. runTask rethrows the error, and every write must be
    // undone, including those of the nested transaction.
    EXPECT_THROW(test::runTask(db->transaction([=](SqliteConnection &) {
                     const qint64 entry = entries->insert("Gate", "A", "", "");
                     entries->insertOrReplaceUser(entry, 1); // a nested transaction
                     memories->insert("Mem", std::nullopt, 1, 1, false);
                     throw std::runtime_error("upload failed");
                 })),
                 std::runtime_error);
    // Counted in a separate worker call after the transaction ended, so the counts show only what
    // was committed.
    onWorker(*db, [](SqliteConnection &c) {
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM control_board_entry")), 0);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM control_board_entry_user_relation")), 0);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM memory")), 0);
        return 0;
    });
}

TEST_F(StoresTest, DeletingAUserTakesItsMemoriesAndEntriesButKeepsRemotes)
{
    const qint64 memory = addMemory(QStringLiteral("Home"), 1, 100);
    const qint64 kept = addMemory(QStringLiteral("Other"), 2, 100);
    UserDao *users = &db->userDao();
    onWorker(*db, [=](SqliteConnection &c) {
        // One remote linked to a memory of each user, so it must outlive user 1 and keep its link
        // to user 2's memory.
        const qint64 remote = insertRow(c, RemoteCompanion::insert("A", "1", "physical"));
        insertRow(c, MemoryRemoteRelationCompanion::insert(memory, remote));
        insertRow(c, MemoryRemoteRelationCompanion::insert(kept, remote));
        // The button is tied to both the remote and user 1's memory, so it is expected to go with
        // that memory.
        RemoteButtonCompanion button = RemoteButtonCompanion::insert(1, 1);
        button.remote = remote;
        button.memory = memory;
        insertRow(c, button);
        const qint64 entry = insertRow(c, ControlBoardEntryCompanion::insert("E", "A"));
        insertRow(c, ControlBoardEntryUserRelationCompanion::insert(entry, 1));
        insertRow(c, ControlBoardEntryModelRelationCompanion::insert(entry, 1));
        // After this, user 1, its memory, that memory's remote link and button, its board entry
        // and the entry's model relation must be gone. The remote and user 2's memory with its
        // link stay.
        users->deleteOne(1);
        for (const char *sql :
             {"SELECT COUNT(*) FROM user WHERE id = 1", "SELECT COUNT(*) FROM remote_button",
              "SELECT COUNT(*) FROM control_board_entry", "SELECT COUNT(*) FROM control_board_entry_model_relation"})
            EXPECT_EQ(scalar(c, QLatin1String(sql)), 0) << sql;
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM memory")), 1);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM memory_remote_relation")), 1);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM remote")), 1);
        return 0;
    });
}

TEST_F(StoresTest, FileLookupsSeeLiveRowsAndFindOneMatchesThePathExactly)
{
    FileDao *files = &db->fileDao();
    onWorker(*db, [files](SqliteConnection &) {
        const qint64 hex = files->insert(QStringLiteral("a/b/FW.hex"));
        files->insert(QStringLiteral("a/bc.hex"));
        // findAll matches a plain text prefix, so "a/b" also hits "a/bc.hex". The second argument
        // names the file scope.
        EXPECT_EQ(files->findAll(QStringLiteral("a/b"), QStringLiteral("firmware")).size(), 2) << "a text prefix";
        // An empty prefix matches every live row in the scope.
        EXPECT_EQ(files->findAll(QString(), QStringLiteral("firmware")).size(), 2);
        // findOne needs the whole path and compares it case-sensitively.
        EXPECT_FALSE(files->findOne(QStringLiteral("a/b")).has_value());
        EXPECT_FALSE(files->findOne(QStringLiteral("a/b/fw.hex")).has_value());
        EXPECT_TRUE(files->findOne(QStringLiteral("a/b/FW.hex")).has_value());
        // Expected to report 1 for the single row. After that the file no longer shows up by path
        // or by id.
        EXPECT_EQ(files->markAsDeleted(hex), 1);
        EXPECT_FALSE(files->findOne(QStringLiteral("a/b/FW.hex")).has_value());
        EXPECT_FALSE(files->findOneBy("id", hex).has_value());
        return 0;
    });
}

} // namespace
} // namespace kelvora
