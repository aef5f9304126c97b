/*
 * Tests the board model, board entry and gateway services against a fresh SQLite database and an
 * in-process cloud double. Each test's fixture points an ApiClient at the double and opens a
 * database under a temporary path with the schema version of the chosen build variant. It then
 * builds the services on those shared objects and seeds the cloud with one user and three board
 * models. Tests drive the services through runTask, then check the stored rows through onWorker
 * queries, the requests the double recorded and captured log lines. scriptPages swaps a list route
 * for fixed pages to steer paging and failures, and subclasses seed cloud entries or switch to the
 * earlier build, whose entries carry gateways.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "models/entities/previous_gateway_simple.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/gateway_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/json_support.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudDouble;
using test::CloudFault;
using test::CloudRequest;
using test::CloudResponse;
using test::jsonObject;
using test::onWorker;
using test::runTask;
using test::scalar;

using test::changed;

// Builds a new object holding only the listed keys, copied from the record. A key the record lacks
// gives an undefined value, which QJsonObject::insert drops instead of storing, so the projection
// adds no fields.
QJsonObject only(const QJsonObject &record, std::initializer_list<const char *> keys)
{
    QJsonObject projected;
    for (const char *key : keys)
        projected.insert(QLatin1String(key), record.value(QLatin1String(key)));
    return projected;
}

// Current UTC time moved by the given seconds, in ISO form with milliseconds. For example,
// isoNow(3600) is an hour ahead, later than any fixed 2024 or 2025 seed date, so a pull after a
// watermark still picks the record up.
QString isoNow(qint64 shiftSeconds = 0)
{
    return QDateTime::currentDateTimeUtc().addSecs(shiftSeconds).toString(Qt::ISODateWithMs);
}

// A board model on the cloud: its external code, document id "m" + code.
QJsonObject cloudModel(qint64 id, const QString &code, const QString &name = QStringLiteral("Gate"))
{
    // Starts from the full model template and overrides only the identity and name fields. The
    // fixed 2024 timestamps stay older than any date a test sets later, so the newest date a test
    // sets decides the watermark.
    return changed(jsonObject(test::modelJson()), {{"id", id},
                                                   {"documentId", QStringLiteral("m") + code},
                                                   {"externalCode", code},
                                                   {"name", name},
                                                   {"createdAt", "2024-05-01T08:00:00.000Z"},
                                                   {"updatedAt", "2024-05-01T08:00:00.000Z"}});
}

// A board entry on the cloud owned by the fixture's user and of the given model.
QJsonObject cloudEntry(qint64 id, const QString &name, const QJsonObject &model)
{
    // The document id is "e" plus the numeric id, so id 23 becomes "e23", the path a full read
    // uses. The nested model reference keeps four identity fields, as a relation on the cloud
    // does.
    return changed(jsonObject(test::entryJson()),
                   {{"id", id},
                    {"documentId", QStringLiteral("e%1").arg(id)},
                    {"name", name},
                    {"controlBoardModel", only(model, {"id", "documentId", "externalCode", "name"})}});
}

// One page a scripted list answers: its items and whether it says it is the
// last, or a failure status.
struct ScriptedPage {
    QJsonArray items;
    bool last = false;
    // Any value other than 200 makes the route answer with that error status instead of the items.
    int status = 200;
};

// Replaces a list route by pages told in advance, answered by page index.
void scriptPages(CloudDouble &cloud, const QString &path, QList<ScriptedPage> pages)
{
    // The announced total and page size agree with the pages, as a real server's do.
    qint64 total = 0;
    // Starts at 1 so the announced page size is never zero, even when every page is empty. For
    // pages of 2, 0 and 1 items, total is 3 and limit is 2.
    qint64 limit = 1;
    for (const ScriptedPage &page : pages) {
        total += page.items.size();
        limit = std::max<qint64>(limit, page.items.size());
    }
    // The pages are captured by value, so the route keeps them after the call returns. The offset
    // query value is read as a page index, and the tests check that the service sends 0, 1, 2 for
    // successive pages.
    cloud.addRoute("GET", path, [pages, total, limit](const CloudRequest &request) {
        const int index = request.queryValue(QStringLiteral("offset")).toInt();
        // A request past the scripted pages gets a 400, so a service that keeps paging after the
        // last page fails the test.
        if (index >= pages.size())
            return CloudResponse::error(400, QStringLiteral("No such page"));
        const ScriptedPage &page = pages[index];
        if (page.status != 200)
            return CloudResponse::error(page.status, QStringLiteral("Scripted failure"));
        // The pagination block echoes the page index as the offset, and isLastPage comes from the
        // script, so an empty page that is not last still asks for more.
        return CloudResponse::json(QJsonObject{
            {"data", page.items},
            {"pagination",
             QJsonObject{{"total", total}, {"limit", limit}, {"offset", index}, {"isLastPage", page.last}}}});
    });
}

// A model list item lacks the settings, so the settings of a stored model can only come from the
// full per-model read.
QJsonObject modelListItem(const QJsonObject &model)
{
    return only(model, {"id", "documentId", "externalCode", "name", "createdAt", "updatedAt"});
}

// An entry list item lacks the configuration, which the pull tests expect to come from the full
// per-entry read.
QJsonObject entryListItem(const QJsonObject &entry)
{
    return only(entry, {"id", "documentId", "name", "address", "createdAt", "updatedAt", "isDeleted", "user",
                        "controlBoardModel"});
}

// Builds every service fresh for each test on one database and one API client, so rows written by
// one service are visible to the others.
class BoardServicesTest : public test::KelvoraTest {
protected:
    // Overridden by the earlier-build fixture. The value picks the database schema version and is
    // handed to the entry and gateway services.
    virtual BuildVariant variant() const { return BuildVariant::current; }

    void SetUp() override
    {
        // The base SetUp runs first, and the cloud must be listening before the client is
        // configured with its base URL.
        KelvoraTest::SetUp();
        ASSERT_TRUE(cloud.start());
        const BuildVariant build = variant();
        auto client = std::make_shared<ApiClient>();
        client->configure(cloud.baseUrl());
        database = std::make_shared<AppDatabase>(tempPath(QStringLiteral("boards.sqlite")),
                                                 AppDatabase::schemaVersionOf(build));
        // The app service reads the signed-in e-mail from the platform secure store; signIn writes
        // it there.
        app = std::make_shared<AppService>(std::make_shared<SecureStorageService>(SecureStore::platform()));
        entryService = std::make_shared<ControlBoardEntryService>(database, client, app, build);
        modelService = std::make_shared<ControlBoardModelService>(database, client);
        gatewayService = std::make_shared<GatewayService>(database, client, build);
        // Seeds user "u3" as the current cloud user and three models: ids 9, 10 and 11 with codes
        // 12.3, 12.4 and 12.5. Only 12.3 is named "Gate 2", so name checks can tell it apart.
        cloud.state().seed(QJsonObject{
            {"users", QJsonArray{jsonObject(test::kUserJson)}},
            {"currentUser", "u3"},
            {"controlBoardModels",
             QJsonArray{cloudModel(9, "12.3", "Gate 2"), cloudModel(10, "12.4"), cloudModel(11, "12.5")}},
        });
    }

    void TearDown() override
    {
        // The services are static, so without these resets they would keep the previous test's
        // database and client alive. Services go first, before the app service and database they
        // hold.
        gatewayService.reset();
        modelService.reset();
        entryService.reset();
        app.reset();
        database.reset();
        KelvoraTest::TearDown();
    }

    // Static accessors let the static helpers and lambdas below reach the current test's objects.
    static AppDatabase &db() { return *database; }
    static ControlBoardEntryService &entries() { return *entryService; }
    static ControlBoardModelService &models() { return *modelService; }

    // Shared by every test in the binary; SetUp replaces each of them at the start of a test.
    static inline std::shared_ptr<AppDatabase> database;
    static inline std::shared_ptr<AppService> app;
    static inline std::shared_ptr<ControlBoardEntryService> entryService;
    static inline std::shared_ptr<ControlBoardModelService> modelService;
    static inline std::shared_ptr<GatewayService> gatewayService;

    // Runs the query on the database's worker and returns its single numeric result, for counts
    // and flags.
    static qint64 sql(const QString &query)
    {
        return onWorker(db(), [query](SqliteConnection &c) { return scalar(c, query); });
    }
    static void exec(const QString &statement)
    {
        // The statement returns nothing, so the lambda gives back 0 just to have a value to
        // return.
        onWorker(db(), [statement](SqliteConnection &c) {
            c.exec(statement);
            return 0;
        });
    }
    // "column" of every row of a table, in id order, joined by commas.
    static QString column(const QString &table, const QString &name)
    {
        // Orders rows by id, so the order in which they were inserted sets the list. NULL becomes
        // the text "null" so a test can compare, for example, "e21,null,null".
        return onWorker(db(), [table, name](SqliteConnection &c) {
            QStringList values;
            SqlQuery query(c, QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY id").arg(name, table));
            while (query.next())
                values << (query.row().isNull(0) ? QStringLiteral("null") : query.row().text(0));
            return values.join(u',');
        });
    }
    // The signed-in user: a local row and its e-mail in the real secure store.
    void signIn()
    {
        // The e-mail must be in the secure store and a matching local user row must exist, because
        // entry create and upload look up the owner through them.
        ASSERT_TRUE(startKeychain());
        runTask(app->setCurrentUserEmail(QStringLiteral("ada@example.com")));
        onWorker(db(), [](SqliteConnection &c) {
            insertRow(c, UserCompanion::insert("ada@example.com", "Ada", "Rossi", "ada@example.com", Role::technician));
            return 0;
        });
    }
    QList<CloudRequest> listRequests(const QString &path) const { return cloud.requestsTo("GET", path); }

    // A member, not static, so each test gets a new double with empty state and an empty request
    // log.
    CloudDouble cloud;
};

// Passes only if the task throws DbNotFoundFailure with exactly this message. Any other exception
// propagates and fails the test, and a normal return is reported as a failure.
template <class T> void expectNotFound(QCoro::Task<T> task, const QString &message)
{
    try {
        runTask(std::move(task));
        ADD_FAILURE() << "expected a not-found failure: " << message.toStdString();
    } catch (const DbNotFoundFailure &failure) {
        EXPECT_EQ(failure.message(), message);
    }
}

// ---- Board models ----

TEST_F(BoardServicesTest, ModelLookupIsLocalOnlyUntilAPullBringsIt)
{
    // Before any pull the local table is empty, so a lookup by board id fails with not-found.
    expectNotFound(models().findOneByBoardId(QStringLiteral("12.3")),
                   QStringLiteral("Control board model with boardId 12.3 not found in local database."));
    // existsFromServer matches on the model's server document id, "m" plus the code.
    EXPECT_FALSE(runTask(models().existsFromServer(QStringLiteral("m12.3"))));
    EXPECT_TRUE(cloud.requests().isEmpty()) << "a lookup never asks the cloud";

    // The pull stores all three seeded models, after which the same lookups succeed.
    runTask(models().pull());
    const ControlBoardModel model = runTask(models().findOneByBoardId(QStringLiteral("12.3")));
    EXPECT_EQ(model.name, QStringLiteral("Gate 2"));
    EXPECT_EQ(model.externalCode, QStringLiteral("12.3"));
    // The template's settings hold two engines, and they reach the row only through the full read.
    EXPECT_EQ(model.settings.enginesNumber, 2) << "the settings come from the full record";
    EXPECT_TRUE(runTask(models().existsFromServer(QStringLiteral("m12.3"))));
    // Marking every model deleted shows that existsFromServer ignores the deleted flag.
    exec(QStringLiteral("UPDATE control_board_model SET is_deleted = 1"));
    EXPECT_TRUE(runTask(models().existsFromServer(QStringLiteral("m12.3")))) << "deleted rows count";
    // "12.3" is the external code, not a document id, so nothing matches.
    EXPECT_FALSE(runTask(models().existsFromServer(QStringLiteral("12.3")))) << "matched by document id only";
}

TEST_F(BoardServicesTest, ModelPullWalksEveryPageAndReadsEachModelInFull)
{
    const QList<QJsonObject> &cloudModels = cloud.state().controlBoardModels;
    // Three pages: two models, an empty page not marked last, then the third model on the last
    // page.
    scriptPages(cloud, QStringLiteral("/control-board-models"),
                {{{modelListItem(cloudModels[0]), modelListItem(cloudModels[1])}, false},
                 {{}, false}, // an empty page that is not the last is followed by the next
                 {{modelListItem(cloudModels[2])}, true}});
    test::LogCapture log(QStringLiteral("kelvora.control_board_models"));
    runTask(models().pull());

    const QList<CloudRequest> pages = listRequests(QStringLiteral("/control-board-models"));
    ASSERT_EQ(pages.size(), 3);
    // Page i is asked for with offset i and limit 2000. With nothing stored yet, no ts parameter
    // is sent.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages[i].query.toString(QUrl::FullyEncoded), QStringLiteral("offset=%1&limit=2000").arg(i))
            << "an empty table sends no watermark";
    // 3 list requests plus 3 full reads at /control-board-models/board-id/<code> gives 6.
    EXPECT_EQ(cloud.requests().size(), 6) << "each listed model is read in full by its board id";
    EXPECT_EQ(column("control_board_model", "external_code"), "12.3,12.4,12.5");
    EXPECT_EQ(column("control_board_model", "server_document_id"), "m12.3,m12.4,m12.5");
    // A finished pull writes a positive server sync time for the entity.
    EXPECT_GT(sql("SELECT last_sync_server FROM sync_status WHERE entity = 'control-board-models'"), 0);
    // The log shows the second page request with a null since value, because no watermark exists
    // yet.
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("Fetching control board models page with offset: 1, limit: 2000, since: null")))
        << log.messages().join(u'\n').toStdString();
    // Each page is stored before the next is asked for.
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Saving 2 entries locally")));
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Saving 1 entries locally")));
}

TEST_F(BoardServicesTest, ModelPullSendsTheWatermarkAndUpdatesKnownRows)
{
    // Model 12.4 gets the newest server time, 2025-06-15T15:06:40Z, so after the first pull it
    // becomes the watermark.
    cloud.state().controlBoardModels[1] =
        changed(cloud.state().controlBoardModels[1], {{"updatedAt", "2025-06-15T15:06:40.000Z"}});
    runTask(models().pull());
    ASSERT_EQ(sql("SELECT COUNT(*) FROM control_board_model"), 3);
    // The watermark is the newest server time pulled; local changes do not move it.
    exec(QStringLiteral("UPDATE control_board_model SET updated_at_local = 1750000000, is_deleted = 1 WHERE id = 2"));
    exec(QStringLiteral("UPDATE control_board_model SET updated_at_local = 1600000000 WHERE id <> 2"));
    QJsonObject &renamed = cloud.state().controlBoardModels[1];
    // The renamed cloud model gets a time an hour in the future, so it is newer than any ts sent.
    renamed = changed(renamed, {{"name", "Renamed"}, {"updatedAt", isoNow(3600)}});
    // Clearing the log leaves only the second pull's requests to count.
    cloud.clearRequests();

    runTask(models().pull());
    const QList<CloudRequest> pages = listRequests(QStringLiteral("/control-board-models"));
    ASSERT_EQ(pages.size(), 1);
    // The ts is the watermark moved back one hour, 15:06:40 to 14:06:40, written with a space
    // instead of T, which is encoded as %20.
    EXPECT_EQ(pages[0].query.toString(QUrl::FullyEncoded), "offset=0&limit=2000&ts=2025-06-15%2014:06:40.000Z")
        << "an hour behind the watermark";
    // Only the renamed model is read in full again.
    EXPECT_EQ(cloud.requestsTo("GET", "/control-board-models/board-id/12.4").size(), 1);
    // One list request plus one full read. The other models keep their 2024 times, older than ts.
    EXPECT_EQ(cloud.requests().size(), 2) << "models older than the watermark are not read again";
    EXPECT_EQ(column("control_board_model", "name"), "Gate 2,Renamed,Gate") << "the same row, updated";
    // Pulling 12.4 again clears the deleted flag set locally before.
    EXPECT_EQ(column("control_board_model", "is_deleted"), "0,0,0") << "a pulled model is live again";
    // The update keeps updated_at_local, so row 2 keeps 1750000000 and the others keep 1600000000.
    EXPECT_EQ(column("control_board_model", "updated_at_local"), "1600000000,1750000000,1600000000")
        << "an update keeps the local time";
}

TEST_F(BoardServicesTest, ModelPullFailures)
{
    const QList<QJsonObject> &cloudModels = cloud.state().controlBoardModels;
    // A failed page fails the pull: the pages before it are kept, and no
    // sync date is written, so the next pull lists them again.
    scriptPages(cloud, QStringLiteral("/control-board-models"),
                {{{modelListItem(cloudModels[0])}, false}, {{}, false, 503}});
    // The page failure surfaces as ApiError from pull.
    EXPECT_THROW(runTask(models().pull()), ApiError);
    // The model from the first page was stored before the failing page was asked for.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_model"), 1);
    // -1 is what the test reads as no recorded server sync.
    EXPECT_EQ(sql("SELECT last_sync_server FROM sync_status WHERE entity = 'control-board-models'"), -1);

    // A model that cannot be read is skipped; the others are stored.
    scriptPages(
        cloud, QStringLiteral("/control-board-models"),
        {{{modelListItem(cloudModels[0]), modelListItem(cloudModels[1]), modelListItem(cloudModels[2])}, true}});
    // Only the full read of 12.4 fails with 500; its list item still arrives.
    cloud.setFault("GET", "/control-board-models/board-id/12.4", {.status = 500});
    test::LogCapture log(QStringLiteral("kelvora.control_board_models"));
    runTask(models().pull());
    // 12.4 is skipped while 12.3 and 12.5 are stored.
    EXPECT_EQ(column("control_board_model", "external_code"), "12.3,12.5");
    ASSERT_EQ(log.messages().filter(QStringLiteral("Failed to pull control board model 12.4: ")).size(), 1)
        << log.messages().join(u'\n').toStdString();
    // Skipping one model does not stop the pull from recording its sync time.
    EXPECT_GT(sql("SELECT last_sync_server FROM sync_status WHERE entity = 'control-board-models'"), 0);
}

// ---- Board entries, local life ----

TEST_F(BoardServicesTest, EntryLocalOperations)
{
    // Signing in gives create an owner to link the new entry to.
    signIn();
    // Create resolves the model by external code from local rows, so the models must be pulled
    // first.
    runTask(models().pull());
    ControlBoardEntry entry;
    entry.name = QStringLiteral("Villa gate");
    entry.address = QStringLiteral("AA:BB");
    entry.controlBoardModel.externalCode = QStringLiteral("12.3");
    entry.configuration = QStringLiteral("{\"parameters\":[\"0a\"],\"parametersM2\":null}");
    entry.firmwareVersion = QStringLiteral("3.1");
    // Create returns the new local row id; the second create reuses the same entry with another
    // name.
    const qint64 first = runTask(entries().create(entry));
    entry.name = QStringLiteral("Garage door");
    const qint64 second = runTask(entries().create(entry));

    const ControlBoardEntry read = runTask(entries().findOne(first));
    EXPECT_EQ(read.id, first);
    EXPECT_EQ(read.name, QStringLiteral("Villa gate"));
    // The model name comes from the local model row, "Gate 2", not from the entry passed in.
    EXPECT_EQ(read.controlBoardModel.name, QStringLiteral("Gate 2"));
    EXPECT_EQ(read.configuration, entry.configuration);
    EXPECT_EQ(read.firmwareVersion, QStringLiteral("3.1"));
    // The relation row links the new entry to the local user with the signed-in e-mail.
    EXPECT_EQ(sql(QStringLiteral("SELECT u.email = 'ada@example.com' FROM control_board_entry_user_relation l "
                                 "JOIN user u ON u.id = l.user WHERE l.control_board_entry = %1")
                      .arg(first)),
              1)
        << "owned by the signed-in user";

    FindAllRequest search;
    // "garage" finds "Garage door", so the search matches regardless of letter case.
    search.filters = {{QStringLiteral("search"), QStringLiteral("garage")}};
    QList<ControlBoardEntrySimple> listed = runTask(entries().findAll(search));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, second);
    EXPECT_EQ(listed[0].controlBoardModel.externalCode, QStringLiteral("12.3"));
    // An empty request applies no filter, so both entries are listed.
    EXPECT_EQ(runTask(entries().findAll({})).size(), 2);
    EXPECT_TRUE(runTask(entries().findAll(FindAllRequest{1, {}, {}})).isEmpty()) << "beyond the last page";

    ControlBoardEntry edited = runTask(entries().findOne(second));
    edited.name = QStringLiteral("Back door");
    edited.address = QStringLiteral("CC");
    // Update returns the id of the row it changed.
    EXPECT_EQ(runTask(entries().update(edited)), second);
    EXPECT_EQ(runTask(entries().findOne(second)).address, QStringLiteral("CC"));
    ControlBoardEntry unsaved = edited;
    // Without an id, update fails with DbNotFoundFailure and this message.
    unsaved.id.reset();
    try {
        runTask(entries().update(unsaved));
        ADD_FAILURE() << "an entry without id was updated";
    } catch (const DbNotFoundFailure &error) {
        EXPECT_EQ(error.message(), "ControlBoardEntry id cannot be null for update.");
    }

    // remove marks the row deleted instead of erasing it, as the two checks after it show.
    runTask(entries().remove(first));
    listed = runTask(entries().findAll({}));
    ASSERT_EQ(listed.size(), 1) << "a deleted entry leaves the list";
    EXPECT_EQ(listed[0].name, QStringLiteral("Back door"));
    EXPECT_TRUE(runTask(entries().findOne(first)).isDeleted) << "and is still found by id";

    expectNotFound(entries().findOne(999),
                   QStringLiteral("Control board entry with id 999 not found in local database."));
    // An unknown model code makes create fail before any row is written.
    entry.controlBoardModel.externalCode = QStringLiteral("99.9");
    expectNotFound(entries().create(entry),
                   QStringLiteral("Control board model with boardId 99.9 not found in local database."));
    // Only the two earlier entries exist, so the failed create left no entry row.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry"), 2) << "a failed create stores nothing";
}

// ---- Board entries, pull ----

class EntryPullTest : public BoardServicesTest {
protected:
    // Adds cloud entries 21 to 25, each using model id % 3: 21 and 24 get 12.3, 22 and 25 get
    // 12.4, 23 gets 12.5.
    void SetUp() override
    {
        BoardServicesTest::SetUp();
        const QList<QJsonObject> &cloudModels = cloud.state().controlBoardModels;
        for (qint64 id = 21; id <= 25; ++id)
            cloud.state().controlBoardEntries.append(
                cloudEntry(id, QStringLiteral("Entry %1").arg(id), cloudModels[id % 3]));
    }
    // Indexes point into the cloud entry list, so 0 is entry 21.
    QJsonArray entryItems(std::initializer_list<int> indexes)
    {
        QJsonArray items;
        for (const int index : indexes)
            items.append(entryListItem(cloud.state().controlBoardEntries[index]));
        return items;
    }
};

TEST_F(EntryPullTest, PullWalksThePagesAndStoresEachEntryWithItsOwnerAndModel)
{
    // Pages of two, zero and three entries, the last marked last.
    scriptPages(cloud, QStringLiteral("/control-board-entries"),
                {{entryItems({0, 1}), false}, {{}, false}, {entryItems({2, 3, 4}), true}});
    runTask(entries().pull());

    const QList<CloudRequest> pages = listRequests(QStringLiteral("/control-board-entries"));
    ASSERT_EQ(pages.size(), 3);
    // The third page is asked for with offset 2 and no ts, since the table starts empty.
    EXPECT_EQ(pages[2].query.toString(QUrl::FullyEncoded), "offset=2&limit=2000");
    // All five entries share owner u3, whose record is fetched once, not once per entry.
    EXPECT_EQ(cloud.requestsTo("GET", "/users/u3").size(), 1) << "the owner of all five is read once";
    // Each entry is also read in full by its document id.
    EXPECT_EQ(cloud.requestsTo("GET", "/control-board-entries/e23").size(), 1);
    EXPECT_EQ(column("control_board_entry", "server_document_id"), "e21,e22,e23,e24,e25");
    // The configuration is missing from list items, so these values prove the full read was
    // stored.
    EXPECT_EQ(column("control_board_entry", "configuration"),
              QStringList(5, QStringLiteral("{\"parameters\":[\"0a\",\"ff\"],\"parametersM2\":null}")).join(u','))
        << "the full record's fields";
    // Pulled entries are not marked for upload.
    EXPECT_EQ(column("control_board_entry", "to_export"), "0,0,0,0,0");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM user"), 1) << "one owner, stored once";
    // The owner stored from the cloud is marked as having a cloud account.
    EXPECT_EQ(column("user", "has_cloud"), "1");
    // The three models are stored while the entries are pulled, with no separate model pull.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_model"), 3);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry_user_relation"), 5);

    // Local id 1 is the first row stored, entry 21.
    const ControlBoardEntry entry = runTask(entries().findOne(1));
    EXPECT_EQ(entry.name, QStringLiteral("Entry 21"));
    EXPECT_EQ(entry.controlBoardModel.externalCode, QStringLiteral("12.3")) << "entry 21 is of model 21 % 3";
    EXPECT_GT(sql("SELECT last_sync_server FROM sync_status WHERE entity = 'control-boards'"), 0);
}

TEST_F(EntryPullTest, PullSendsTheWatermarkAndUpdatesKnownEntriesAndLinks)
{
    // Entry 21 gets the newest server time so it sets the watermark.
    cloud.state().controlBoardEntries[0] =
        changed(cloud.state().controlBoardEntries[0], {{"updatedAt", "2025-06-15T15:06:40.000Z"}});
    runTask(entries().pull());
    ASSERT_EQ(sql("SELECT COUNT(*) FROM control_board_entry"), 5);
    // Every row gets a local time, so the update that follows cannot come from local state.
    exec(QStringLiteral("UPDATE control_board_entry SET updated_at_local = 1750000000"));
    // On the cloud entry 22 is renamed, deleted and moved to another model.
    QJsonObject &moved = cloud.state().controlBoardEntries[1];
    // Entry 22 moves from model 12.4 to 12.3, is renamed and marked deleted, with a future server
    // time.
    moved = changed(moved, {{"name", "Moved"},
                            {"isDeleted", true},
                            {"updatedAt", isoNow(3600)},
                            {"controlBoardModel",
                             only(cloud.state().controlBoardModels[0], {"id", "documentId", "externalCode", "name"})}});
    cloud.clearRequests();

    runTask(entries().pull());
    const QList<CloudRequest> pages = listRequests(QStringLiteral("/control-board-entries"));
    ASSERT_EQ(pages.size(), 1);
    // queryValue returns the decoded value, so the space appears as is.
    EXPECT_EQ(pages[0].queryValue(QStringLiteral("ts")), "2025-06-15 14:06:40.000Z") << "an hour behind the watermark";
    // Only the changed entry is read in full.
    EXPECT_EQ(cloud.requestsTo("GET", "/control-board-entries/e22").size(), 1);
    EXPECT_EQ(column("control_board_entry", "name"), "Entry 21,Moved,Entry 23,Entry 24,Entry 25");
    // The cloud's deleted flag is stored as is.
    EXPECT_EQ(column("control_board_entry", "is_deleted"), "0,1,0,0,0");
    // The entry has one model relation row, now pointing at model 12.3.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry_model_relation WHERE control_board_entry = 2"), 1)
        << "the model link is replaced, not added";
    EXPECT_EQ(runTask(entries().findOne(2)).controlBoardModel.externalCode, QStringLiteral("12.3"));
}

TEST_F(EntryPullTest, AnEntryWhoseOwnerOrModelCannotBeReadIsSkippedWhole)
{
    cloud.state().currentUser.clear(); // the list shows every account's entries
    QList<QJsonObject> &cloudEntries = cloud.state().controlBoardEntries;
    QJsonObject user = cloudEntries[0].value("user").toObject();
    user.insert("documentId", "nobody");
    // An owner document id the cloud does not know makes the owner read fail for entry 21.
    cloudEntries[0].insert("user", user); // the owner is unknown
    QJsonObject model = cloudEntries[1].value("controlBoardModel").toObject();
    // Code 77.7 matches no cloud model, so the model cannot be read for entry 22.
    model.insert("externalCode", "77.7");
    cloudEntries[1].insert("controlBoardModel", model);                   // the model is unknown
    cloud.setFault("GET", "/control-board-entries/e23", {.status = 500}); // the entry itself fails
    test::LogCapture log(QStringLiteral("kelvora.control_board_entries"));

    runTask(entries().pull());
    // Entries 21, 22 and 23 fail, leaving 24 and 25.
    EXPECT_EQ(column("control_board_entry", "server_document_id"), "e24,e25");
    // e24 brings 12.3 and e25 brings 12.4. 12.5 belonged only to e23, so it is absent.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_model"), 2) << "the failed entries' models are not stored";
    const QStringList failures = log.messages().filter(QStringLiteral("Failed to pull control board entry "));
    // One failure line per skipped entry, three in all.
    ASSERT_EQ(failures.size(), 3) << log.messages().join(u'\n').toStdString();
    // The failure line names the entry by document id.
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Failed to pull control board entry e21: ")));
}

TEST_F(EntryPullTest, AStoringFailureRollsTheWholeEntryBack)
{
    // The trigger aborts only the model link insert for e21, after the entry, owner and model rows
    // have been written in the same pull.
    exec(QStringLiteral("CREATE TRIGGER refuse_link BEFORE INSERT ON control_board_entry_model_relation "
                        "WHEN (SELECT server_document_id FROM control_board_entry WHERE id = NEW.control_board_entry) "
                        "= 'e21' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    scriptPages(cloud, QStringLiteral("/control-board-entries"), {{entryItems({0}), true}});
    runTask(entries().pull());
    // All three counts are zero, so every row written for the entry was undone together.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry"), 0);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM user"), 0) << "the owner stored for it is rolled back too";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_model"), 0);
    // No entry row exists, so local id 1 is unknown.
    expectNotFound(entries().findOne(1), QStringLiteral("Control board entry with id 1 not found in local database."));

    // A failed page keeps the pages before it and writes no sync date.
    exec(QStringLiteral("UPDATE sync_status SET last_sync_server = 5"));
    // One page with entry 22, not last, then a page that answers 500.
    scriptPages(cloud, QStringLiteral("/control-board-entries"), {{entryItems({1}), false}, {{}, false, 500}});
    EXPECT_THROW(runTask(entries().pull()), ApiError);
    // Entry 22 from the first page stays stored.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry"), 1);
    EXPECT_EQ(sql("SELECT last_sync_server FROM sync_status WHERE entity = 'control-boards'"), 5);
}

// ---- Board entries, upload ----

TEST_F(BoardServicesTest, UploadCreatesUpdatesAndDeletesOnTheCloud)
{
    signIn();
    runTask(models().pull());
    // A model that exists only locally, so the cloud refuses any entry that uses it.
    onWorker(db(), [](SqliteConnection &c) {
        return insertRow(
            c, ControlBoardModelCompanion::insert("local.only", QString::fromUtf8(test::kSettingsJson), "Local"));
    });
    ControlBoardEntry entry;
    entry.address = QStringLiteral("AA");
    entry.controlBoardModel.externalCode = QStringLiteral("12.3");
    entry.configuration = QStringLiteral("{}");
    entry.firmwareVersion = QStringLiteral("1.0");
    entry.name = QStringLiteral("Uploaded");
    const qint64 uploaded = runTask(entries().create(entry));
    entry.name = QStringLiteral("Never sent");
    const qint64 neverSent = runTask(entries().create(entry));
    // This entry is deleted locally before any upload, so it has no server id.
    runTask(entries().remove(neverSent));
    entry.name = QStringLiteral("Refused");
    entry.controlBoardModel.externalCode = QStringLiteral("local.only"); // the cloud does not know the model
    const qint64 refused = runTask(entries().create(entry));
    test::LogCapture log(QStringLiteral("kelvora.control_board_entries"));

    // Upload takes the local user id of the signed-in account.
    runTask(entries().upload(sql("SELECT id FROM user WHERE email = 'ada@example.com'")));
    // Two POSTs: one for "Uploaded" and one for "Refused". The entry deleted before upload is not
    // posted.
    ASSERT_EQ(cloud.requestsTo("POST", "/control-board-entries").size(), 2);
    // The cloud stored only "Uploaded"; it refused the other POST.
    ASSERT_EQ(cloud.state().controlBoardEntries.size(), 1);
    const QJsonObject created = cloud.state().controlBoardEntries[0];
    EXPECT_EQ(created.value("name"), "Uploaded");
    // Only the first row gets the server's document id and numeric id; the others stay null.
    EXPECT_EQ(column("control_board_entry", "server_document_id"),
              created.value("documentId").toString() + ",null,null");
    EXPECT_EQ(column("control_board_entry", "server_id"),
              QString::number(created.value("id").toInteger()) + ",null,null");
    EXPECT_EQ(column("control_board_entry", "to_export"), "0,0,1")
        << "a row refused for good stays marked, to be sent again";
    EXPECT_EQ(
        log.messages().filter(QStringLiteral("Failed to upload control board entry with id %1: ").arg(refused)).size(),
        1)
        << log.messages().join(u'\n').toStdString();
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("Successfully uploaded control board entries: [%1, %2]").arg(uploaded).arg(neverSent)));

    // An edit goes up by PUT; so does a deletion, and the row stays.
    cloud.clearRequests();
    // Editing the uploaded row marks it for upload again, and the next upload sends it by PUT to
    // its document id.
    ControlBoardEntry edited = runTask(entries().findOne(uploaded));
    edited.name = QStringLiteral("Edited");
    runTask(entries().update(edited));
    runTask(entries().upload(sql("SELECT id FROM user WHERE email = 'ada@example.com'")));
    EXPECT_EQ(cloud.state().controlBoardEntries[0].value("name"), "Edited");
    // The deletion is also sent by PUT, not by a delete request.
    runTask(entries().remove(uploaded));
    runTask(entries().upload(sql("SELECT id FROM user WHERE email = 'ada@example.com'")));
    const QList<CloudRequest> puts =
        cloud.requestsTo("PUT", QStringLiteral("/control-board-entries/") + created.value("documentId").toString());
    // One PUT for the edit and one for the deletion.
    ASSERT_EQ(puts.size(), 2);
    // The second PUT body carries isDeleted true.
    EXPECT_EQ(puts[1].json().toObject().value("isDeleted"), true);
    EXPECT_TRUE(cloud.state().controlBoardEntries[0].value("isDeleted").toBool());
    EXPECT_TRUE(runTask(entries().findOne(uploaded)).isDeleted);
    // The uploaded rows are no longer marked; the refused one still is.
    EXPECT_EQ(column("control_board_entry", "to_export"), "0,0,1");
    // Only the refused one is created again, at each upload; the cloud refuses it still.
    EXPECT_EQ(cloud.requestsTo("POST", "/control-board-entries").size(), 2);
    EXPECT_EQ(cloud.state().controlBoardEntries.size(), 1);
}

TEST_F(BoardServicesTest, AFailedUploadCallKeepsTheRowForTheNextRun)
{
    signIn();
    runTask(models().pull());
    ControlBoardEntry entry;
    entry.name = QStringLiteral("Gate");
    entry.controlBoardModel.externalCode = QStringLiteral("12.3");
    const qint64 id = runTask(entries().create(entry));
    // The POST fails with 503 once only; later POSTs succeed.
    cloud.setFault("POST", "/control-board-entries", {.status = 503, .times = 1});
    // A failed call does not make upload throw. The row stays marked and has no server id.
    runTask(entries().upload(sql("SELECT id FROM user WHERE email = 'ada@example.com'")));
    EXPECT_EQ(column("control_board_entry", "to_export"), "1");
    EXPECT_EQ(column("control_board_entry", "server_document_id"), "null");
    EXPECT_TRUE(cloud.state().controlBoardEntries.isEmpty());

    // The second upload gets through, and the row is no longer marked.
    runTask(entries().upload(sql("SELECT id FROM user WHERE email = 'ada@example.com'")));
    EXPECT_EQ(column("control_board_entry", "to_export"), "0");
    EXPECT_EQ(runTask(entries().findOne(id)).name, QStringLiteral("Gate"));
    EXPECT_EQ(cloud.state().controlBoardEntries.size(), 1);
}

// ---- Gateways ----

TEST_F(BoardServicesTest, GatewayPullOneUpdatesTheRowWithTheSameGatewayId)
{
    // The gateway is built from the fixture JSON without going through the cloud.
    GatewayRelationApiDTO gateway = GatewayRelationApiDTO::fromJson(jsonObject(test::kGatewayJson));
    // The first pullOne inserts a row and returns its local id.
    const qint64 id = runTask((*gatewayService).pullOne(gateway));
    exec(QStringLiteral("UPDATE gateways SET is_deleted = 1"));
    // Same gatewayId but a different server id, 77, and a later time.
    QJsonObject later =
        changed(jsonObject(test::kGatewayJson), {{"id", 77}, {"updatedAt", "2025-01-01T00:00:00.000Z"}});
    // The row is found by gatewayId, not by server id, so the same local id comes back.
    EXPECT_EQ(runTask((*gatewayService).pullOne(GatewayRelationApiDTO::fromJson(later))), id);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM gateways"), 1);
    // The pulled update clears the deleted flag.
    EXPECT_EQ(column("gateways", "is_deleted"), "0");
    // The server update time is stored as seconds since the epoch.
    EXPECT_EQ(column("gateways", "updated_at_server"),
              QString::number(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
}

// ---- Gateways linked to board entries (earlier build) ----

class EarlierBuildGatewayLinkTest : public BoardServicesTest {
protected:
    // The earlier build's entries carry one gateway each, which the entry pull stores and links.
    BuildVariant variant() const override { return BuildVariant::previous; }

    static GatewayService &gateways() { return *gatewayService; }

    static QJsonObject cloudGateway(qint64 id, const QString &gatewayId)
    {
        return changed(jsonObject(test::kGatewayJson),
                       {{"id", id}, {"documentId", QStringLiteral("g%1").arg(id)}, {"gatewayId", gatewayId}});
    }
    // Pulls entry `id` (of model 12.3) naming the given gateway, or none.
    qint64 pullEntry(qint64 id, const QJsonValue &gateway)
    {
        // The gateway field may be an object or null. The entry always uses model 12.3.
        const QJsonObject entry =
            changed(cloudEntry(id, QStringLiteral("Entry %1").arg(id), cloud.state().controlBoardModels[0]),
                    {{"gateway", gateway}});
        // Returns the local id of the stored entry.
        return runTask(entries().pullOne(ControlBoardEntryApiDTO::fromJson(entry)));
    }
    // "gateway id:entry row id" of every gateway row, in row order.
    static QString links()
    {
        // A gateway linked to no entry shows "none".
        return onWorker(db(), [](SqliteConnection &c) {
            QStringList rows;
            SqlQuery query(c, QStringLiteral("SELECT gateway_id, IFNULL(control_board_entry, 'none') FROM gateways "
                                             "ORDER BY id"));
            while (query.next())
                rows << query.row().text(0) + u':' + query.row().text(1);
            return rows.join(QStringLiteral(", "));
        });
    }
};

TEST_F(EarlierBuildGatewayLinkTest, EachPullLeavesTheEntryOnlyTheGatewayTheServerNamesNow)
{
    test::LogCapture log(QStringLiteral("kelvora.gateways"));
    // Entry 21 is stored as local id 1, and entry 22 below as id 2.
    const qint64 entry = pullEntry(21, cloudGateway(1, QStringLiteral("GW-G")));
    pullEntry(22, cloudGateway(2, QStringLiteral("GW-K")));
    EXPECT_EQ(links(), "GW-G:1, GW-K:2");
    // Before linking, the pull removes the gateways already linked to the entry.
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Deleting all gateways for control board entry ID: 1")));
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Linking gateway ID 1 to control board entry ID 1")));

    // Pulling entry 21 again returns the same local id.
    EXPECT_EQ(pullEntry(21, cloudGateway(3, QStringLiteral("GW-H"))), entry);
    // GW-G's row is removed and GW-H is inserted after GW-K, so it comes later in row order.
    EXPECT_EQ(links(), "GW-K:2, GW-H:1") << "G is removed, H stored and linked, the other entry's gateway kept";

    // A null gateway removes the entry's gateway row and links nothing new.
    pullEntry(21, QJsonValue::Null);
    EXPECT_EQ(links(), "GW-K:2");
    // Both entries remain; only gateway rows were removed.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry"), 2);
}

TEST_F(EarlierBuildGatewayLinkTest, AGatewayThatCannotBeStoredFailsTheWholeEntryPull)
{
    // The trigger aborts every gateway insert.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON gateways BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The gateway failure makes pullEntry throw.
    EXPECT_ANY_THROW(pullEntry(21, cloudGateway(1, QStringLiteral("GW-G"))));
    // No entry row or owner link remains after the failure.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry"), 0);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM control_board_entry_user_relation"), 0);
}

TEST_F(EarlierBuildGatewayLinkTest, RefreshingTheGatewayListKeepsTheLinksAndListsGatewayIds)
{
    pullEntry(21, cloudGateway(1, QStringLiteral("GW-G")));
    // Marking the gateway deleted shows that the refresh brings it back.
    exec(QStringLiteral("UPDATE gateways SET is_deleted = 1"));
    // The cloud lists GW-G with a fresh time and a new GW-L.
    cloud.state().gateways = {changed(cloudGateway(1, QStringLiteral("GW-G")), {{"updatedAt", isoNow()}}),
                              cloudGateway(2, QStringLiteral("GW-L"))};

    // findAll stores the cloud list locally, as the link check below shows.
    const QList<GatewaySimple> listed = runTask(gateways().findAll(FindAllRequest{}));
    ASSERT_EQ(listed.size(), 2);
    // Relay topics are named by the gateway id, never by the local row id.
    EXPECT_EQ(listed[0].id, QStringLiteral("GW-G"));
    EXPECT_EQ(listed[1].id, QStringLiteral("GW-L"));
    // GW-G keeps its link to entry 1; GW-L is stored with no entry.
    EXPECT_EQ(links(), "GW-G:1, GW-L:none");
    // Both gateways are live after the refresh.
    EXPECT_EQ(column("gateways", "is_deleted"), "0,0");
}

TEST_F(EarlierBuildGatewayLinkTest, AGatewayIsFoundOnlyThroughAnEntryThatHasAModel)
{
    pullEntry(21, cloudGateway(1, QStringLiteral("GW-G")));
    cloud.state().gateways = {cloudGateway(2, QStringLiteral("GW-L"))};
    // The refresh stores GW-L with no entry link.
    runTask(gateways().findAll(FindAllRequest{}));

    test::LogCapture log(QStringLiteral("kelvora.gateways"));
    const previous::GatewaySimple found = runTask(gateways().findOneByGatewayId(QStringLiteral("GW-G")));
    // The lookup logs exactly one line.
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Finding gateway with gatewayId: GW-G")});
    // The id is the local row id, 1.
    EXPECT_EQ(found.id, 1);
    EXPECT_EQ(found.toRelation(), GatewayRelation{1});
    EXPECT_EQ(found.gatewayId, QStringLiteral("GW-G"));
    // The model comes from the linked entry, which used 12.3.
    EXPECT_EQ(found.controlBoardModel.externalCode, QStringLiteral("12.3"));
    EXPECT_EQ(found.createdAt, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));

    // GW-L has no entry, so it is not found even though its row exists.
    expectNotFound(gateways().findOneByGatewayId(QStringLiteral("GW-L")),
                   QStringLiteral("Gateway with gatewayId GW-L not found in local database."));
    // With the entry's model link removed, GW-G is no longer found either.
    exec(QStringLiteral("DELETE FROM control_board_entry_model_relation"));
    expectNotFound(gateways().findOneByGatewayId(QStringLiteral("GW-G")),
                   QStringLiteral("Gateway with gatewayId GW-G not found in local database."));
}

using BoardServicesContainerTest = test::KelvoraTest;

TEST_F(BoardServicesContainerTest, EachServiceIsOneSharedLazyInstance)
{
    // The unreachable local URL is fine here, since no request is made.
    ASSERT_TRUE(registerAppServices({.cloudBaseUrl = QStringLiteral("http://127.0.0.1:1")}));
    // Two lookups return the same instance for each service type.
    EXPECT_EQ(&serviceLocator().get<ControlBoardEntryService>(), &serviceLocator().get<ControlBoardEntryService>());
    EXPECT_EQ(&serviceLocator().get<ControlBoardModelService>(), &serviceLocator().get<ControlBoardModelService>());
}

} // namespace
} // namespace kelvora
