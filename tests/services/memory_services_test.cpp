/*
 * Runs the memory, memory-type, remote, remote-button and user services end to end against a real
 * SQLite file and a local cloud double, all resolved through the service locator that
 * registerAppServices fills. Each test of the fixture starts a keychain, the cloud double and a
 * fresh database, then seeds the cloud with one current user. Most tests call signIn to store that
 * user and a memory type before saving memories. The helpers read rows back with SQL run on the
 * database worker through onWorker, so assertions check what was committed rather than what a
 * service returned. The tests cover local saves and their atomicity, paged pulls with a sync
 * watermark, per-item pull failures, uploads, and the container's shared instances.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QJsonArray>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/remote_data_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/network/api_error.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/json_support.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudDouble;
using test::CloudRequest;
using test::CloudResponse;
using test::jsonObject;
using test::onWorker;
using test::runTask;

// Must equal the e-mail in test::kUserJson: signIn stores this e-mail as the current one after
// pulling that user, and findMe looks the user up by the stored e-mail.
const QString kEmail = QStringLiteral("ada@example.com");

using test::changed;

// A time after any watermark a pull made so far leaves.
QString later()
{
    // A full hour of margin keeps the stamp strictly after a watermark taken from records pulled
    // moments earlier, even though the second pull runs later in the same test.
    return QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs);
}

QJsonObject buttonJson(const QString &documentId, int order, int channel)
{
    // Keeps the shared button fixture and overrides only its document id and the two fields that
    // buttonsOf prints, so buttons built here differ by identity, order and channel.
    return changed(jsonObject(test::kButtonJson), {{"documentId", documentId}, {"order", order}, {"channel", channel}});
}

QJsonObject remoteRecord(const QString &documentId, const QString &code, const QJsonArray &buttons)
{
    // The name "R " + code matches what remote() builds locally, so pulled and locally made
    // remotes read alike; the name "R 1" asserted after a remote pull relies on this.
    return changed(jsonObject(test::remoteJson()),
                   {{"documentId", documentId}, {"code", code}, {"name", "R " + code}, {"remoteButtons", buttons}});
}

QJsonObject memoryRecord(const QString &documentId, const QString &name, const QJsonArray &remotes)
{
    // The nested remotes array carries each remote with its own buttons, the full shape that a
    // memory pull stores.
    return changed(jsonObject(test::memoryJson()), {{"documentId", documentId}, {"name", name}, {"remotes", remotes}});
}

// Serves a list in pages of two whatever the limit asked, so that a few
// records make several pages; pages listed in `empty` come back empty but
// not last.
void servePagesOfTwo(CloudDouble &cloud, const QString &path, QList<QJsonObject> *records, QList<int> empty = {})
{
    cloud.addRoute("GET", path, [records, empty](const CloudRequest &request) {
        // The offset is read as a page number, not a row index: the pulls ask for offsets 0, 1, 2,
        // 3 one page at a time, and the assertion on the memory-type pull expects exactly that.
        const int page = request.queryValue(QStringLiteral("offset")).toInt();
        int skipped = 0;
        // Empty pages before this one consume no records, so the data after them is not skipped.
        for (int e : empty)
            skipped += e < page ? 1 : 0;
        QJsonArray data;
        // Five records with empty = {1}: page 0 gives records 0–1, page 1 gives none and is not
        // last, page 2 has skipped = 1 so first = 2 and gives records 2–3, page 3 gives record 4
        // and is last because 4 + 2 >= 5.
        const int first = (page - skipped) * 2;
        if (!empty.contains(page)) {
            for (int i = first; i < first + 2 && i < records->size(); ++i)
                data.append(records->at(i));
        }
        // An empty listed page is never reported as last, which forces the client to ask for the
        // next page.
        const bool last = !empty.contains(page) && first + 2 >= records->size();
        // The pagination block always reports a limit of 2, whatever limit the request asked for.
        return CloudResponse::json(QJsonObject{
            {"data", data},
            {"pagination",
             QJsonObject{{"total", records->size()}, {"limit", 2}, {"offset", page}, {"isLastPage", last}}},
        });
    });
}

// Gives each test its own keychain, cloud double and database file, plus helpers that build
// entities and read tables directly so results are checked at the storage level.
class MemoryServicesTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // ASSERT in SetUp stops the test before its body if the environment cannot start. The
        // cloud must be running before registration because its baseUrl is passed in.
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        ASSERT_TRUE(registerAppServices(
            {.databasePath = tempPath(QStringLiteral("services.sqlite")), .cloudBaseUrl = cloud.baseUrl()}));
        // Runs after registration and before any test body, so every test starts with a cloud that
        // has one user and a current-user entry.
        cloud.state().seed(QJsonObject{{"users", QJsonArray{jsonObject(test::kUserJson)}}, {"currentUser", "u3"}});
    }

    // Each accessor resolves its service from the locator on every call. The container test shows
    // that each type resolves to one shared instance.
    static AppDatabase &db() { return serviceLocator().get<AppDatabase>(); }
    static MemoryService &memories() { return serviceLocator().get<MemoryService>(); }
    static MemoryTypeService &memoryTypes() { return serviceLocator().get<MemoryTypeService>(); }
    static RemoteService &remotes() { return serviceLocator().get<RemoteService>(); }
    static RemoteButtonService &buttons() { return serviceLocator().get<RemoteButtonService>(); }
    static UserService &users() { return serviceLocator().get<UserService>(); }

    // The signed-in user "ada" and the memory type of size 30, stored locally.
    void signIn()
    {
        // pullOne returns the local row id. Keeping the user and type ids lets newMemory fill its
        // foreign keys, so signIn must run before newMemory.
        userId = runTask(users().pullOne(UserApiDTO::fromJson(jsonObject(test::kUserJson))));
        typeId = runTask(memoryTypes().pullOne(MemoryTypeApiDTO::fromJson(jsonObject(test::kMemoryTypeJson))));
        // Stored last: findMe needs both this e-mail and the user row pulled above.
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(kEmail));
    }

    static qint64 count(const QString &sql)
    {
        // Returns the first column of the first row as an integer. It is also used to read a
        // single id or flag, not only COUNT(*).
        return onWorker(db(), [sql](SqliteConnection &c) { return test::scalar(c, sql); });
    }
    // The first column of every row, as text.
    static QStringList column(const QString &sql)
    {
        return onWorker(db(), [sql](SqliteConnection &c) {
            SqlQuery query(c, sql);
            QStringList values;
            while (query.next())
                values.append(query.row().isNull(0) ? QStringLiteral("null") : query.row().text(0));
            return values;
        });
    }
    static void exec(const QString &sql)
    {
        onWorker(db(), [sql](SqliteConnection &c) {
            c.exec(sql);
            return 0;
        });
    }
    // "code:order:channel" of every button of a memory, in code and order.
    static QStringList buttonsOf(qint64 memoryId)
    {
        // Filters on the button's memory, so the same remote used in another memory adds nothing
        // here. The ORDER BY makes list comparisons deterministic.
        return column(
            QStringLiteral("SELECT r.code || ':' || b.\"order\" || ':' || b.channel FROM remote_button b "
                           "JOIN remote r ON r.id = b.remote WHERE b.memory = %1 ORDER BY r.code, b.\"order\"")
                .arg(memoryId));
    }
    static QStringList linkedCodes(qint64 memoryId)
    {
        // Reads the link table on its own. A remote can be linked with no buttons, like code 300
        // in the create test.
        return column(QStringLiteral("SELECT r.code FROM memory_remote_relation l JOIN remote r ON r.id = l.remote "
                                     "WHERE l.memory = %1 ORDER BY r.code")
                          .arg(memoryId));
    }
    // Every row of the tables a save or a pull writes, to show that a failed
    // one changed nothing.
    static QStringList snapshot()
    {
        // Uses the raw SQLite API so that SELECT * yields every column without naming the schema.
        // Each row becomes "table|value|value…" for a plain equality check between two snapshots.
        return onWorker(db(), [](SqliteConnection &c) {
            QStringList rows;
            for (const char *table :
                 {"memory", "remote", "remote_button", "memory_remote_relation", "memory_type", "user"}) {
                sqlite3_stmt *statement = nullptr;
                // Table names are double-quoted as identifiers. ORDER BY rowid makes two snapshots
                // of unchanged tables line up row for row.
                const QByteArray sql = QByteArray("SELECT * FROM \"") + table + "\" ORDER BY rowid";
                // EXPECT instead of ASSERT because gtest's fatal assertions can only be used in
                // functions returning void, and this lambda returns a list.
                EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &statement, nullptr), SQLITE_OK);
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    QStringList values{QLatin1String(table)};
                    for (int i = 0; i < sqlite3_column_count(statement); ++i)
                        values.append(
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
                    rows.append(values.join(u'|'));
                }
                // Each statement is finalized before the next table is prepared.
                sqlite3_finalize(statement);
            }
            return rows;
        });
    }

    // std::nullopt for remotes means that no list was given, which is not the same as an empty
    // list. The typeId and userId from signIn become the memory's foreign keys.
    Memory newMemory(const QString &name, std::optional<QList<Remote>> remoteList) const
    {
        Memory memory;
        memory.name = name;
        memory.address = QStringLiteral("Via Po 2");
        memory.memoryType.id = typeId;
        memory.user.id = userId;
        memory.remotes = std::move(remoteList);
        return memory;
    }
    // Without an id the remote is new. With one, saves match it to an existing row. The counter
    // "7" is what the remote test reads back.
    static Remote remote(const QString &code, QList<RemoteButton> remoteButtons, std::optional<qint64> id = {})
    {
        Remote r;
        r.id = id;
        r.name = QStringLiteral("R ") + code;
        r.code = code;
        r.counter = QStringLiteral("7");
        r.remoteButtons = std::move(remoteButtons);
        return r;
    }
    // Only order and channel are set, with no document id, so the button is purely local.
    static RemoteButton button(int order, int channel)
    {
        RemoteButton b;
        b.order = order;
        b.channel = channel;
        return b;
    }

    CloudDouble cloud;
    // Both ids stay 0 until signIn runs.
    qint64 userId = 0;
    qint64 typeId = 0;
};

// Wraps a task of any result type in a Task<> that awaits it and drops its value.
template <class T> QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// ----- users

TEST_F(MemoryServicesTest, FindMeReadsTheUserOfTheStoredEmail)
{
    // The two missing pieces fail in different ways: with no stored e-mail the error is a
    // StorageNotFoundFailure, and with an e-mail but no user row it is a DbNotFoundFailure.
    EXPECT_THROW(runTask(users().findMe()), StorageNotFoundFailure);
    runTask(serviceLocator().get<AppService>().setCurrentUserEmail(kEmail));
    // try/catch instead of EXPECT_THROW so the failure's message can be checked.
    try {
        runTask(users().findMe());
        ADD_FAILURE() << "no row yet";
    } catch (const DbNotFoundFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("No user found in local database"));
    }

    signIn();
    const User me = runTask(users().findMe());
    EXPECT_EQ(me.id, userId);
    EXPECT_EQ(me.email, kEmail);
    EXPECT_EQ(me.role, Role::administrator);
    EXPECT_TRUE(me.hasCloud);

    // A pull of the same e-mail updates the row it has.
    const QJsonObject renamed =
        changed(jsonObject(test::kUserJson), {{"firstname", "Adele"}, {"role", "technician"}, {"hasCloud", false}});
    EXPECT_EQ(runTask(users().pullOne(UserApiDTO::fromJson(renamed))), userId);
    const User again = runTask(users().findMe());
    EXPECT_EQ(again.firstname, QStringLiteral("Adele"));
    EXPECT_EQ(again.role, Role::technician);
    EXPECT_FALSE(again.hasCloud);
    // A single row after the pull shows the matching user was updated in place, not inserted
    // again.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM user")), 1);
}

TEST_F(MemoryServicesTest, DeleteMeRemovesLocalDataOnlyAfterTheServerAgreed)
{
    // With no stored e-mail, deleteMe fails before it contacts the cloud.
    EXPECT_THROW(runTask(users().deleteMe()), StorageNotFoundFailure);
    EXPECT_TRUE(cloud.requests().isEmpty()) << "nothing is sent without a signed-in user";

    signIn();
    const qint64 memoryId =
        runTask(memories().create(newMemory("Garage", QList<Remote>{remote("100", {button(1, 1)})})));

    // The fault applies once: the first deleteMe gets a 500 and throws ApiError with all local
    // rows intact, and the second call reaches the server again and succeeds.
    cloud.setFault("DELETE", "/users/me", {.status = 500, .times = 1});
    EXPECT_THROW(runTask(users().deleteMe()), ApiError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM user")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM memory")), 1);

    runTask(users().deleteMe());
    // Two DELETE requests in total: the failed one and the one that succeeded.
    EXPECT_EQ(cloud.requestsTo("DELETE", "/users/me").size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM user")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM memory")), 0);
    EXPECT_TRUE(buttonsOf(memoryId).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM memory_remote_relation")), 0);
    // The memory, its buttons and its links are gone, but the remote row survives the account
    // deletion.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM remote")), 1) << "remotes stay";
}

// ----- memories saved locally

TEST_F(MemoryServicesTest, CreateStoresTheMemoryWithItsRemotesAndButtons)
{
    signIn();
    const qint64 existing = runTask(remotes().create(remote("200", {})));
    // Soft-deletes the remote and clears its export flag, so the save below has to find it by id
    // anyway and mark it for export again.
    exec(QStringLiteral("UPDATE remote SET is_deleted = 1, to_export = 0 WHERE id = %1").arg(existing));

    const QList<Remote> list{
        remote("100", {button(1, 1), button(2, 3)}), // new
        remote("201", {button(1, 2)}, existing),     // a deleted row still counts: updated
        remote("300", {}, 9999),                     // an id no row has: created
        remote("201", {button(4, 4)}, existing),     // listed twice: linked once, buttons of the last
    };
    // The existing row's code changes from 200 to 201 because the entry carrying its id updates
    // it. 9999 matches no row, so 300 is inserted. The duplicate 201 counts once and keeps only
    // its last button, 4:4.
    const qint64 id = runTask(memories().create(newMemory("Garage", list)));

    EXPECT_EQ(linkedCodes(id), (QStringList{"100", "201", "300"}));
    EXPECT_EQ(buttonsOf(id), (QStringList{"100:1:1", "100:2:3", "201:4:4"}));
    // Ordered by id, the reused row comes first. Every remote the save touched ends with to_export
    // = 1, including the one that had 0.
    EXPECT_EQ(column(QStringLiteral("SELECT code || ':' || to_export FROM remote ORDER BY id")),
              (QStringList{"201:1", "100:1", "300:1"}));
    EXPECT_EQ(count(QStringLiteral("SELECT to_export FROM memory WHERE id = %1").arg(id)), 1);

    const Memory stored = runTask(memories().findOne(id));
    EXPECT_EQ(stored.id, id);
    EXPECT_EQ(stored.name, QStringLiteral("Garage"));
    EXPECT_EQ(stored.memoryType.size, 30);
    EXPECT_EQ(stored.user.email, kEmail);
    ASSERT_TRUE(stored.remotes);
    EXPECT_EQ(stored.remotes->size(), 3);

    // Without remotes nothing is linked and nothing fails.
    const qint64 bare = runTask(memories().create(newMemory("Empty", std::nullopt)));
    EXPECT_TRUE(linkedCodes(bare).isEmpty());
    // A memory saved without remotes reads back with no list at all, not an empty one.
    EXPECT_FALSE(runTask(memories().findOne(bare)).remotes.has_value());
}

TEST_F(MemoryServicesTest, UpdateReplacesRemotesUnlessSkippedOrEmpty)
{
    signIn();
    const qint64 id = runTask(memories().create(newMemory("Garage", QList<Remote>{remote("100", {button(1, 1)})})));
    Memory memory = runTask(memories().findOne(id));
    const QStringList before = buttonsOf(id);
    // Clears the flag so the next check shows that the update set it back to 1.
    exec(QStringLiteral("UPDATE memory SET to_export = 0"));

    // Name and address only, also when the entity carries other remotes.
    memory.name = QStringLiteral("Box");
    memory.address = QStringLiteral("Via Roma 1");
    memory.remotes = QList<Remote>{remote("555", {button(2, 2)})};
    // The second argument true leaves remotes alone: the buttons stay the same and no row for code
    // 555 is created. The call still returns the memory's id.
    EXPECT_EQ(runTask(memories().update(memory, true)), id);
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || address || ':' || to_export FROM memory")),
              QStringList{"Box:Via Roma 1:1"});
    EXPECT_EQ(buttonsOf(id), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM remote")), 1);

    // An empty list keeps links and buttons.
    memory.remotes = QList<Remote>();
    // An empty list is treated like skipping: the links and buttons stay.
    runTask(memories().update(memory));
    EXPECT_EQ(buttonsOf(id), before);

    // A list replaces them: the stored remote keeps its row and gets new buttons.
    Remote kept = runTask(memories().findOne(id)).remotes->first();
    kept.remoteButtons = QList<RemoteButton>{button(3, 4)};
    memory.remotes = QList<Remote>{kept, remote("555", {button(1, 1)})};
    runTask(memories().update(memory));
    EXPECT_EQ(buttonsOf(id), (QStringList{"100:3:4", "555:1:1"}));
    EXPECT_EQ(linkedCodes(id), (QStringList{"100", "555"}));

    // No id: refused before any database work.
    const QStringList rows = snapshot();
    Memory unsaved = newMemory("New", std::nullopt);
    try {
        runTask(memories().update(unsaved));
        ADD_FAILURE() << "expected an argument error";
    } catch (const DbNotFoundFailure &error) {
        // A missing id is reported as a DbNotFoundFailure with this message, not as an argument
        // error type.
        EXPECT_EQ(error.message(), "Memory id cannot be null for update operation.");
    }
    EXPECT_EQ(snapshot(), rows);

    // An id that no row has also fails, and it also writes nothing.
    unsaved.id = 4242;
    EXPECT_THROW(runTask(memories().update(unsaved)), DbNotFoundFailure);
    EXPECT_EQ(snapshot(), rows);
}

TEST_F(MemoryServicesTest, TheSameRemoteKeepsItsOwnButtonsInEachMemory)
{
    signIn();
    const qint64 first = runTask(memories().create(newMemory("A", QList<Remote>{remote("100", {button(1, 1)})})));
    // The read-back remote carries its id, so memory B reuses the same remote row with its own
    // buttons.
    Remote shared = runTask(memories().findOne(first)).remotes->first();
    shared.remoteButtons = QList<RemoteButton>{button(1, 2), button(2, 3)};
    const qint64 second = runTask(memories().create(newMemory("B", QList<Remote>{shared})));

    Memory a = runTask(memories().findOne(first));
    a.remotes->first().remoteButtons = QList<RemoteButton>{button(4, 4)};
    // Buttons belong to a (remote, memory) pair, so replacing A's buttons leaves B's 1:2 and 2:3
    // untouched while there is still one remote row.
    runTask(memories().update(a));

    EXPECT_EQ(buttonsOf(first), QStringList{"100:4:4"});
    EXPECT_EQ(buttonsOf(second), (QStringList{"100:1:2", "100:2:3"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM remote")), 1);
}

TEST_F(MemoryServicesTest, ASaveThatFailsMidwayWritesNothing)
{
    signIn();
    const qint64 id = runTask(memories().create(newMemory("Garage", QList<Remote>{remote("100", {button(1, 1)})})));
    // The database refuses the second button of the save.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse_channel BEFORE INSERT ON remote_button WHEN NEW.channel = 99 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QStringList rows = snapshot();

    Memory memory = runTask(memories().findOne(id));
    memory.name = QStringLiteral("Renamed");
    // Remote 300 and its valid button come first, then 100 with channel 99, so the rename, a new
    // remote row and a button would already be written when the trigger aborts. The snapshot shows
    // all of it was rolled back.
    memory.remotes = QList<Remote>{remote("300", {button(1, 5)}), remote("100", {button(1, 99)})};
    EXPECT_ANY_THROW(runTask(memories().update(memory)));
    EXPECT_EQ(snapshot(), rows) << "old buttons and links kept, no new remote, no rename";

    // A create that aborts on its button leaves no memory row, remote 400 or link behind.
    EXPECT_ANY_THROW(runTask(memories().create(newMemory("New", QList<Remote>{remote("400", {button(1, 99)})}))));
    EXPECT_EQ(snapshot(), rows);
}

TEST_F(MemoryServicesTest, ListsAndLookups)
{
    signIn();
    int code = 0;
    // ++code gives the three memories remote codes 1, 2 and 3.
    for (const char *name : {"Garage", "Gate", "Door"})
        runTask(memories().create(newMemory(QLatin1String(name), QList<Remote>{remote(QString::number(++code), {})})));

    FindAllRequest request;
    // Lowercase "ga" matches "Garage" and "Gate" only through their capital "Ga", so the search
    // ignores case. "Door" does not match.
    request.filters = {{QStringLiteral("search"), QStringLiteral("ga")}, {QStringLiteral("userId"), userId}};
    QStringList names;
    for (const MemorySimple &memory : runTask(memories().findAll(request)))
        names.append(memory.name);
    // Sorted because the order of findAll's results is not under test here.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Garage", "Gate"}));

    // The user filter alone removes everything when no memory belongs to that id.
    request.filters = {{QStringLiteral("userId"), userId + 1}};
    EXPECT_TRUE(runTask(memories().findAll(request)).isEmpty());

    try {
        runTask(memories().findOne(77));
        ADD_FAILURE() << "expected not found";
    } catch (const DbNotFoundFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Memory with id 77 not found in local database."));
    }
}

// ----- remotes and buttons

TEST_F(MemoryServicesTest, RemotesCreateUpdateAndFindByCode)
{
    signIn();
    const qint64 id = runTask(remotes().create(remote("123", {})));
    // Looked up by code, the remote gives back the id that create returned.
    Remote found = runTask(remotes().findOneByCode(QStringLiteral("123")));
    EXPECT_EQ(found.id, id);
    EXPECT_EQ(found.counter, QStringLiteral("7"));

    found.name = QStringLiteral("Blue");
    found.type = RemoteType::virtual_;
    // update returns the row's id, and the new name and type are read back by code.
    EXPECT_EQ(runTask(remotes().update(found)), id);
    const Remote updated = runTask(remotes().findOneByCode(QStringLiteral("123")));
    EXPECT_EQ(updated.name, QStringLiteral("Blue"));
    EXPECT_EQ(updated.type, RemoteType::virtual_);

    try {
        runTask(remotes().findOneByCode(QStringLiteral("999")));
        ADD_FAILURE() << "expected a failure";
    } catch (const DbNotFoundFailure &error) {
        EXPECT_EQ(error.message(), "Remote with code 999 not found");
    }
    try {
        // An update whose id has no row fails and names the id in its message.
        runTask(remotes().update(remote("1", {}, 555)));
        ADD_FAILURE() << "expected not found";
    } catch (const DbNotFoundFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Remote with id 555 not found in local database."));
    }

    const qint64 memoryId = runTask(memories().create(newMemory("Garage", QList<Remote>{updated})));
    // existsInMemory is true only for a code linked to that memory. Code 124 has no remote at all.
    EXPECT_TRUE(runTask(remotes().existsInMemory(QStringLiteral("123"), memoryId)));
    EXPECT_FALSE(runTask(remotes().existsInMemory(QStringLiteral("124"), memoryId)));

    // A button is created for an explicit remote id and memory id pair.
    runTask(buttons().create(button(2, 2), id, memoryId));
    EXPECT_EQ(buttonsOf(memoryId), QStringList{"123:2:2"});
    // Deletion takes only this pair's rows, and removes them from the table instead of flagging
    // them.
    runTask(buttons().deleteAllByRemoteAndMemory(id, memoryId));
    EXPECT_TRUE(buttonsOf(memoryId).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM remote_button")), 0) << "removed, not marked";
}

TEST_F(MemoryServicesTest, VirtualRemotesAreStoredAllOrNone)
{
    signIn();
    // The server makes the remotes. The asked count goes in the body, and each returned remote is
    // stored locally and can be found by its code.
    const QList<Remote> made = runTask(remotes().createVirtuals(2));
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(cloud.requestsTo("POST", "/remotes/create-virtual").value(0).json(), (QJsonObject{{"count", 2}}));
    for (const Remote &r : made) {
        EXPECT_EQ(r.type, RemoteType::virtual_);
        EXPECT_EQ(runTask(remotes().findOneByCode(r.code)).id, r.id);
    }
    // Rows that came from the server carry a server document id and are not marked for export.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM remote WHERE server_document_id IS NOT NULL AND to_export = 0")), 2);

    // Zero asks the server all the same and gives back what it answers.
    cloud.addRoute("POST", "/remotes/create-virtual",
                   [](const CloudRequest &) { return CloudResponse::json(QJsonArray(), 201); });
    cloud.clearRequests();
    EXPECT_TRUE(runTask(remotes().createVirtuals(0)).isEmpty());
    EXPECT_EQ(cloud.requestsTo("POST", "/remotes/create-virtual").value(0).json(), (QJsonObject{{"count", 0}}));

    // Rows captured here must match after both the server failure and the failed store below.
    const QStringList rows = snapshot();
    // A 503 once: createVirtuals throws ApiError and nothing is stored.
    cloud.setFault("POST", "/remotes/create-virtual", {.status = 503, .times = 1});
    EXPECT_THROW(runTask(remotes().createVirtuals(1)), ApiError);

    // The second remote cannot be stored: the first goes too.
    cloud.addRoute("POST", "/remotes/create-virtual", [](const CloudRequest &) {
        return CloudResponse::json(QJsonArray{remoteRecord("v1", "800001", {}), remoteRecord("v2", "800002", {})}, 201);
    });
    // The trigger refuses only the second returned code, so the first insert succeeds before the
    // abort.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse_code BEFORE INSERT ON remote WHEN NEW.code = '800002' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    try {
        runTask(remotes().createVirtuals(2));
        ADD_FAILURE() << "expected a failure";
    } catch (const UnknownFailure &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Failed to create virtual remote: ")))
            << error.message().toStdString();
    }
    EXPECT_EQ(snapshot(), rows);
}

// A junk code reaches no receiver: it is refused where it would enter, from
// the cloud and into the database.
TEST_F(MemoryServicesTest, JunkRemoteCodesAreRefusedFromTheCloudAndIntoTheDatabase)
{
    signIn();
    // Among the codes tried here, the largest that is accepted. One more, 16777216, is refused
    // below.
    const qint64 kept = runTask(remotes().create(remote("16777215", {})));
    Remote stored = runTask(remotes().findOneByCode(QStringLiteral("16777215")));
    const QStringList rows = snapshot();
    // The cases are zero, one past the accepted value, signs, padding spaces, exponent notation,
    // hex and an empty string. Each one must fail on create, on update and when imported from the
    // cloud.
    for (const char *code : {"0", "16777216", "+5", "-1", " 7 ", "1e1", "0x10", ""}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(runTask(remotes().create(remote(QString::fromLatin1(code), {}))), InvalidRemoteDataFailure);
        Remote changed = stored;
        changed.code = QString::fromLatin1(code);
        EXPECT_THROW(runTask(remotes().update(changed)), InvalidRemoteDataFailure);
        // The route is replaced on each pass so the cloud returns the current junk code. The
        // captured string literal stays valid for the whole test.
        cloud.addRoute("POST", "/remotes/create-virtual", [code](const CloudRequest &) {
            return CloudResponse::json(QJsonArray{remoteRecord("v1", QString::fromLatin1(code), {})}, 201);
        });
        // The cloud path only has to fail. The failure type is pinned only for create and update.
        EXPECT_ANY_THROW(runTask(remotes().createVirtuals(1)));
        // Compared on every pass, so no code from any path leaves a row behind.
        EXPECT_EQ(snapshot(), rows);
    }
    EXPECT_EQ(runTask(remotes().findOneByCode(QStringLiteral("16777215"))).id, kept);
}

TEST_F(MemoryServicesTest, PulledButtonsReplaceThePairsButtonsOnlyWhenKnown)
{
    signIn();
    const qint64 remoteId = runTask(remotes().create(remote("100", {})));
    const qint64 memoryId =
        runTask(memories().create(newMemory("Garage", QList<Remote>{remote("100", {button(1, 1)}, remoteId)})));
    // Every pulled button has channel 8 and goes to the same remote and memory pair. Only the
    // document id and the order vary.
    const auto pulled = [&](const QString &documentId, int order) {
        return runTask(
            buttons().pullOne(RemoteButtonApiDTO::fromJson(buttonJson(documentId, order, 8)), remoteId, memoryId));
    };
    // b1 is unknown, so it is added next to the local 1:1 button.
    pulled(QStringLiteral("b1"), 2);
    EXPECT_EQ(buttonsOf(memoryId), (QStringList{"100:1:1", "100:2:8"})) << "a new document id is added";
    // b1 is now known, so all of the pair's buttons are replaced: the local 1:1 and the earlier
    // 2:8 both go, and only 3:8 remains.
    pulled(QStringLiteral("b1"), 3);
    EXPECT_EQ(buttonsOf(memoryId), QStringList{"100:3:8"}) << "a known one replaces the pair's buttons";
}

// ----- memory types

TEST_F(MemoryServicesTest, MemoryTypesListAndFindBySize)
{
    // Nothing has been stored yet because this test does not call signIn.
    try {
        runTask(memoryTypes().findOneBySize(30));
        ADD_FAILURE() << "no sync yet";
    } catch (const DbNotFoundFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Memory type with size 30 not found in local database."));
    }
    const struct {
        const char *documentId;
        int size;
        const char *type;
    } stored[] = {{"t2", 64, "M64"}, {"t1", 30, "M30"}, {"t3", 16, "S16"}};
    for (const auto &type : stored)
        runTask(memoryTypes().pullOne(MemoryTypeApiDTO::fromJson(
            changed(jsonObject(test::kMemoryTypeJson),
                    {{"documentId", type.documentId}, {"size", type.size}, {"type", type.type}}))));

    const MemoryType thirty = runTask(memoryTypes().findOneBySize(30));
    EXPECT_EQ(thirty.type, QStringLiteral("M30"));
    EXPECT_EQ(runTask(memoryTypes().findOneBySize(16)).type, QStringLiteral("S16"));

    QList<int> sizes;
    for (const MemoryType &type : runTask(memoryTypes().findAll({})))
        sizes.append(type.size);
    EXPECT_EQ(sizes, (QList<int>{16, 30, 64}));
    FindAllRequest search;
    // "M" matches M64 and M30 but not S16.
    search.filters = {{QStringLiteral("search"), QStringLiteral("M")}};
    EXPECT_EQ(runTask(memoryTypes().findAll(search)).size(), 2);
}

// ----- pulls

TEST_F(MemoryServicesTest, PullFetchesEveryPageThenOnlyWhatChangedSinceTheWatermark)
{
    QList<QJsonObject> types;
    for (int i = 1; i <= 5; ++i)
        types.append(changed(jsonObject(test::kMemoryTypeJson),
                             {{"id", i}, {"documentId", QStringLiteral("t%1").arg(i)}, {"size", i * 10}}));
    // Page 1 is served empty and not last, so the client has to keep going to reach records 2–4.
    servePagesOfTwo(cloud, "/memory-types", &types, {1});

    runTask(memoryTypes().pull());
    const QList<CloudRequest> first = cloud.requestsTo("GET", "/memory-types");
    QStringList offsets;
    for (const CloudRequest &request : first) {
        offsets.append(request.queryValue(QStringLiteral("offset")));
        // The client asks for 2000 per page, though the double answers with two.
        EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("2000"));
        EXPECT_FALSE(request.query.hasQueryItem(QStringLiteral("ts"))) << "no watermark on an empty table";
    }
    EXPECT_EQ(offsets, (QStringList{"0", "1", "2", "3"})) << "an empty page that is not last is followed";
    // Rows that came from a pull are not marked for export.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM memory_type WHERE to_export = 0")), 5);
    // The watermark is stored under the entity name 'memory-types' once the pull finishes.
    EXPECT_GT(count(QStringLiteral("SELECT last_sync_server FROM sync_status WHERE entity = 'memory-types'")), 0);

    // Again: "ts" carries the newest server time pulled, an hour earlier; a
    // changed record updates its row.
    types[2] = changed(types[2], {{"size", 33}, {"type", "M33"}, {"updatedAt", later()}});
    cloud.clearRequests();
    runTask(memoryTypes().pull());
    const CloudRequest again = cloud.requestsTo("GET", "/memory-types").value(0);
    EXPECT_EQ(again.queryValue(QStringLiteral("ts")), QStringLiteral("2024-05-01 07:00:00.000Z"));
    // The double ignores ts and serves all five again. Still five rows, so pulled records are
    // matched by document id and updated in place.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM memory_type")), 5);
    EXPECT_EQ(column(QStringLiteral("SELECT size || ':' || type FROM memory_type WHERE server_document_id = 't3'")),
              QStringList{"33:M33"});
}

TEST_F(MemoryServicesTest, RemotePullUsesTheTsFilterOfTheCloud)
{
    // Seeds the cloud state instead of installing a custom route, so the double's own ts filtering
    // decides what the second pull gets.
    cloud.state().seed(QJsonObject{{"remotes", QJsonArray{remoteRecord("r1", "1", {}), remoteRecord("r2", "2", {})}}});
    runTask(remotes().pull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM remote")), 2);

    // Old records fall before the watermark; a renamed one comes again.
    cloud.state().remotes[1] = changed(cloud.state().remotes[1], {{"name", "Renamed"}, {"updatedAt", later()}});
    cloud.clearRequests();
    runTask(remotes().pull());
    EXPECT_TRUE(cloud.requestsTo("GET", "/remotes").value(0).query.hasQueryItem(QStringLiteral("ts")));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM remote ORDER BY id")), (QStringList{"R 1", "Renamed"}));
}

TEST_F(MemoryServicesTest, MemoryPullStoresFullRecordsAndReplacesLinks)
{
    signIn();
    QList<QJsonObject> list{
        memoryRecord("m1", "Garage",
                     {remoteRecord("r1", "100", {buttonJson("b1", 1, 1)}),
                      remoteRecord("r2", "200", {buttonJson("b2", 1, 2), buttonJson("b3", 2, 3)})}),
        memoryRecord("m2", "Gate", {remoteRecord("r1", "100", {buttonJson("b4", 1, 4)})}),
        memoryRecord("m3", "Door", {}),
    };
    // The list pages come from servePagesOfTwo, while each GET /memories/{documentId} is answered
    // from the cloud state, so both sources are set.
    cloud.state().memories = list;
    servePagesOfTwo(cloud, "/memories", &list);

    runTask(memories().pull());
    // Three records in pages of two make two list requests.
    EXPECT_EQ(cloud.requestsTo("GET", "/memories").size(), 2);
    // Each listed memory is then fetched in full exactly once.
    for (const char *doc : {"m1", "m2", "m3"})
        EXPECT_EQ(cloud.requestsTo("GET", QStringLiteral("/memories/") + QLatin1String(doc)).size(), 1) << doc;
    const auto idOf = [&](const char *doc) {
        return count(QStringLiteral("SELECT id FROM memory WHERE server_document_id = '%1'").arg(QLatin1String(doc)));
    };
    EXPECT_EQ(linkedCodes(idOf("m1")), (QStringList{"100", "200"}));
    EXPECT_EQ(buttonsOf(idOf("m1")), (QStringList{"100:1:1", "200:1:2", "200:2:3"}));
    EXPECT_EQ(buttonsOf(idOf("m2")), QStringList{"100:1:4"});
    // r1 is nested in both m1 and m2 but gets only one row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM remote")), 2) << "one row per document id";
    // Pulled memories belong to the signed-in user and are not marked for export.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM memory WHERE to_export = 0 AND user = %1").arg(userId)), 3);
    // The nested type and user map to the rows signIn stored; no new rows are added.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM memory_type")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM user")), 1);

    // m1 changes on the server: r2 is gone, r1's button is the same one.
    const qint64 m1 = idOf("m1");
    // The state answers the full fetch with the new m1, while the list only names m1, so only m1
    // is fetched again.
    cloud.state().memories[0] = changed(
        memoryRecord("m1", "Garage", {remoteRecord("r1", "100", {buttonJson("b1", 2, 5)})}), {{"updatedAt", later()}});
    list = {changed(list[0], {{"updatedAt", later()}})};
    runTask(memories().pull());
    EXPECT_EQ(idOf("m1"), m1);
    EXPECT_EQ(linkedCodes(m1), QStringList{"100"});
    // b1 is known, so it replaces the (r1, m1) buttons with 2:5. r2 is unlinked, but its m1
    // buttons are not deleted.
    EXPECT_EQ(buttonsOf(m1), (QStringList{"100:2:5", "200:1:2", "200:2:3"}))
        << "a known button replaces its pair's buttons; the unlinked remote's buttons stay";
    EXPECT_EQ(buttonsOf(idOf("m2")), QStringList{"100:1:4"});
}

// A blank address from the cloud is no address, as an edit stores it: the
// card draws no empty address line. A record without one keeps the stored.
TEST_F(MemoryServicesTest, APulledBlankAddressIsStoredAsNoAddress)
{
    signIn();
    // An undefined address removes the key from the record. Any other value, including null, is
    // set as it is.
    const auto withAddress = [](const char *doc, const QJsonValue &address) {
        QJsonObject record = memoryRecord(QLatin1String(doc), QStringLiteral("Gate ") + QLatin1String(doc), {});
        if (address.isUndefined())
            record.remove(QStringLiteral("address"));
        else
            record.insert(QStringLiteral("address"), address);
        return record;
    };
    // Covers an empty string, spaces only, a real address and JSON null for m1 to m4.
    QList<QJsonObject> list{withAddress("m1", QStringLiteral("")), withAddress("m2", QStringLiteral("   ")),
                            withAddress("m3", QStringLiteral("Via Po 2")), withAddress("m4", QJsonValue::Null)};
    cloud.state().memories = list;
    servePagesOfTwo(cloud, "/memories", &list);
    runTask(memories().pull());
    const QString addresses = QStringLiteral("SELECT address FROM memory ORDER BY server_document_id");
    // Ordered by document id, m1 to m4: every blank form is stored as NULL.
    EXPECT_EQ(column(addresses), (QStringList{"null", "null", "Via Po 2", "null"}));

    // Cleared on the cloud: the stored address goes; absent: it stays.
    list = {changed(withAddress("m3", QStringLiteral("")), {{"updatedAt", later()}}),
            changed(withAddress("m1", QJsonValue::Undefined), {{"updatedAt", later()}})};
    // A local address on m1, whose next record lacks the key, shows that an absent key keeps what
    // is stored.
    exec(QStringLiteral("UPDATE memory SET address = 'Via Roma 1' WHERE server_document_id = 'm1'"));
    cloud.state().memories = list;
    runTask(memories().pull());
    EXPECT_EQ(column(addresses), (QStringList{"Via Roma 1", "null", "null", "null"}));
}

TEST_F(MemoryServicesTest, AFailedPageKeepsThePagesBeforeItAndAFailedItemCostsOnlyItself)
{
    signIn();
    QList<QJsonObject> list{memoryRecord("m1", "Garage", {remoteRecord("r1", "100", {})}),
                            memoryRecord("m2", "Gate", {remoteRecord("r2", "200", {buttonJson("b2", 1, 99)})}),
                            memoryRecord("m3", "Door", {remoteRecord("r3", "300", {})}),
                            memoryRecord("m4", "Shed", {remoteRecord("r4", "400", {})})};
    cloud.state().memories = list;
    servePagesOfTwo(cloud, "/memories", &list);

    // The second page fails: the pull fails, the first page is kept and no
    // sync date is written, so the next pull lists it again.
    cloud.addRoute("GET", "/memories", [&list, calls = 0](const CloudRequest &) mutable {
        if (++calls == 2)
            return CloudResponse::error(500, QStringLiteral("down"));
        QJsonArray data;
        for (int i = 0; i < 2; ++i)
            data.append(list[i]);
        return CloudResponse::json(
            QJsonObject{{"data", data},
                        {"pagination", QJsonObject{{"total", 4}, {"limit", 2}, {"offset", 0}, {"isLastPage", false}}}});
    });
    EXPECT_THROW(runTask(memories().pull()), ApiError);
    // The first page's memories were committed even though the pull failed.
    EXPECT_EQ(column(QStringLiteral("SELECT server_document_id FROM memory ORDER BY id")), (QStringList{"m1", "m2"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE entity = 'memories' AND "
                                   "last_sync_server IS NOT NULL")),
              0);

    // Item failures: m2 cannot be stored (its button is refused), m3 cannot
    // be read; both are skipped whole, the others stored.
    exec(QStringLiteral("DELETE FROM remote_button; DELETE FROM memory_remote_relation; DELETE FROM memory; DELETE "
                        "FROM remote"));
    // Puts the paging route back in place of the failing one.
    servePagesOfTwo(cloud, "/memories", &list);
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse_channel BEFORE INSERT ON remote_button WHEN NEW.channel = 99 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // m3 appears in the list, but its full fetch answers 404.
    cloud.setFault("GET", "/memories/m3", {.status = 404});
    runTask(memories().pull());
    // m2 fails on its button and m3 on its fetch. Neither stops the pull, and only m1 and m4 are
    // stored.
    EXPECT_EQ(column(QStringLiteral("SELECT server_document_id FROM memory ORDER BY id")), (QStringList{"m1", "m4"}));
    // r2 is gone as well, so a failed item's remote insert was rolled back with the rest of that
    // item.
    EXPECT_EQ(column(QStringLiteral("SELECT code FROM remote ORDER BY id")), (QStringList{"100", "400"}))
        << "nothing of a memory that failed midway";
    // The pull as a whole succeeded this time, so the sync date is written despite the two skipped
    // items.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE entity = 'memories' AND "
                                   "last_sync_server IS NOT NULL")),
              1);
}

// ----- uploads

TEST_F(MemoryServicesTest, UploadCreatesThenUpdatesAndKeepsFailedRowsMarked)
{
    signIn();
    // Gives the local type the server document id, so an upload can refer to it.
    exec(QStringLiteral("UPDATE memory_type SET server_document_id = 't1'"));
    cloud.state().seed(QJsonObject{{"memoryTypes", QJsonArray{jsonObject(test::kMemoryTypeJson)}}});
    const qint64 id = runTask(memories().create(newMemory("Garage", QList<Remote>{remote("100", {button(1, 2)})})));

    // A memory with no server document id is sent by POST.
    runTask(memories().upload(userId));
    const CloudRequest created = cloud.requestsTo("POST", "/memories").value(0);
    EXPECT_EQ(created.json()["name"].toString(), QStringLiteral("Garage"));
    // The memory type is sent as its server document id, not its local id.
    EXPECT_EQ(created.json()["memoryType"].toString(), QStringLiteral("t1"));
    EXPECT_EQ(created.json()["remotes"].toArray().size(), 1);
    ASSERT_EQ(cloud.state().memories.size(), 1);
    const QString documentId = cloud.state().memories[0]["documentId"].toString();
    // After success the row holds the cloud's document id and is no longer marked.
    EXPECT_EQ(column(QStringLiteral("SELECT server_document_id || ':' || to_export FROM memory")),
              QStringList{documentId + ":0"});
    // The server's numeric id is stored as well.
    EXPECT_EQ(count(QStringLiteral("SELECT server_id FROM memory")), cloud.state().memories[0]["id"].toInteger());

    Memory memory = runTask(memories().findOne(id));
    memory.name = QStringLiteral("Box");
    // Skipping remotes still marks the memory for export, so the next upload sends it.
    runTask(memories().update(memory, true));
    // A second memory whose type was never uploaded cannot be sent.
    Memory orphan = newMemory("Orphan", std::nullopt);
    // A type inserted directly has no server document id, so a memory using it cannot be uploaded.
    orphan.memoryType.id = onWorker(db(), [](SqliteConnection &c) {
        return insertRow(c, MemoryTypeCompanion::insert(64, QStringLiteral("local")));
    });
    const qint64 orphanId = runTask(memories().create(orphan));

    cloud.clearRequests();
    runTask(memories().upload(userId));
    // No POST: the orphan is left out, and the memory that already has a document id is sent by
    // PUT.
    EXPECT_TRUE(cloud.requestsTo("POST", "/memories").isEmpty());
    const CloudRequest put = cloud.requestsTo("PUT", "/memories/" + documentId).value(0);
    EXPECT_EQ(put.json()["name"].toString(), QStringLiteral("Box"));
    // The PUT carries isDeleted false along with the new name.
    EXPECT_EQ(put.json()["isDeleted"], QJsonValue(false));
    EXPECT_EQ(cloud.state().memories[0]["name"].toString(), QStringLiteral("Box"));
    // The uploaded memory is unmarked, while the orphan stays marked for a later run.
    EXPECT_EQ(column(QStringLiteral("SELECT id || ':' || to_export FROM memory ORDER BY id")),
              (QStringList{QStringLiteral("%1:0").arg(id), QStringLiteral("%1:1").arg(orphanId)}));

    // A server failure leaves the row marked for the next run.
    Memory again = runTask(memories().findOne(id));
    runTask(memories().update(again, true));
    // The fault is set on the route pattern. The upload itself does not throw, yet the row remains
    // marked.
    cloud.setFault("PUT", "/memories/{documentId}", {.status = 500});
    runTask(memories().upload(userId));
    EXPECT_EQ(count(QStringLiteral("SELECT to_export FROM memory WHERE id = %1").arg(id)), 1);
}

// ----- container

using MemoryServicesContainerTest = test::KelvoraTest;

TEST_F(MemoryServicesContainerTest, EachServiceIsOneSharedInstance)
{
    // Registration is the only step here. No request is made, so the base URL is never contacted.
    ASSERT_TRUE(registerAppServices({.cloudBaseUrl = QStringLiteral("http://127.0.0.1:1")}));
    EXPECT_EQ(&serviceLocator().get<MemoryService>(), &serviceLocator().get<MemoryService>());
    EXPECT_EQ(&serviceLocator().get<MemoryTypeService>(), &serviceLocator().get<MemoryTypeService>());
    EXPECT_EQ(&serviceLocator().get<RemoteButtonService>(), &serviceLocator().get<RemoteButtonService>());
    EXPECT_EQ(&serviceLocator().get<RemoteService>(), &serviceLocator().get<RemoteService>());
    EXPECT_EQ(&serviceLocator().get<UserService>(), &serviceLocator().get<UserService>());
}

} // namespace
} // namespace kelvora
