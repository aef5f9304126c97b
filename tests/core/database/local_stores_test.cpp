/*
 * Tests the offline repositories for board entries, users, board models, remotes and remote
 * buttons against a fresh SQLite file for each test. The fixture seeds two users, two board models
 * and a memory type, and its helpers count rows and add board entries with chosen times, flags and
 * links. Each test runs repository tasks through runTask, then reads raw rows on the database
 * worker through onWorker to check what the repository wrote. The tests that depend on the
 * signed-in user start the platform keychain first, because signIn stores the e-mail in the real
 * secure store.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/database/app_database.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "models/record_fixtures.h"
#include "repositories/control_board_entry_repository/control_board_entry_offline_repository.h"
#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"
#include "repositories/remote_button_repository/remote_button_repository.h"
#include "repositories/remote_repository/remote_offline_repository.h"
#include "repositories/user_repository/user_offline_repository.h"
#include "services/app_service.h"
#include "support/database_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::differingColumns;
using test::onWorker;
using test::readRow;
using test::runTask;
using test::scalar;

// Runs the call and expects a DbNotFoundFailure with exactly this message that reports itself as
// an error. Any other exception escapes to gtest, which fails the test.
template <class F> void expectNotFound(F call, const QString &message)
{
    try {
        call();
        // Reached only when the call returned normally.
        ADD_FAILURE() << "expected a not-found failure: " << message.toStdString();
    } catch (const DbNotFoundFailure &failure) {
        EXPECT_EQ(failure.message(), message);
        EXPECT_TRUE(failure.isError());
    }
}

// The database the repositories are made with.
class LocalStoresTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Each test gets its own file under the fixture's temporary path, so every test starts
        // from the seed rows alone.
        database = std::make_shared<AppDatabase>(tempPath(QStringLiteral("local.sqlite")));
        onWorker(db(), [](SqliteConnection &c) {
            insertRow(c, UserCompanion::insert("a@x.io", "Ada", "Rossi", "a@x.io", Role::technician));
            insertRow(c, UserCompanion::insert("b@x.io", "Bea", "Verdi", "b@x.io", Role::administrator));
            insertRow(c, ControlBoardModelCompanion::insert("B1", QString::fromUtf8(test::kSettingsJson), "One"));
            insertRow(c, ControlBoardModelCompanion::insert("B2", QString::fromUtf8(test::kSettingsJson), "Two"));
            insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
            return 0;
        });
    }
    // The signed-in user's e-mail lives in the real secure store.
    void signIn(const std::optional<QString> &email)
    {
        // The service is discarded right away. What it writes stays in the platform store, and
        // that is where the repositories later find the current user's e-mail. With no e-mail,
        // nothing is written.
        AppService app(std::make_shared<SecureStorageService>(SecureStore::platform()));
        if (email)
            runTask(app.setCurrentUserEmail(*email));
    }
    void TearDown() override
    {
        // The static pointer would otherwise keep the database open past this test, into the base
        // teardown and the next test.
        database.reset();
        KelvoraTest::TearDown();
    }
    static AppDatabase &db() { return *database; }
    // Static so that the static helpers count and addEntry can reach the open database.
    static inline std::shared_ptr<AppDatabase> database;
    // The table name is spliced into the SQL, not bound, so only literal table names belong here.
    static qint64 count(const char *table)
    {
        return onWorker(db(), [table](SqliteConnection &c) {
            return scalar(c, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)));
        });
    }
    static qint64 addEntry(const QString &name, std::optional<qint64> model, qint64 localTime,
                           std::optional<qint64> serverTime = {}, bool deleted = false)
    {
        return onWorker(db(), [=](SqliteConnection &c) {
            ControlBoardEntryCompanion row = ControlBoardEntryCompanion::insert(name, QStringLiteral("AA"));
            row.updatedAtLocal = QDateTime::fromSecsSinceEpoch(localTime, Qt::UTC);
            if (serverTime)
                row.updatedAtServer = std::optional(ServerTime{*serverTime * 1000000});
            row.isDeleted = deleted;
            const qint64 id = insertRow(c, row);
            insertRow(c, ControlBoardEntryUserRelationCompanion::insert(id, 1));
            if (model)
                insertRow(c, ControlBoardEntryModelRelationCompanion::insert(id, *model));
            return id;
        });
    }
};

TEST_F(LocalStoresTest, BoardEntryListFiltersSearchesAndPages)
{
    for (int i = 1; i <= 12; ++i)
        addEntry(QStringLiteral("Filler %1").arg(i, 2, 10, QLatin1Char('0')), 2, i);
    addEntry(QStringLiteral("Gate 50%"), 1, 100);
    addEntry(QStringLiteral("Gate_A"), 1, 200);
    addEntry(QStringLiteral("garden"), 2, 300);
    addEntry(QStringLiteral("Server"), 1, 50, 1000); // a server time wins over newer local ones
    // This entry and the next are never listed: one is soft-deleted and the other has no model
    // link. Of the 18 rows added, 16 are listed.
    addEntry(QStringLiteral("Gate deleted"), 1, 900, {}, true);
    addEntry(QStringLiteral("Gate without model"), std::nullopt, 900);

    // A page of -1 asks for every row. The first field holds the names the result must begin with,
    // and size is the number of rows returned.
    struct Case {
        const char *label;
        int page;
        QueryParameters filters;
        QStringList first;
        qsizetype size;
    };
    // The expected order is by server time when one is set, otherwise by local time, newest first:
    // Server (1000), garden (300), Gate_A (200), Gate 50% (100), then the fillers. With pages of
    // 10, page 0 holds those four plus Filler 12 to Filler 07, and page 1 begins at Filler 06 and
    // holds the last 6.
    const std::vector<Case> cases{
        {"empty search, null board id",
         -1,
         {{"search", ""}, {"boardId", QVariant()}},
         {"Server", "garden", "Gate_A"},
         16},
        {"no filters, page 0", 0, {}, {"Server"}, 10},
        {"page 1 begins with the 11th", 1, {}, {"Filler 06"}, 6},
        {"past the end", 2, {}, {}, 0},
        {"case-insensitive", -1, {{"search", "GAR"}}, {"garden"}, 1},
        {"underscore is a wildcard", -1, {{"search", "Ga_e"}}, {"Gate_A", "Gate 50%"}, 2},
        {"percent is a wildcard", -1, {{"search", "e 5%0"}}, {"Gate 50%"}, 1},
        {"board id", -1, {{"boardId", "B2"}}, {"garden", "Filler 12"}, 13},
        {"board id is exact", -1, {{"boardId", "b2"}}, {}, 0},
        {"both", -1, {{"search", "gate"}, {"boardId", "B1"}}, {"Gate_A", "Gate 50%"}, 2},
        {"other keys are ignored", -1, {{"remoteCodeSearch", true}}, {"Server"}, 16},
        {"the owner's entries", -1, {{"userId", 1}}, {"Server"}, 16},
        {"another user's none", -1, {{"userId", 2}}, {}, 0},
        {"bound, never spliced", -1, {{"search", "' OR 1=1 --"}}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        FindAllRequest request;
        // The offset is a page number, not a row offset: offset 1 begins at the 11th row.
        request.offset = c.page;
        request.filters = c.filters;
        const auto page = runTask(ControlBoardEntryOfflineRepository(db()).findAll(request));
        QStringList names;
        for (const auto &item : page.data)
            names << item.name();
        EXPECT_EQ(names.size(), c.size);
        // Only the leading names are compared, as many as the case lists.
        EXPECT_EQ(names.mid(0, c.first.size()), c.first);
        // The total must equal the number of rows on the returned page, for example 10 for page 0,
        // although 16 rows match.
        EXPECT_EQ(page.pagination.total, c.size);
        EXPECT_EQ(page.pagination.offset, c.page);
    }
    // A non-string value under search or boardId must fail as an UnknownFailure and must not be
    // treated as no filter.
    for (const char *filter : {"search", "boardId"}) {
        FindAllRequest request;
        request.filters = {{QLatin1String(filter), 5}};
        EXPECT_THROW(runTask(ControlBoardEntryOfflineRepository(db()).findAll(request)), UnknownFailure) << filter;
    }
}

TEST_F(LocalStoresTest, BoardEntryLocalLifeAndItsExportMark)
{
    // Needed because signIn writes to the platform's secure store.
    ASSERT_TRUE(startKeychain());
    signIn(QStringLiteral("b@x.io"));
    const ControlBoardEntryOfflineRepository repository(db());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // The owner's e-mail is passed in directly, and the third field is the board external code
    // that is looked up among the models.
    const ControlBoardEntryDbDTO created =
        runTask(repository.create({QStringLiteral("Villa"), QStringLiteral("AA:BB"), QStringLiteral("B2"),
                                   QStringLiteral("{\"p\":1}"), QStringLiteral("2.0")},
                                  QStringLiteral("b@x.io")));
    EXPECT_EQ(created.user().email(), QStringLiteral("b@x.io")) << "owned by the signed-in user";
    EXPECT_EQ(created.controlBoardModel().externalCode(), QStringLiteral("B2"));
    EXPECT_EQ(created.configuration(), QStringLiteral("{\"p\":1}"));
    // A locally created entry has no server document id until updateServerMetadata sets one.
    EXPECT_FALSE(created.documentId().has_value());
    const qint64 id = created.id();
    const QJsonObject row = onWorker(db(), [id](SqliteConnection &c) { return readRow<ControlBoardEntryData>(c, id); });
    EXPECT_TRUE(row.value("toExport").toBool());
    EXPECT_FALSE(row.value("isDeleted").toBool());
    EXPECT_EQ(row.value("createdAtServer"), row.value("updatedAtLocal")) << "the creation time, kept as the server's";
    // createdAtServer is in milliseconds, so it is compared against the start time in seconds
    // multiplied by 1000.
    EXPECT_GE(row.value("createdAtServer").toInteger(), before * 1000);

    // An unknown board id fails before any row is written, as the count below confirms.
    expectNotFound(
        [&] {
            runTask(repository.create({"X", "Y", "B9", "", ""}, QStringLiteral("b@x.io")));
        },
        QStringLiteral("Control board model with boardId B9 not found in local database."));
    EXPECT_EQ(count("control_board_entry"), 1) << "nothing written";

    // Each local operation moves its own columns only.
    struct Step {
        const char *label;
        std::function<void()> run;
        QStringList columns;
    };
    const std::vector<Step> steps{
        {"edit",
         [&] {
             runTask(repository.update({id, QStringLiteral("Villa 2"), QStringLiteral("CC")}));
         },
         {"address", "name", "toExport", "updatedAtLocal"}},
        {"server ids",
         [&] { runTask(repository.updateServerMetadata(id, 7, QStringLiteral("doc-7"))); },
         {"serverDocumentId", "serverId"}},
        {"soft delete", [&] { runTask(repository.remove(id)); }, {"isDeleted", "toExport", "updatedAtLocal"}},
        {"exported", [&] { runTask(repository.markAsExported({id})); }, {"toExport", "updatedAtLocal"}},
        {"relinked", [&] { runTask(repository.linkUser(id, 1)); }, {}},
    };
    // Before each step, updated_at_local is forced to 1000 and to_export to 0, so a timestamp
    // written within the same second still shows up as a change. The "exported" step starts with
    // to_export set to 1 instead, so there is a mark for it to clear.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        const bool mark = QLatin1String(step.label) == QLatin1String("exported");
        const QJsonObject edited = onWorker(db(), [id, mark](SqliteConnection &c) {
            SqlQuery(
                c, QStringLiteral("UPDATE control_board_entry SET updated_at_local = 1000, to_export = ? WHERE id = ?"))
                .bindAll(qint64(mark ? 1 : 0), id)
                .execute();
            return readRow<ControlBoardEntryData>(c, id);
        });
        step.run();
        const QJsonObject after =
            onWorker(db(), [id](SqliteConnection &c) { return readRow<ControlBoardEntryData>(c, id); });
        // linkUser changes no entry column, while the later owner check shows that it moved the
        // entry to user 1.
        EXPECT_EQ(differingColumns(edited, after), step.columns);
    }

    // A soft-deleted entry leaves the list, stays found and goes up while marked.
    EXPECT_TRUE(runTask(repository.findAll(FindAllRequest{-1, {}, {}})).data.isEmpty());
    EXPECT_TRUE(runTask(repository.findOne(id)).isDeleted());
    EXPECT_EQ(runTask(repository.findOne(id)).user().email(), QStringLiteral("a@x.io"));
    // The "exported" step cleared the mark. A second remove sets it again, and the exported
    // request then carries the deletion.
    EXPECT_TRUE(runTask(repository.findAllToExport()).isEmpty());
    runTask(repository.remove(id));
    ASSERT_EQ(runTask(repository.findAllToExport()).size(), 1);
    EXPECT_TRUE(runTask(repository.findAllToExport()).first().toApiUpdateRequest().isDeleted);
    // The last sync date is the newest updated_at_local in the table, compared here in seconds.
    EXPECT_EQ(runTask(repository.getLastSyncDate())->toSecsSinceEpoch(), onWorker(db(), [](SqliteConnection &c) {
                  return scalar(c, QStringLiteral("SELECT MAX(updated_at_local) FROM control_board_entry"));
              }));

    expectNotFound(
        [&] {
            // An update of a missing id fails as not found, while removing a missing id completes
            // silently.
            runTask(repository.update({999, "x", "y"}));
        },
        QStringLiteral("Control board entry with id 999 not found in local database."));
    runTask(repository.remove(999)); // nothing to delete, nothing reported
}

TEST_F(LocalStoresTest, SignedInUserLookupAndDeletion)
{
    ASSERT_TRUE(startKeychain());
    // No e-mail is stored, so every look-up that falls back to the secure store finds nothing.
    signIn(std::nullopt);
    const UserOfflineRepository users(db());
    try {
        // With no e-mail given, findMe falls back to the stored one, and its absence is a storage
        // failure, not a database one.
        runTask(users.findMe(std::nullopt));
        ADD_FAILURE() << "expected a storage failure";
    } catch (const StorageNotFoundFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("No current user email found in local storage."));
    }
    // Creating without an owner fails the same way and writes no entry.
    EXPECT_THROW(runTask(ControlBoardEntryOfflineRepository(db()).create({"X", "Y", "B1", "", ""}, std::nullopt)),
                 StorageNotFoundFailure);
    EXPECT_EQ(count("control_board_entry"), 0);

    const QString gone = QStringLiteral("gone@x.io");
    // An e-mail with no matching row is a database not-found for both look-up and deletion.
    expectNotFound([&] { runTask(users.findMe(gone)); }, QStringLiteral("No user found in local database"));
    expectNotFound([&] { runTask(users.deleteMe(gone)); }, QStringLiteral("No user found in local database"));
    EXPECT_EQ(count("user"), 2) << "a failed look-up deletes nothing";

    EXPECT_TRUE(runTask(users.exists(QStringLiteral("a@x.io"))));
    EXPECT_FALSE(runTask(users.exists(QStringLiteral("A@x.io"))));
    const QString mine = QStringLiteral("a@x.io");
    const UserDbDTO me = runTask(users.findMe(mine));
    EXPECT_EQ(me.email(), QStringLiteral("a@x.io"));
    EXPECT_EQ(me.role(), Role::technician);
    runTask(users.deleteMe(mine)); // a user with nothing of its own: the row alone goes
    EXPECT_EQ(count("user"), 1);
    EXPECT_FALSE(runTask(users.exists(QStringLiteral("a@x.io"))));
}

TEST_F(LocalStoresTest, BoardModelLookupByBoardId)
{
    // B3 gets the seed settings with diagnostics set to null and is marked deleted, while B4 gets
    // settings that are a JSON array.
    QJsonObject noDiagnostics = test::jsonObject(test::kSettingsJson);
    noDiagnostics["diagnostics"] = QJsonValue::Null;
    onWorker(db(), [&](SqliteConnection &c) {
        ControlBoardModelCompanion plain =
            ControlBoardModelCompanion::insert("B3", QString::fromUtf8(QJsonDocument(noDiagnostics).toJson()), "Three");
        plain.isDeleted = true;
        insertRow(c, plain);
        insertRow(c, ControlBoardModelCompanion::insert("B4", "[1, 2]", "Broken"));
        return 0;
    });
    const ControlBoardModelOfflineRepository models(db());
    // The look-up matches the board id exactly, ignores the deletion flag and maps null
    // diagnostics to nullptr.
    const ControlBoardModelDbDTO one = runTask(models.findOneByBoardId(QStringLiteral("B1")));
    EXPECT_EQ(one.name(), QStringLiteral("One"));
    EXPECT_NE(one.settings().diagnostics(), nullptr);
    const ControlBoardModelDbDTO deleted = runTask(models.findOneByBoardId(QStringLiteral("B3")));
    EXPECT_EQ(deleted.settings().diagnostics(), nullptr) << "found though marked deleted, without diagnostics";
    expectNotFound([&] { runTask(models.findOneByBoardId(QStringLiteral("b1"))); },
                   QStringLiteral("Control board model with boardId b1 not found in local database."));
    // Settings that are not a JSON object make the look-up throw, whatever the exception type.
    EXPECT_ANY_THROW(runTask(models.findOneByBoardId(QStringLiteral("B4")))) << "settings that are not an object";
}

TEST_F(LocalStoresTest, RemotesAndTheirButtonsPerMemory)
{
    const auto ids = onWorker(db(), [](SqliteConnection &c) {
        const qint64 home = insertRow(c, MemoryCompanion::insert("Home", 1, 1));
        const qint64 shop = insertRow(c, MemoryCompanion::insert("Shop", 1, 1));
        return std::pair(home, shop);
    });
    const qint64 home = ids.first;
    const qint64 shop = ids.second;
    const RemoteOfflineRepository remotes(db());

    // A local remote without counter stores the empty text and answers no button list.
    const RemoteDbDTO created =
        runTask(remotes.create({QStringLiteral("Blue"), QStringLiteral("111"), QString(), RemoteType::physical}));
    EXPECT_FALSE(created.buttons().has_value());
    const qint64 id = created.id();
    EXPECT_EQ(onWorker(db(), [id](SqliteConnection &c) { return readRow<RemoteData>(c, id); }).value("counter"),
              QStringLiteral(""));
    const RemoteDbDTO plain = *runTask(remotes.findOne(id));
    ASSERT_TRUE(plain.buttons().has_value());
    EXPECT_TRUE(plain.buttons()->isEmpty()) << "read without buttons: an empty list";

    // The remote is linked to home only. shop gets buttons below but no link.
    onWorker(db(), [=](SqliteConnection &c) {
        insertRow(c, MemoryRemoteRelationCompanion::insert(home, id));
        return 0;
    });
    // Two buttons go in home and one in shop. Each button's second field is ten times its order.
    for (const auto &[order, memory] :
         std::initializer_list<std::pair<qint64, qint64>>{{1, home}, {2, home}, {3, shop}}) {
        const RemoteButtonDbDTO button = runTask(RemoteButtonRepository(db()).create({order, order * 10, id, memory}));
        EXPECT_EQ(button.order(), order);
    }
    // Every created button is marked for export and linked to both its remote and its memory.
    EXPECT_EQ(onWorker(db(),
                       [](SqliteConnection &c) {
                           return scalar(
                               c, QStringLiteral("SELECT COUNT(*) FROM remote_button WHERE to_export = 1 AND remote "
                                                 "IS NOT NULL AND memory IS NOT NULL"));
                       }),
              3);
    // findOne gathers the remote's buttons from every memory, including shop, which has no link.
    EXPECT_EQ(runTask(remotes.findOne(id))->buttons()->size(), 3) << "the buttons of every memory";
    EXPECT_EQ(runTask(remotes.findOneByCode(QStringLiteral("111")))->id(), id);
    EXPECT_FALSE(runTask(remotes.findOneByCode(QStringLiteral("11"))).has_value());
    // existsInMemory depends on the memory link alone, not on where the buttons are.
    EXPECT_TRUE(runTask(remotes.existsInMemory(QStringLiteral("111"), home)));
    EXPECT_FALSE(runTask(remotes.existsInMemory(QStringLiteral("111"), shop))) << "buttons there, but no link";

    // Only home's two buttons go, so one remains.
    runTask(RemoteButtonRepository(db()).deleteAllByRemoteAndMemory(id, home));
    EXPECT_EQ(runTask(remotes.findOne(id))->buttons()->size(), 1) << "the other memory's button stays";

    // Local edit: its own columns, from the stored state.
    const QJsonObject before = onWorker(db(), [id](SqliteConnection &c) {
        SqlQuery(c, QStringLiteral("UPDATE remote SET updated_at_local = 1000, to_export = 0 WHERE id = ?"))
            .bindAll(id)
            .execute();
        return readRow<RemoteData>(c, id);
    });
    const RemoteDbDTO updated = runTask(
        remotes.update({id, QStringLiteral("Red"), QStringLiteral("222"), QStringLiteral("5"), RemoteType::virtual_}));
    // update, like create, returns no button list.
    EXPECT_FALSE(updated.buttons().has_value());
    EXPECT_EQ(updated.type(), RemoteType::virtual_);
    const QJsonObject after = onWorker(db(), [id](SqliteConnection &c) { return readRow<RemoteData>(c, id); });
    EXPECT_EQ(differingColumns(before, after),
              (QStringList{"code", "counter", "name", "toExport", "type", "updatedAtLocal"}));

    // Soft-deleted: not found, still existing, still editable.
    onWorker(db(), [id](SqliteConnection &c) {
        SqlQuery(c, QStringLiteral("UPDATE remote SET is_deleted = 1 WHERE id = ?")).bindAll(id).execute();
        return 0;
    });
    EXPECT_FALSE(runTask(remotes.findOne(id)).has_value());
    EXPECT_FALSE(runTask(remotes.findOneByCode(QStringLiteral("222"))).has_value());
    EXPECT_FALSE(runTask(remotes.existsInMemory(QStringLiteral("222"), home)));
    EXPECT_TRUE(runTask(remotes.exists(id)));
    EXPECT_EQ(runTask(remotes.update({id, "Again", "222", "", RemoteType::physical})).name(), QStringLiteral("Again"));

    // Only update reports a missing remote. The button look-up's message lacks the "in local
    // database" suffix.
    EXPECT_FALSE(runTask(remotes.exists(999)));
    expectNotFound(
        [&] {
            runTask(remotes.update({999, "x", "1", "", RemoteType::physical}));
        },
        QStringLiteral("Remote with id 999 not found in local database."));
    expectNotFound([&] { runTask(RemoteButtonRepository(db()).findOne(999)); },
                   QStringLiteral("Remote button with id 999 not found"));
}

} // namespace
} // namespace kelvora
