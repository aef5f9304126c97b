/*
 * Checks the online repositories and the gateway service against a local HTTP double. SetUp starts
 * the double, points the API client at it, and seeds three records of each kind. Each call is
 * checked through the one request the double received (method, path, query, body, headers) and
 * through the records read back. Faults forced on a method and path cover error statuses and
 * bodies of the wrong shape. GatewayListTest adds a SQLite database and a GatewayService to check
 * what listing stores. The last test checks that the service container shares one GatewayService.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/network/api_client.h"
#include "models/api/json_record_error.h"
#include "models/record_fixtures.h"
#include "repositories/control_board_entry_repository/control_board_entry_repository.h"
#include "repositories/control_board_model_repository/control_board_model_repository.h"
#include "repositories/gateway_repository/gateway_repository.h"
#include "repositories/memory_repository/memory_repository.h"
#include "repositories/memory_type_repository/memory_type_online_repository.h"
#include "repositories/remote_repository/remote_online_repository.h"
#include "repositories/user_repository/user_repository.h"
#include "services/gateway_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/json_support.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudDouble;
using test::CloudFault;
using test::CloudRequest;
using test::jsonObject;
using test::runTask;

using test::changed;

// The record and two more like it, told apart by id, document id and name.
QJsonArray threeOf(const QJsonObject &record, const char *nameKey = "name")
{
    // Copies get id + 1 and + 2 and the suffix "1" or "2" on the document id and the name field. A
    // record with document id "m9" and name "Gate" gives "m91"/"Gate1" and "m92"/"Gate2".
    QJsonArray records{record};
    for (int i = 1; i < 3; ++i) {
        records.append(changed(
            record, {{"id", record.value("id").toInteger() + i},
                     {"documentId", record.value("documentId").toString() + QString::number(i)},
                     {QLatin1String(nameKey), record.value(QLatin1String(nameKey)).toString() + QString::number(i)}}));
    }
    return records;
}

// Runs a call for its failure only.
template <class T> QCoro::Task<> discard(QCoro::Task<T> task)
{
    // The result is thrown away. Only success or the exception matters, which lets calls of any
    // result type share one Task<> signature.
    co_await std::move(task);
}

// The JSON form of the record a call answers.
template <class T> QCoro::Task<QJsonObject> asJson(QCoro::Task<T> task)
{
    // Needs T to have toJson, so records compare as JSON objects.
    const T record = co_await std::move(task);
    co_return record.toJson();
}

// The status of the ApiError a call fails with; nullopt when it succeeds or
// fails otherwise.
std::optional<int> failedStatus(QCoro::Task<> task)
{
    // An ApiError must be a bad response, and its status is returned. Any other exception is
    // recorded as a test failure and gives nullopt, just as success does.
    try {
        runTask(std::move(task));
    } catch (const ApiError &error) {
        EXPECT_EQ(error.kind(), ApiErrorKind::badResponse);
        return error.statusCode();
    } catch (const std::exception &error) {
        ADD_FAILURE() << "not an ApiError: " << error.what();
    }
    return std::nullopt;
}

class OnlineRepositoriesTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Failing to start the double stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(cloud.start());
        client->configure(cloud.baseUrl());
        // The model record gets fixed creation and update times, so the JSON read back can be
        // compared exactly.
        const QJsonObject model = changed(jsonObject(test::modelJson()), {{"createdAt", "2024-05-01T08:00:00.000Z"},
                                                                          {"updatedAt", "2024-05-01T08:00:00.000Z"}});
        cloud.state().seed(QJsonObject{
            {"users", QJsonArray{jsonObject(test::kUserJson)}},
            {"currentUser", "u3"},
            {"controlBoardModels", threeOf(model)},
            {"gateways", threeOf(jsonObject(test::kGatewayJson), "gatewayId")},
            {"controlBoardEntries", threeOf(jsonObject(test::entryJson()))},
            {"memoryTypes", threeOf(jsonObject(test::kMemoryTypeJson), "type")},
            {"remotes", threeOf(jsonObject(test::remoteJson()))},
            {"memories", threeOf(jsonObject(test::memoryJson()))},
        });
    }

    // The one request the double received since the last clear.
    CloudRequest onlyRequest()
    {
        // Exactly one request is expected. `value(0)` gives an empty request when there is none,
        // so the helper reports the mismatch without crashing; the log is then cleared for the
        // next call.
        EXPECT_EQ(cloud.requests().size(), 1);
        const CloudRequest request = cloud.requests().value(0);
        cloud.clearRequests();
        return request;
    }

    CloudDouble cloud;
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>();
};

struct Pageful {
    qsizetype items;
    QString firstDocumentId;
    Pagination pagination;
};
// Reduces a page to its item count, the first item's document id (empty for an empty page), and
// its pagination.
template <class T> QCoro::Task<Pageful> summary(QCoro::Task<FindAllResponse<T>> task)
{
    const FindAllResponse<T> page = co_await std::move(task);
    co_return Pageful{page.data.size(), page.data.isEmpty() ? QString() : page.data.first().fields().documentId,
                      page.pagination};
}

TEST_F(OnlineRepositoriesTest, ListsSendTheRequestAsTheirQueryAndReadThePage)
{
    // Offset 1 with limit 2 over three seeded records gives one item, the third record. The null
    // "absent" filter must leave no key in the query.
    FindAllRequest request;
    request.offset = 1;
    request.limit = 2;
    request.filters = {{"ts", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 60), Qt::UTC)}, {"absent", QVariant()}};
    struct Case {
        const char *path;
        std::function<QCoro::Task<Pageful>()> call;
        const char *lastDocumentId;
    };
    // Each expected document id is that of the third seeded record, so it ends in the "2" that
    // threeOf appended.
    const Case cases[] = {
        {"/control-board-entries",
         [&] { return summary(ControlBoardEntryRepository::online(*client).findAll(request)); }, "e212"},
        {"/control-board-models",
         [&] { return summary(ControlBoardModelRepository::online(*client).findAll(request)); }, "m92"},
        {"/memories", [&] { return summary(MemoryRepository::online(*client).findAll(request)); }, "mem112"},
        {"/memory-types", [&] { return summary(MemoryTypeOnlineRepository(*client).findAll(request)); }, "t12"},
        {"/remotes", [&] { return summary(RemoteOnlineRepository(*client).findAll(request)); }, "r402"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const Pageful page = runTask(c.call());
        const CloudRequest sent = onlyRequest();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.path, c.path);
        // Null filters leave no key; the date-time keeps its blank, escaped by the URL.
        EXPECT_EQ(sent.query.toString(QUrl::FullyEncoded), "offset=1&limit=2&ts=2024-01-02%2003:04:05.060Z");
        EXPECT_EQ(page.items, 1);
        EXPECT_EQ(page.firstDocumentId, c.lastDocumentId);
        EXPECT_EQ(page.pagination, (Pagination{3, 2, 1, true}));
    }
}

TEST_F(OnlineRepositoriesTest, QueryFormsOfTextsAndOfAbsentLimitAndTimestamp)
{
    const MemoryTypeOnlineRepository repository(*client);
    struct Case {
        const char *name;
        FindAllRequest request;
        const char *query;
        qsizetype items;
    };
    // Texts are encoded as query components: a blank becomes "+", and "&", "=", "/" and "é" are
    // percent-escaped in UTF-8. An empty text keeps "search=" with no value. A missing limit or a
    // null timestamp adds no key. Item counts are those the double answers for each filter.
    const Case cases[] = {
        {"page index only", {0, std::nullopt, {}}, "offset=0", 3},
        {"null timestamp", {0, std::nullopt, {{"ts", QVariant()}}}, "offset=0", 3},
        {"text as a query component",
         {0, 5, {{"search", QString::fromUtf8("a b&c=d/é")}}},
         "offset=0&limit=5&search=a+b%26c%3Dd%2F%C3%A9",
         0},
        {"empty text kept", {0, std::nullopt, {{"search", QString()}}}, "offset=0&search=", 3},
        {"search matches", {0, std::nullopt, {{"search", "m301"}}}, "offset=0&search=m301", 1},
        {"booleans and numbers",
         {2, 2000, {{"remoteCodeSearch", true}, {"userId", 7}}},
         "offset=2&limit=2000&remoteCodeSearch=true&userId=7",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = runTask(repository.findAll(c.request));
        EXPECT_EQ(onlyRequest().query.toString(QUrl::FullyEncoded), c.query);
        EXPECT_EQ(page.data.size(), c.items);
    }
}

TEST_F(OnlineRepositoriesTest, FindOneReadsTheRecordAndAnUnknownIdIsNotFound)
{
    struct Case {
        const char *path;
        std::function<QCoro::Task<QJsonObject>(QString)> call;
        QJsonObject expected;
    };
    const QJsonObject model = jsonObject(test::modelJson());
    const Case cases[] = {
        {"/control-board-entries/e21",
         [&](QString id) { return asJson(ControlBoardEntryRepository::online(*client).findOne(std::move(id))); },
         jsonObject(test::entryJson())},
        {"/memories/mem11",
         [&](QString id) { return asJson(MemoryRepository::online(*client).findOne(std::move(id))); },
         jsonObject(test::memoryJson())},
        {"/control-board-models/board-id/12.3",
         [&](QString id) {
             return asJson(ControlBoardModelRepository::online(*client).findOneByBoardId(std::move(id)));
         },
         model},
        {"/users/u3", [&](QString id) { return asJson(UserRepository::online(*client).findOne(std::move(id))); },
         jsonObject(test::kUserJson)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // The id is the path's last segment, so "/control-board-models/board-id/12.3" calls with
        // "12.3".
        const QString id = QString(c.path).section(u'/', -1);
        EXPECT_EQ(runTask(c.call(id)), c.expected);
        // The raw, still-escaped path is compared, so the encoding of the id is checked too.
        EXPECT_EQ(onlyRequest().rawPath, c.path);

        // An id the double does not know must fail with status 404.
        EXPECT_EQ(failedStatus(discard(c.call(QStringLiteral("missing")))), 404);
        cloud.clearRequests();
    }
}

TEST_F(OnlineRepositoriesTest, BoardEntryCreateAndUpdateSendTheirBodies)
{
    const ControlBoardEntryOnlineRepository repository(*client);
    // The configuration is sent as a JSON text, and the gateway is named by its gateway id.
    const CreateControlBoardEntryApiRequest create{
        "Shop door", "Via Po 3", "12.3", QStringLiteral("GW-0005"), R"({"parameters":["01"],"parametersM2":null})",
        "4.0"};
    const ControlBoardEntryApiDTO created = runTask(repository.create(create));
    const CloudRequest post = onlyRequest();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/control-board-entries");
    EXPECT_EQ(post.json(), QJsonValue(create.toJson()));
    EXPECT_EQ(post.header("content-type"), "application/json");
    // The double gives each created record the document id "doc-" followed by its numeric id. The
    // answer also carries the user, model and gateway it was linked to.
    EXPECT_EQ(created.documentId(), QStringLiteral("doc-%1").arg(created.id()));
    EXPECT_EQ(created.name(), "Shop door");
    EXPECT_EQ(created.user().email(), "ada@example.com");
    EXPECT_EQ(created.controlBoardModel().externalCode(), "12.3");
    ASSERT_TRUE(created.fields().gateway.has_value());
    EXPECT_EQ(created.fields().gateway->gatewayId(), "GW-0005");
    EXPECT_EQ(created.configuration(), create.configuration);

    // The update names the created record by document id and marks it deleted.
    const UpdateControlBoardEntryApiRequest update{*created.documentId(), "Shop", "Via Po 4", true};
    const ControlBoardEntryApiDTO updated = runTask(repository.update(update));
    const CloudRequest put = onlyRequest();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.path, "/control-board-entries/" + *created.documentId());
    EXPECT_EQ(put.json(), QJsonValue(update.toJson()));
    EXPECT_EQ(put.json()["id"], *created.documentId());
    EXPECT_EQ(updated.name(), "Shop");
    EXPECT_TRUE(updated.isDeleted());
    EXPECT_EQ(updated.firmwareVersion(), "4.0") << "what the update does not name stays";

    // An unknown document gives 404 on update; an unknown model code gives 400 on create.
    EXPECT_EQ(failedStatus(discard(repository.update({"nope", "x", "y", false}))), 404);
    EXPECT_EQ(failedStatus(discard(repository.create({"x", "y", "no-model", std::nullopt, "", ""}))), 400);
}

TEST_F(OnlineRepositoriesTest, MemoryCreateAndUpdateSendTheirBodiesWithRemotes)
{
    const MemoryOnlineRepository repository(*client);
    // One remote is new: it has no id, is virtual and has one button. The other names the existing
    // remote r40, which is physical with counter 514.
    const CreateMemoryApiRequest create{
        "Gate", std::nullopt, "t1",
        QList<UpsertRemoteApiRequest>{
            {std::nullopt, "New", "42", std::nullopt, RemoteType::virtual_, {{1, 3}}},
            {QStringLiteral("r40"), "Blue", "1193046", QStringLiteral("514"), RemoteType::physical, {}}},
        false};
    const MemoryApiDTO created = runTask(repository.create(create));
    const CloudRequest post = onlyRequest();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/memories");
    EXPECT_EQ(post.json(), QJsonValue(create.toJson()));
    // An absent address is sent as JSON null rather than left out of the body.
    EXPECT_EQ(post.json()["address"], QJsonValue::Null);
    EXPECT_FALSE(created.address().has_value());
    EXPECT_EQ(created.memoryType().size(), 30);
    EXPECT_EQ(created.user().email(), "ada@example.com");
    ASSERT_TRUE(created.fields().remotes.has_value());
    ASSERT_EQ(created.fields().remotes->size(), 2);
    EXPECT_EQ(created.fields().remotes->at(0).fields().remoteButtons->at(0).channel(), 3);
    EXPECT_EQ(created.fields().remotes->at(1).fields().documentId, "r40");
    EXPECT_EQ(created.fields().remotes->at(1).counter(), "514");

    // The update leaves the remotes absent, and the answer still holds both remotes.
    const UpdateMemoryApiRequest update{
        *created.documentId(), "Gate 2", QStringLiteral("Via Po 5"), false, std::nullopt, true, std::nullopt};
    const MemoryApiDTO updated = runTask(repository.update(update));
    const CloudRequest put = onlyRequest();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.path, "/memories/" + *created.documentId());
    EXPECT_EQ(put.json(), QJsonValue(update.toJson()));
    EXPECT_EQ(updated.address(), QStringLiteral("Via Po 5"));
    EXPECT_TRUE(updated.isBlocked());
    EXPECT_EQ(updated.fields().remotes->size(), 2) << "no remotes in the update keeps them";

    EXPECT_EQ(
        failedStatus(discard(repository.update({"nope", "x", std::nullopt, false, std::nullopt, false, std::nullopt}))),
        404);
    // An unknown document gives 404 on update; an unknown memory type gives 400 on create.
    EXPECT_EQ(failedStatus(discard(repository.create({"x", std::nullopt, "no-type", std::nullopt, false}))), 400);
}

TEST_F(OnlineRepositoriesTest, IdsStayOneSegmentOfThePath)
{
    // The id holds a slash, dot segments, query and fragment marks, a blank, a percent sign and a
    // non-ASCII letter. All must be escaped into one path segment, with nothing spilling into the
    // query.
    const QString id = QString::fromUtf8("a/../b?c=1#d %é");
    cloud.state().memories.append(changed(jsonObject(test::memoryJson()), {{"documentId", id}}));
    const MemoryApiDTO memory = runTask(MemoryRepository::online(*client).findOne(id));
    EXPECT_EQ(memory.documentId(), id);
    const CloudRequest sent = onlyRequest();
    EXPECT_EQ(sent.rawPath, "/memories/a%2F..%2Fb%3Fc%3D1%23d%20%25%C3%A9") << sent.rawPath.toStdString();
    EXPECT_TRUE(sent.query.isEmpty());

    // Dot segments mean the same escaped or not: refused before anything is sent.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(runTask(MemoryRepository::online(*client).findOne(bad)), InvalidIdentifierFailure);
        EXPECT_THROW(runTask(UserRepository::online(*client).findOne(bad)), InvalidIdentifierFailure);
        EXPECT_THROW(runTask(ControlBoardModelRepository::online(*client).findOneByBoardId(bad)),
                     InvalidIdentifierFailure);
        EXPECT_THROW(runTask(ControlBoardEntryRepository::online(*client).update({bad, "n", "a", false})),
                     InvalidIdentifierFailure);
    }
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(OnlineRepositoriesTest, ServerErrorsAndUnreadableAnswersReachTheCaller)
{
    struct Case {
        const char *method;
        const char *path;
        std::function<QCoro::Task<>()> call;
    };
    // Every repository call is paired with the method and path to fault, so each is checked both
    // for a 500 and for unreadable bodies.
    const Case cases[] = {
        {"GET", "/control-board-entries",
         [&] { return discard(ControlBoardEntryRepository::online(*client).findAll({})); }},
        {"GET", "/control-board-entries/e21",
         [&] { return discard(ControlBoardEntryRepository::online(*client).findOne("e21")); }},
        {"POST", "/control-board-entries",
         [&] {
             return discard(
                 ControlBoardEntryRepository::online(*client).create({"n", "a", "12.3", std::nullopt, "", ""}));
         }},
        {"PUT", "/control-board-entries/e21",
         [&] {
             return discard(ControlBoardEntryRepository::online(*client).update({"e21", "n", "a", false}));
         }},
        {"GET", "/control-board-models",
         [&] { return discard(ControlBoardModelRepository::online(*client).findAll({})); }},
        {"GET", "/control-board-models/board-id/12.3",
         [&] { return discard(ControlBoardModelRepository::online(*client).findOneByBoardId("12.3")); }},
        {"GET", "/memories", [&] { return discard(MemoryRepository::online(*client).findAll({})); }},
        {"GET", "/memories/mem11", [&] { return discard(MemoryRepository::online(*client).findOne("mem11")); }},
        {"POST", "/memories",
         [&] {
             return discard(MemoryRepository::online(*client).create({"n", std::nullopt, "t1", std::nullopt, false}));
         }},
        {"PUT", "/memories/mem11",
         [&] {
             return discard(MemoryRepository::online(*client).update(
                 {"mem11", "n", std::nullopt, false, std::nullopt, false, std::nullopt}));
         }},
        {"GET", "/memory-types", [&] { return discard(MemoryTypeOnlineRepository(*client).findAll({})); }},
        {"GET", "/remotes", [&] { return discard(RemoteOnlineRepository(*client).findAll({})); }},
        {"POST", "/remotes/create-virtual",
         [&] { return discard(RemoteOnlineRepository(*client).createVirtuals({2})); }},
        {"GET", "/users/u3", [&] { return discard(UserRepository::online(*client).findOne("u3")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + ' ' + c.path);
        // The fault applies once, and the 500 must reach the caller as that status.
        cloud.setFault(c.method, c.path, {.status = 500, .times = 1});
        EXPECT_EQ(failedStatus(c.call()), 500);

        // A body of the wrong shape fails the read, naming the record.
        for (const QByteArray &body : {QByteArray("null"), QByteArray(R"("text")"),
                                       QByteArray(std::string_view(c.path).ends_with("virtual") ? "{}" : "[]")}) {
            cloud.setFault(c.method, c.path, {.status = 200, .body = body, .times = 1});
            EXPECT_THROW(runTask(c.call()), JsonRecordError) << body.toStdString();
        }
        cloud.clearRequests();
    }

    // A page whose pagination is broken fails as a whole.
    cloud.setFault("GET", "/memories",
                   {.status = 200, .body = R"({"data": [], "pagination": {"total": 0, "limit": 1, "offset": 0,
                                                                           "isLastPage": 1}})"});
    EXPECT_THROW(runTask(MemoryRepository::online(*client).findAll({})), JsonRecordError);

    // A page that is not JSON at all fails as the client reports such an answer.
    cloud.setFault("GET", "/memories", {.status = 200, .body = R"({"data": [)"});
    EXPECT_THROW(runTask(MemoryRepository::online(*client).findAll({})), ApiError);
}

TEST_F(OnlineRepositoriesTest, CreateVirtualsAnswersTheServersRemotesInOrder)
{
    // Three remotes are already seeded, so the three created ones are the double's records at
    // indexes 3 to 5, answered in that order.
    const QList<RemoteApiDTO> remotes = runTask(RemoteOnlineRepository(*client).createVirtuals({3}));
    const CloudRequest sent = onlyRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/remotes/create-virtual");
    EXPECT_EQ(sent.json(), QJsonValue(QJsonObject{{"count", 3}}));
    ASSERT_EQ(remotes.size(), 3);
    for (qsizetype i = 0; i < remotes.size(); ++i) {
        EXPECT_EQ(remotes[i].type(), RemoteType::virtual_);
        EXPECT_EQ(QJsonValue(remotes[i].toJson()), QJsonValue(cloud.state().remotes[3 + i]));
    }

    // The second array item is the number 7. The error's key names its index as "[1]".
    cloud.setFault("POST", "/remotes/create-virtual",
                   {.status = 200, .body = QByteArray("[") + test::remoteJson() + ", 7]"});
    try {
        runTask(RemoteOnlineRepository(*client).createVirtuals({2}));
        ADD_FAILURE() << "an item that is not an object was read";
    } catch (const JsonRecordError &error) {
        EXPECT_EQ(error.key(), "[1]");
    }
    cloud.clearFaults();
    // Asking for zero remotes is refused with 400.
    EXPECT_EQ(failedStatus(discard(RemoteOnlineRepository(*client).createVirtuals({0}))), 400);
}

TEST_F(OnlineRepositoriesTest, DeleteMeReadsNoBodyAndFailsOutsideSuccess)
{
    // A forced 200 with a body that is not JSON still succeeds, because deleteMe reads no body.
    // The double's state is untouched because the forced answer replaced the real handling.
    cloud.setFault("DELETE", "/users/me", {.status = 200, .body = "not json at all", .times = 1});
    runTask(UserRepository::online(*client).deleteMe());
    EXPECT_EQ(onlyRequest().method, "DELETE");
    EXPECT_EQ(cloud.state().users.size(), 1) << "the forced answer stood in for the service";

    // The real delete sends no body and removes the user along with the account's memories.
    runTask(UserRepository::online(*client).deleteMe());
    const CloudRequest sent = onlyRequest();
    EXPECT_EQ(sent.path, "/users/me");
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_TRUE(cloud.state().users.isEmpty());
    EXPECT_TRUE(cloud.state().memories.isEmpty()) << "the account's memories go with it";

    // Signed out now: the service refuses.
    EXPECT_EQ(failedStatus(UserRepository::online(*client).deleteMe()), 401);
    // Other failure statuses pass through to the caller unchanged.
    for (const int status : {404, 500}) {
        cloud.setFault("DELETE", "/users/me", {.status = status, .times = 1});
        EXPECT_EQ(failedStatus(UserRepository::online(*client).deleteMe()), status);
    }
}

class GatewayListTest : public OnlineRepositoriesTest {
protected:
    void SetUp() override
    {
        // The database and service share the fixture's client, so they talk to the same double.
        OnlineRepositoriesTest::SetUp();
        db = std::make_shared<AppDatabase>(tempPath(QStringLiteral("gw.sqlite")));
        gatewayService = std::make_shared<GatewayService>(db, client);
    }
    QStringList storedGateways() const
    {
        // Reads the gateway rows on the database worker as "local id:server id:gateway id",
        // ordered by local id.
        return test::onWorker(*db, [](SqliteConnection &c) {
            QStringList rows;
            SqlQuery query(c, QStringLiteral("SELECT id, server_id, gateway_id FROM gateways ORDER BY id"));
            while (query.next())
                rows << QStringLiteral("%1:%2:%3")
                            .arg(query.row().integer(0))
                            .arg(query.row().integer(1))
                            .arg(query.row().text(2));
            return rows;
        });
    }

    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<GatewayService> gatewayService;
};

TEST_F(GatewayListTest, TheServiceStoresEachListedGatewayInOrder)
{
    FindAllRequest request;
    request.filters = {{"search", "GW-0005"}};
    // "GW-0005" matches all three seeded gateways, because the copies' gateway ids extend it with
    // "1" and "2".
    const auto page = runTask(GatewayRepository::online(*client).findAll(request));
    EXPECT_EQ(onlyRequest().query.toString(QUrl::FullyEncoded), "offset=0&search=GW-0005");
    ASSERT_EQ(page.data.size(), 3) << "the search matches GW-0005, GW-00051 and GW-00052";
    EXPECT_EQ(page.data[1].gatewayId(), "GW-00051");
    EXPECT_EQ(page.data[1].id(), 6) << "the repository answers server ids";
    EXPECT_TRUE(storedGateways().isEmpty()) << "a repository stores nothing";

    // The service stores each listed gateway, with local ids 1 to 3 and server ids 5 to 7.
    const QList<GatewaySimple> listed = runTask((*gatewayService).findAll(request));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[1].id, "GW-00051");
    EXPECT_EQ(storedGateways(), (QStringList{"1:5:GW-0005", "2:6:GW-00051", "3:7:GW-00052"}));

    // Again, through the service, in a different order: the same rows.
    std::reverse(cloud.state().gateways.begin(), cloud.state().gateways.end());
    const QList<GatewaySimple> gateways = runTask((*gatewayService).findAll({}));
    ASSERT_EQ(gateways.size(), 3);
    EXPECT_EQ(gateways[0].id, "GW-00052");
    EXPECT_EQ(gateways[0].controlBoardModel.externalCode, "12.3");
    EXPECT_EQ(storedGateways().size(), 3);

    // An empty page stores nothing.
    cloud.state().gateways.clear();
    // An empty page ends the list and leaves the three stored rows in place.
    const auto empty = runTask(GatewayRepository::online(*client).findAll({}));
    EXPECT_TRUE(empty.data.isEmpty());
    EXPECT_TRUE(empty.pagination.isLastPage);
    EXPECT_TRUE(runTask((*gatewayService).findAll({})).isEmpty());
    EXPECT_EQ(storedGateways().size(), 3);
}

TEST_F(GatewayListTest, AFailedStoreStopsTheListAndKeepsWhatWasStored)
{
    // The trigger aborts inserting only GW-00051, the second gateway, whose server id is 6.
    test::onWorker(*db, [](SqliteConnection &c) {
        c.exec(QStringLiteral("CREATE TRIGGER refuse_gateway BEFORE INSERT ON gateways "
                              "WHEN NEW.gateway_id = 'GW-00051' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
        return 0;
    });
    try {
        runTask((*gatewayService).findAll({}));
        ADD_FAILURE() << "the list passed over a gateway it could not store";
    } catch (const UnknownFailure &error) {
        const QString message = error.message();
        // The failure names the server id of the gateway that could not be stored and carries the
        // database's message.
        EXPECT_TRUE(message.startsWith("Failed to pull gateway with id 6: ")) << message.toStdString();
        EXPECT_TRUE(message.contains("disk says no")) << message.toStdString();
    }
    // The list stops at the failing gateway. The row stored before it stays, and the third gateway
    // is never stored.
    EXPECT_EQ(storedGateways(), (QStringList{"1:5:GW-0005"}));

    // A failed list request passes its 503 status through the service.
    cloud.setFault("GET", "/gateways", {.status = 503, .times = 1});
    EXPECT_EQ(failedStatus(discard((*gatewayService).findAll({}))), 503);
}

using GatewayServiceContainerTest = test::KelvoraTest;

TEST_F(GatewayServiceContainerTest, OneSharedServiceIsCreatedOnFirstLookup)
{
    // A base URL must be loaded before configureServices can register the services.
    Env::loadFromText(QStringLiteral("BASE_URL=http://127.0.0.1:1"));
    ASSERT_TRUE(configureServices());
    ASSERT_TRUE(serviceLocator().isRegistered<GatewayService>());
    // Two lookups giving the same address show that one instance is created and shared.
    EXPECT_EQ(&serviceLocator().get<GatewayService>(), &serviceLocator().get<GatewayService>());
}

} // namespace
} // namespace kelvora
