/*
 * Tests ApiClient against a local CloudDouble over HTTP/1.1 and, through a derived fixture,
 * against a TLS server speaking HTTP/2. The tests cover bearer and content headers, JSON encoding
 * both ways, the error kind given to each failure, and per-call timeouts that override the
 * client's. They also cover error hooks and their order, query encoding, downloads streamed into
 * files, the rules for following redirects and the https-only start-up check. The fixture starts
 * the double with an /echo route and an /items/{id} route. Shared helpers let the HTTP/1.1 and
 * HTTP/2 fixtures run the same checks.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/network/network_access.h"
#include "core/utils/json_parser_utils.h"
#include "support/cloud_double.h"
#include "support/http2_tls_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/self_signed_https_server.h"
#include "support/test_fixture.h"
#include "support/unanswered_port.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::CloudDouble;
using test::CloudFault;
using test::CloudRequest;
using test::CloudResponse;

// Log lines starting with this prefix mark a network failure; networkFailuresIn counts them.
const QString failureLine = QStringLiteral("Network Request Failed: ");

class ApiClientTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(cloud.start());
        // Answers with what it received, so a test can see both directions.
        cloud.addRoute("POST", "/echo", [](const CloudRequest &request) {
            // Echoing the parsed body lets a test see what was sent and what was decoded in one
            // answer.
            return CloudResponse::json(QJsonObject{{"received", request.json()}});
        });
        cloud.addRoute("GET", "/items/{id}", [](const CloudRequest &request) {
            return CloudResponse::json(QJsonObject{{"id", request.params.value("id")}});
        });
    }

    void TearDown() override
    {
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Both outer limits take the given timeout and the middle one is zero, the same shape as the
    // literal options the tests below build.
    ApiClientOptions options(std::chrono::milliseconds timeout = ApiClient::defaultTimeout) const
    {
        return {cloud.baseUrl(), timeout, std::chrono::milliseconds{0}, timeout};
    }

    // A client set up as start-up sets it up, with "BASE_URL" pointing at baseUrl.
    static std::unique_ptr<ApiClient> configuredClient(const QString &baseUrl, bool http2 = false)
    {
        // configure reads BASE_URL through cloudBaseUrl, so the environment must be loaded first.
        // Without it configure throws EnvNotInitializedError, as the configuration test shows.
        Env::loadFromText(QStringLiteral("BASE_URL=") + baseUrl);
        auto client = std::make_unique<ApiClient>(ApiClientOptions{.http2 = http2});
        client->configure(cloudBaseUrl());
        return client;
    }

    // Runs the call and gives its error; fails the test when it succeeds.
    static ApiError failureOf(QCoro::Task<ApiResponse> call)
    {
        // On success a placeholder error is returned after the failure is recorded, so the
        // caller's own checks can still run.
        try {
            test::runTask(std::move(call));
        } catch (const ApiError &error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return ApiError(ApiErrorKind::unknown, {}, {});
    }

    static int networkFailuresIn(const test::LogCapture &log)
    {
        int count = 0;
        for (const QString &line : log.messages())
            count += line.startsWith(failureLine) ? 1 : 0;
        return count;
    }

    // The limits one call sets replace its client's; hold(d) makes the server
    // hold its answers back d.
    static void expectCallLimitsReplaceTheClientDefaults(const QString &baseUrl, bool http2,
                                                         const std::function<void(std::chrono::milliseconds)> &hold)
    {
        // The client defaults are 300 ms and the server holds each answer 700 ms, so a plain call
        // must time out.
        ApiClient client({baseUrl, 300ms, 0ms, 300ms, http2});
        hold(700ms);

        // The client's own limit ends the call ...
        EXPECT_EQ(failureOf(client.get("/items/1")).kind(), ApiErrorKind::receiveTimeout);

        // ... a longer one for a single call lets it finish, and the next call is back to the default.
        ApiRequest slow;
        slow.path = "/items/2";
        // Both limits are raised to 3 s, well beyond the 700 ms hold.
        slow.receiveTimeout = 3s;
        slow.sendTimeout = 3s;
        EXPECT_EQ(test::runTask(client.send(slow)).data, QJsonValue(QJsonObject{{"id", "2"}}));
        // The next call is back on the 300 ms default, which shows that a per-call limit does not
        // stick to the client.
        EXPECT_EQ(failureOf(client.get("/items/3")).kind(), ApiErrorKind::receiveTimeout);

        // A shorter one cuts a call the default would have let through.
        ApiClient patient({baseUrl, 3s, 0ms, 3s, http2});
        ApiRequest hurried;
        hurried.path = "/items/4";
        hurried.receiveTimeout = 200ms;
        EXPECT_EQ(failureOf(patient.send(hurried)).kind(), ApiErrorKind::receiveTimeout);
        // The 3 s default lets the 700 ms hold through, so only the request's own 200 ms ended the
        // earlier call.
        EXPECT_EQ(test::runTask(patient.get("/items/5")).statusCode, 200);

        // A send limit covers sending the body, not waiting for the answer.
        hold(500ms);
        ApiRequest upload;
        upload.method = "POST";
        upload.path = "/echo";
        upload.body = QJsonObject{{"a", 1}};
        // The server holds its answer 500 ms after taking the body. A 200 ms send limit still
        // succeeds, because sending was already done.
        upload.sendTimeout = 200ms;
        EXPECT_EQ(test::runTask(patient.send(upload)).data["received"], QJsonValue(QJsonObject{{"a", 1}}));
    }

    // A port of this machine that nobody listens on (any more).
    static quint16 closedPort()
    {
        // The listener closes when this function returns, so the port it got is no longer served.
        QTcpServer closed;
        EXPECT_TRUE(closed.listen(QHostAddress::LocalHost));
        return closed.serverPort();
    }

    // Sends GET /items/1 with 300 ms connect and receive limits: it fails
    // soon, of this kind, without an answer, logged once as a network failure.
    static void expectFailureWithoutAnswer(ApiClient &client, ApiErrorKind kind, bool unreachable)
    {
        test::LogCapture log("kelvora.network");
        ApiRequest request;
        request.path = "/items/1";
        request.connectTimeout = 300ms;
        request.receiveTimeout = 300ms;
        QElapsedTimer clock;
        clock.start();
        const ApiError error = failureOf(client.send(request));
        // "Soon" means well under 2 s, far from the 3 s server delays some cases use.
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(apiErrorKindName(error.kind()), apiErrorKindName(kind)) << error.message().toStdString();
        EXPECT_FALSE(error.hasResponse());
        EXPECT_EQ(error.serverUnreachable(), unreachable);
        EXPECT_EQ(error.requestPath(), "/items/1");
        // Exactly one failure line is logged, neither none nor one per retry.
        EXPECT_EQ(networkFailuresIn(log), 1);
    }

    CloudDouble cloud;
};

TEST_F(ApiClientTest, BearerHeaderIsSentWhileSetAndAbsentOnceRemoved)
{
    ApiClient client(options());
    test::runTask(client.get("/items/1"));
    client.setBearerToken("abc.def");
    test::runTask(client.get("/items/2"));

    // A call keeps the header it started with.
    cloud.setFault("GET", "/items/3", {.delay = 100ms});
    auto pending = client.get("/items/3");
    client.removeBearerToken();
    test::runTask(std::move(pending));
    test::runTask(client.get("/items/4"));

    const auto &log = cloud.requests();
    ASSERT_EQ(log.size(), 4);
    EXPECT_FALSE(log[0].hasHeader("Authorization"));
    EXPECT_EQ(log[1].header("Authorization"), "Bearer abc.def");
    EXPECT_EQ(log[2].header("Authorization"), "Bearer abc.def");
    EXPECT_FALSE(log[3].hasHeader("Authorization")) << log[3].header("Authorization").toStdString();
    // The token is not kept among the default headers, so removing it leaves none behind.
    EXPECT_FALSE(client.defaultHeaders().contains("Authorization"));
}

TEST_F(ApiClientTest, SendsJsonBodiesAndDecodesJsonAnswers)
{
    ApiClient client(options());
    // Non-ASCII text, a bool and a null inside an array check the encoding both ways.
    const QJsonObject body{
        {"name", "Cancello nord ü"}, {"count", 3}, {"nested", QJsonArray{1, true, QJsonValue::Null}}};
    for (const QByteArray &method :
         {QByteArray("POST"), QByteArray("PUT"), QByteArray("PATCH"), QByteArray("DELETE")}) {
        SCOPED_TRACE(method.toStdString());
        // The route is added again for each method, so the same path answers POST, PUT, PATCH and
        // DELETE.
        cloud.addRoute(method, "/things/{id}", [](const CloudRequest &request) {
            return CloudResponse::json(QJsonObject{{"id", request.params.value("id")}, {"received", request.json()}});
        });
        ApiResponse response;
        if (method == "POST")
            response = test::runTask(client.post("/things/7", body));
        else if (method == "PUT")
            response = test::runTask(client.put("/things/7", body));
        else if (method == "PATCH")
            response = test::runTask(client.patch("/things/7", body));
        else
            response = test::runTask(client.deleteRequest("/things/7", body));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.data, QJsonValue(QJsonObject{{"id", "7"}, {"received", body}}));
        const CloudRequest &received = cloud.requests().last();
        EXPECT_EQ(received.method, method);
        EXPECT_EQ(received.header("Content-Type"), "application/json");
        EXPECT_EQ(received.json(), QJsonValue(body));
    }

    // Any JSON answer decodes; an empty one is null.
    const struct {
        QByteArray body;
        QJsonValue expected;
    } answers[] = {
        {R"({"a":{"b":[1,2]}})", QJsonObject{{"a", QJsonObject{{"b", QJsonArray{1, 2}}}}}},
        {R"([{"code":"it"}])", QJsonArray{QJsonObject{{"code", "it"}}}},
        {R"("text")", QJsonValue("text")},
        {"42", QJsonValue(42)},
        {"", QJsonValue(QJsonValue::Null)},
    };
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.body.toStdString());
        // times = 1 applies the canned body to the next call only.
        cloud.setFault("GET", "/items/1", {.body = answer.body, .times = 1});
        const ApiResponse response = test::runTask(client.get("/items/1"));
        EXPECT_EQ(response.data, answer.expected);
        EXPECT_EQ(response.body, answer.body);
    }
    // A GET carries no body, so it sends no Content-Type header.
    EXPECT_FALSE(cloud.requestsTo("GET", "/items/1").first().hasHeader("Content-Type"));
}

TEST_F(ApiClientTest, AnswerThatIsNotJsonFailsWithAClearClientError)
{
    ApiClient client(options());
    // HTML, a truncated object and two values in a row all fail parsing. The error still carries
    // status 200, the body and the path, so the caller can see what arrived.
    for (const QByteArray &body : {QByteArray("<html>Bad gateway</html>"), QByteArray("{\"a\":"), QByteArray("1 2")}) {
        SCOPED_TRACE(body.toStdString());
        cloud.setFault("GET", "/items/1", {.body = body, .times = 1});
        const ApiError error = failureOf(client.get("/items/1"));
        EXPECT_EQ(error.kind(), ApiErrorKind::unknown);
        EXPECT_TRUE(error.message().contains("not valid JSON")) << error.message().toStdString();
        EXPECT_EQ(error.statusCode(), 200);
        EXPECT_EQ(error.responseBody(), body);
        EXPECT_EQ(error.requestPath(), "/items/1");
    }

    // Where raw bytes are expected the same body is fine.
    cloud.setFault("GET", "/items/1", {.body = "<html>", .times = 1});
    ApiRequest request;
    request.path = "/items/1";
    // Asking for bytes skips JSON decoding, so the same body succeeds.
    request.responseType = ResponseType::bytes;
    EXPECT_EQ(test::runTask(client.send(request)).body, "<html>");
}

TEST_F(ApiClientTest, ErrorStatusesFailWithTheAnswerAndOnlyServerErrorsCountAsNetworkFailures)
{
    // Built through configure, like the client used at start-up.
    const auto client = configuredClient(cloud.baseUrl());
    const struct {
        int status;
        bool networkFailure;
    } cases[] = {{400, false}, {401, false}, {403, false}, {404, false}, {500, true}, {502, true}, {503, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        test::LogCapture log("kelvora.network");
        cloud.setFault("GET", "/items/{id}", {.status = c.status, .times = 1});
        const ApiError error = failureOf(client->get("/items/9"));
        EXPECT_EQ(error.kind(), ApiErrorKind::badResponse);
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.requestPath(), "/items/9");
        // The double's error body carries the status under error.status, which shows the answer
        // body was kept intact.
        EXPECT_EQ(QJsonDocument::fromJson(error.responseBody())["error"]["status"].toInt(), c.status);
        EXPECT_TRUE(error.message().contains(QString::number(c.status)));
        EXPECT_EQ(networkFailuresIn(log), c.networkFailure ? 1 : 0);
        if (c.networkFailure) {
            // The logged line is the failure prefix followed by the error's own message.
            EXPECT_EQ(log.messages().first(), failureLine + error.message());
        }
    }
}

TEST_F(ApiClientTest, CallsWithoutAnHttpAnswerAreToldApartAndCountAsNetworkFailures)
{
    test::UnansweredPort unanswered;
    // Aimed at a port nothing listens on, so the connection is refused at once.
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());

    const struct {
        const char *name;
        QString baseUrl;
        CloudFault fault;
        ApiErrorKind kind;
        bool unreachable; // the server was never reached: the address or the network is at fault
    } cases[] = {
        {"never connects", unanswered.baseUrl(), {}, ApiErrorKind::connectionTimeout, true},
        {"never answers", cloud.baseUrl(), {.delay = 3s}, ApiErrorKind::receiveTimeout, false},
        {"refused", closedUrl, {}, ApiErrorKind::unknown, true},
        {"cut off", cloud.baseUrl(), {.cutOff = true}, ApiErrorKind::unknown, false},
        {"no scheme", "cloud.example.com", {}, ApiErrorKind::unknown, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto client = configuredClient(c.baseUrl);
        // Faults are cleared first, so the 3 s delay of one case does not carry into the next.
        cloud.clearFaults();
        cloud.setFault("GET", "/items/{id}", c.fault);
        expectFailureWithoutAnswer(*client, c.kind, c.unreachable);
    }
}

TEST_F(ApiClientTest, RequestTimeoutsReplaceTheClientDefaults)
{
    expectCallLimitsReplaceTheClientDefaults(cloud.baseUrl(), false, [this](std::chrono::milliseconds delay) {
        // Delaying both routes the helper uses covers its GET and POST checks.
        cloud.setFault("GET", "/items/{id}", {.delay = delay});
        cloud.setFault("POST", "/echo", {.delay = delay});
    });
}

TEST_F(ApiClientTest, SeveralCallsRunAtOnce)
{
    ApiClient client(options());
    cloud.setFault("GET", "/items/{id}", {.delay = 400ms});
    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<ApiResponse>> calls;
    for (int i = 0; i < 4; ++i)
        calls.push_back(client.get(QStringLiteral("/items/%1").arg(i)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(test::runTask(std::move(calls[i])).data["id"], QString::number(i));
    // Four calls held 400 ms each would take 1600 ms one after another; finishing under 1200 ms
    // shows they overlapped.
    EXPECT_LT(clock.elapsed(), 1200);
}

TEST_F(ApiClientTest, ServerCertificatesAreValidatedAgainstTheTrustStore)
{
    test::SelfSignedHttpsServer https;
    if (!https.start())
        GTEST_SKIP() << "no TLS back end on this machine";
    const auto client = configuredClient(https.baseUrl());
    const ApiError error = failureOf(client->get("/items/1"));
    // An untrusted self-signed certificate is a connection error without a response, and the
    // message names the certificate.
    EXPECT_EQ(error.kind(), ApiErrorKind::connectionError);
    EXPECT_FALSE(error.hasResponse());
    EXPECT_TRUE(error.message().contains("certificate", Qt::CaseInsensitive)) << error.message().toStdString();

    // Once its certificate is trusted, the same server is reached.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(test::SelfSignedHttpsServer::certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    networkAccessManager().clearConnectionCache(); // a cached connection keeps its configuration
    // The result is held in an optional so the default is restored before any assert can end the
    // test early and leave it trusting.
    std::optional<ApiResponse> reached;
    try {
        reached = test::runTask(client->get("/items/1"));
    } catch (const ApiError &trustedError) {
        ADD_FAILURE() << trustedError.message().toStdString();
    }
    QSslConfiguration::setDefaultConfiguration(saved);
    networkAccessManager().clearConnectionCache();
    ASSERT_TRUE(reached);
    EXPECT_EQ(reached->data, QJsonValue(QJsonObject{{"ok", true}}));
}

// Records its turn; resolves or repeats when told to.
class RecordingHook final : public ApiInterceptor {
public:
    // The trace and log are borrowed, not owned, so both must outlive the hook.
    RecordingHook(QString name, QStringList *trace, const test::LogCapture *log)
        : m_name(std::move(name)), m_trace(trace), m_log(log)
    {
    }

    // Returning nothing passes the error to the next hook; returning a response ends the call with
    // it, and later hooks do not run.
    QCoro::Task<std::optional<ApiResponse>> onError(ApiError error, ApiRequest request) override
    {
        // The logging hook has run before any appended hook.
        m_trace->append(m_name + (m_log->messages().isEmpty() ? "" : " after log") + " " +
                        QString::number(error.statusCode().value_or(0)));
        // isRepeat stops a repeat from being repeated again. A failing repeat still runs the whole
        // chain once, which the last case traces as "first 401", "first 401", "second 401".
        if (repeatWith && !request.isRepeat && error.statusCode() == 401) {
            co_await QCoro::sleepFor(20ms); // answers later, as a token refresh would
            request.headers.insert("Authorization", "Bearer " + repeatWith->toUtf8());
            request.isRepeat = true;
            co_return co_await client->send(request);
        }
        co_return std::nullopt;
    }

    std::optional<QString> repeatWith;
    // Set by the test only when a hook should repeat; the client must outlive the hook.
    ApiClient *client = nullptr;

private:
    QString m_name;
    QStringList *m_trace;
    const test::LogCapture *m_log;
};

TEST_F(ApiClientTest, FailedCallsPassTheLoggingHookFirstThenAppendedHooksInOrder)
{
    const auto client = configuredClient(cloud.baseUrl());
    test::LogCapture log("kelvora.network");
    QStringList trace;
    auto first = std::make_shared<RecordingHook>("first", &trace, &log);
    auto second = std::make_shared<RecordingHook>("second", &trace, &log);
    client->addInterceptor(first);
    client->addInterceptor(second);

    // The 503 is served once, so the successful call below reaches the normal route.
    cloud.setFault("GET", "/items/{id}", {.status = 503, .times = 1});
    const ApiError error = failureOf(client->get("/items/1"));
    EXPECT_EQ(error.statusCode(), 503);
    // "after log" in both entries shows the logging hook had already written before either
    // appended hook ran.
    EXPECT_EQ(trace, (QStringList{"first after log 503", "second after log 503"}));

    // A successful call passes no hook.
    trace.clear();
    log.clear();
    test::runTask(client->get("/items/1"));
    EXPECT_TRUE(trace.isEmpty());

    // A hook may resolve the call with a new answer: here it repeats it once
    // with a fresh header, and the hooks after it do not run.
    cloud.addRoute("GET", "/guarded", [](const CloudRequest &request) {
        return request.header("Authorization") == "Bearer fresh" ? CloudResponse::json(QJsonObject{{"ok", true}})
                                                                 : CloudResponse::error(401, "expired");
    });
    client->setBearerToken("stale");
    first->client = client.get();
    first->repeatWith = QStringLiteral("fresh");
    trace.clear();
    const ApiResponse response = test::runTask(client->get("/guarded"));
    EXPECT_EQ(response.data, QJsonValue(QJsonObject{{"ok", true}}));
    EXPECT_EQ(trace, (QStringList{"first 401"}));
    const auto calls = cloud.requestsTo("GET", "/guarded");
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].header("Authorization"), "Bearer stale");
    EXPECT_EQ(calls[1].header("Authorization"), "Bearer fresh");

    // The repeat that fails again reaches the caller after the rest of the chain.
    first->repeatWith = QStringLiteral("wrong");
    trace.clear();
    EXPECT_EQ(failureOf(client->get("/guarded")).statusCode(), 401);
    EXPECT_EQ(trace, (QStringList{"first 401", "first 401", "second 401"}));
}

TEST_F(ApiClientTest, QueryParametersKeepTheirOrderAndTheServiceForms)
{
    ApiClient client(options());
    cloud.addRoute("GET", "/list", [](const CloudRequest &) { return CloudResponse::json(QJsonArray{}); });
    const QDateTime ts(QDate(2025, 4, 22), QTime(14, 3, 8), Qt::UTC);
    // A null QVariant is left out. Dates use "yyyy-MM-dd HH:mm:ss.zzzZ" in UTC, and ServerTime
    // counts microseconds. So ts in milliseconds × 1000 + 7 is written as 08.000007Z. Bools become
    // "true", and spaces in the search text encode as "+".
    test::runTask(client.get("/list", {{"offset", 0},
                                       {"limit", 2000},
                                       {"search", QStringLiteral("porta a/b & ü")},
                                       {"missing", QVariant()},
                                       {"ts", ts},
                                       {"since", QVariant::fromValue(ServerTime{ts.toMSecsSinceEpoch() * 1000 + 7})},
                                       {"ratio", 0.5},
                                       {"flag", true}}));
    const CloudRequest &received = cloud.requests().last();
    EXPECT_EQ(received.query.toString(QUrl::FullyEncoded),
              "offset=0&limit=2000&search=porta+a%2Fb+%26+%C3%BC&ts=2025-04-22%2014:03:08.000Z&"
              "since=2025-04-22%2014:03:08.000007Z&ratio=0.5&flag=true");
    EXPECT_EQ(received.queryValue("search"), QStringLiteral("porta a/b & ü"));
}

TEST_F(ApiClientTest, DownloadStreamsIntoTheFileAndLeavesNothingWhenItFails)
{
    ApiClient client(options());
    QByteArray firmware;
    // A body of 200000 bytes, large enough to arrive in several progress steps.
    for (int i = 0; i < 200000; ++i)
        firmware.append(char(i % 251));
    cloud.addRoute("GET", "/firmware/download",
                   [&firmware](const CloudRequest &) { return CloudResponse::bytes(firmware); });

    const QString target = tempPath("firmware/dir/board.hex");
    QList<std::pair<qint64, qint64>> progress;
    const auto onProgress = [&progress](qint64 received, qint64 total) { progress.append({received, total}); };
    test::runTask(client.download("/firmware/download", {{"path", "dir/board.hex"}}, target, onProgress));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), firmware);
    written.close();
    ASSERT_FALSE(progress.isEmpty());
    // The last progress report must give the full size as both the received and the total count.
    EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{firmware.size(), firmware.size()}));
    EXPECT_EQ(cloud.requests().last().queryValue("path"), "dir/board.hex");

    // A failed download keeps what was there and writes nothing new.
    for (const CloudFault &fault : {CloudFault{.status = 404}, CloudFault{.cutOff = true}}) {
        SCOPED_TRACE(fault.cutOff ? "cut off" : "404");
        cloud.setFault("GET", "/firmware/download", fault);
        const ApiError error = failureOf(client.download("/firmware/download", {}, target));
        EXPECT_EQ(error.requestPath(), "/firmware/download");
        const QString fresh = tempPath("firmware/other.hex");
        failureOf(client.download("/firmware/download", {}, fresh));
        // A failed download to a new path leaves no file there.
        EXPECT_FALSE(QFile::exists(fresh));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), firmware);
        written.close();
    }
    // No half-written or temporary file stays behind.
    EXPECT_EQ(QDir(tempPath("firmware/dir")).entryList(QDir::Files | QDir::Hidden), QStringList{"board.hex"});
    EXPECT_TRUE(QDir(tempPath("firmware")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ApiClientTest, ConfigurationReadsTheEnvironmentAndRegistersTheSharedClient)
{
    // Start-up loads the environment before the container is filled.
    Env::clear();
    // Without a loaded environment, configure throws instead of using an empty base.
    EXPECT_THROW(ApiClient().configure(cloudBaseUrl()), EnvNotInitializedError);

    Env::loadFromText(QStringLiteral("BASE_URL=") + cloud.baseUrl());
    // configureServices registers a shared client, configured with 10 s connect and receive limits
    // and no send limit.
    ASSERT_TRUE(configureServices());
    ASSERT_TRUE(serviceLocator().isRegistered<ApiClient>());
    ApiClient &shared = serviceLocator().get<ApiClient>();
    EXPECT_EQ(shared.baseUrl(), cloud.baseUrl());
    EXPECT_EQ(shared.options().connectTimeout, 10s);
    EXPECT_EQ(shared.options().receiveTimeout, 10s);
    EXPECT_EQ(shared.options().sendTimeout, 0ms);
    EXPECT_TRUE(shared.defaultHeaders().isEmpty());
    EXPECT_EQ(test::runTask(shared.get("/items/5")).data, QJsonValue(QJsonObject{{"id", "5"}}));

    // Without "BASE_URL" the base is empty and calls fail with the client's error.
    Env::loadFromText(QStringLiteral("OTHER=1"));
    ApiClient bare;
    bare.configure(cloudBaseUrl());
    EXPECT_EQ(bare.baseUrl(), QString());
    test::LogCapture log("kelvora.network");
    const ApiError error = failureOf(bare.get("/translations/it"));
    EXPECT_EQ(error.kind(), ApiErrorKind::unknown);
    EXPECT_EQ(error.requestPath(), "/translations/it");
    EXPECT_FALSE(error.hasResponse());
    // A call that never left the client is still logged once as a network failure.
    EXPECT_EQ(networkFailuresIn(log), 1);
}

TEST_F(ApiClientTest, ARedirectToAnotherOriginIsFollowedWithoutTheBearer)
{
    // A second double on another port is another origin, as a storage host would be.
    CloudDouble elsewhere; // another port: another origin, like a storage host
    ASSERT_TRUE(elsewhere.start());
    elsewhere.addRoute("GET", "/landing", [](const CloudRequest &) { return CloudResponse::json(QJsonObject{}); });
    elsewhere.addRoute("GET", "/files/fw.hex",
                       [](const CloudRequest &) { return CloudResponse::bytes(QByteArray(3000, 'x')); });
    const auto redirectTo = [](QString location) {
        return [location](const CloudRequest &) {
            CloudResponse moved = CloudResponse::json(QJsonObject{{"moved", true}}, 302);
            moved.headers.append({"Location", location.toUtf8()});
            return moved;
        };
    };
    cloud.addRoute("GET", "/away", redirectTo(elsewhere.baseUrl() + "/landing"));
    cloud.addRoute("GET", "/near", redirectTo(cloud.baseUrl() + "/items/9"));
    cloud.addRoute("GET", "/firmware/download", redirectTo(elsewhere.baseUrl() + "/files/fw.hex"));
    // A plain-http target off this machine, which must be refused.
    cloud.addRoute("GET", "/plain", redirectTo("http://files.example.com/fw.hex"));

    ApiClient client(options());
    client.setBearerToken("abc.def");
    EXPECT_EQ(test::runTask(client.get("/away")).data, QJsonValue(QJsonObject{}));
    ASSERT_EQ(elsewhere.requests().size(), 1);
    // The Authorization header is dropped when a redirect leaves the service's origin.
    EXPECT_FALSE(elsewhere.requests()[0].hasHeader("Authorization"));
    // Within the service's origin a redirect is followed with the header.
    EXPECT_EQ(test::runTask(client.get("/near")).data, QJsonValue(QJsonObject{{"id", "9"}}));
    EXPECT_EQ(cloud.requestsTo("GET", "/items/9").value(0).header("Authorization"), "Bearer abc.def");

    // A firmware file the service hands over to a storage host.
    const QString saved = tempPath(QStringLiteral("fw/fw.hex"));
    test::runTask(client.download("/firmware/download", {{"path", "boards/a/fw.hex"}}, saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(3000, 'x'));
    // The download followed its redirect to the storage host, and the file holds the host's 3000
    // bytes.
    ASSERT_EQ(elsewhere.requests().size(), 2);
    EXPECT_FALSE(elsewhere.requests()[1].hasHeader("Authorization"));

    // Never to plain http away from this machine.
    const ApiError refused = failureOf(client.get("/plain"));
    // An http target away from this machine is refused outright, not just stripped of the header.
    EXPECT_TRUE(refused.message().contains("Insecure redirect")) << refused.message().toStdString();
}

TEST_F(ApiClientTest, ARedirectNeverTakesABodyToAnotherOriginAndAPostIsNotResentByAMove)
{
    CloudDouble elsewhere;
    ASSERT_TRUE(elsewhere.start());
    for (CloudDouble *server : {&cloud, &elsewhere}) {
        server->addRoute("POST", "/target", [](const CloudRequest &request) {
            return CloudResponse::json(QJsonObject{{"received", request.json()}});
        });
        server->addRoute("GET", "/target", [](const CloudRequest &request) {
            return CloudResponse::json(QJsonObject{{"bodyBytes", request.body.size()}});
        });
    }
    const struct {
        const char *path;
        int status;
        bool away;
        // A null arrivesAs means the redirect must be refused. Otherwise it names the method the
        // target must see.
        const char *arrivesAs; // null: refused
    } cases[] = {
        // The password and the refresh token stay with the service.
        {"/auth/local", 307, true, nullptr},
        {"/token/refresh", 308, true, nullptr},
        {"/auth/local/register", 302, true, nullptr},
        {"/kept307", 307, false, "POST"},
        {"/kept308", 308, false, "POST"},
        {"/moved301", 301, false, "GET"},
        {"/moved302", 302, false, "GET"},
        {"/moved303", 303, false, "GET"},
    };
    const QJsonObject secret{{"identifier", "a@b.c"}, {"password", "s3cret"}};
    ApiClient client(options());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString target = (c.away ? elsewhere.baseUrl() : cloud.baseUrl()) + QStringLiteral("/target");
        // The route is set again for each case with that case's status and target.
        cloud.addRoute("POST", QString::fromLatin1(c.path), [status = c.status, target](const CloudRequest &) {
            return CloudResponse::redirect(status, target);
        });
        // Only the service's requests are cleared; elsewhere must have received nothing at all for
        // the refused cases.
        cloud.clearRequests();
        if (!c.arrivesAs) {
            const ApiError refused = failureOf(client.post(QString::fromLatin1(c.path), secret));
            EXPECT_TRUE(refused.message().contains("redirect")) << refused.message().toStdString();
            EXPECT_TRUE(elsewhere.requests().isEmpty());
            continue;
        }
        const ApiResponse answer = test::runTask(client.post(QString::fromLatin1(c.path), secret));
        const QList<CloudRequest> arrived = cloud.requestsTo(c.arrivesAs, "/target");
        ASSERT_EQ(arrived.size(), 1);
        if (QByteArray(c.arrivesAs) == "POST") {
            EXPECT_EQ(arrived[0].json(), QJsonValue(secret));
        } else {
            EXPECT_TRUE(arrived[0].body.isEmpty());
            EXPECT_FALSE(arrived[0].hasHeader("Content-Type"));
            // bodyBytes 0 confirms that the moved GET carried no body.
            EXPECT_EQ(answer.data, QJsonValue(QJsonObject{{"bodyBytes", 0}}));
        }
    }

    // A loop ends with a failure rather than going round for ever.
    cloud.addRoute("GET", "/loop",
                   [this](const CloudRequest &) { return CloudResponse::redirect(302, cloud.baseUrl() + "/loop"); });
    cloud.clearRequests();
    const ApiError looped = failureOf(client.get("/loop"));
    EXPECT_TRUE(looped.message().contains("Too many redirects")) << looped.message().toStdString();
    // At most 11 requests: the first one plus the redirects followed before the client gives up.
    EXPECT_LE(cloud.requestsTo("GET", "/loop").size(), 11);
}

TEST_F(ApiClientTest, AnHttpsCallIsNeverRedirectedToPlainHttpNotEvenOnThisMachine)
{
    test::SelfSignedHttpsServer https;
    if (!https.start())
        GTEST_SKIP() << "no TLS back end on this machine";
    // The TLS server redirects to the plain-http double on this machine.
    https.redirectTo((cloud.baseUrl() + "/echo").toUtf8());
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(test::SelfSignedHttpsServer::certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    networkAccessManager().clearConnectionCache();
    const auto client = configuredClient(https.baseUrl());
    client->setBearerToken("abc.def");
    const ApiError refused = failureOf(client->post("/echo", QJsonObject{{"refreshToken", "r1"}}));
    // The TLS default is restored before the checks, so a failed assert cannot leave it trusting.
    QSslConfiguration::setDefaultConfiguration(saved);
    networkAccessManager().clearConnectionCache();
    EXPECT_TRUE(refused.message().contains("Insecure redirect")) << refused.message().toStdString();
    // The plain-http double got no request, so neither the bearer nor the refresh token left TLS.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

// Over HTTP/2 many calls share one connection: every limit must still hold
// for each call alone.
class ApiClientHttp2Test : public ApiClientTest {
protected:
    void SetUp() override
    {
        ApiClientTest::SetUp();
        // Without a TLS back end there is no HTTP/2 server to test against.
        if (!h2.start())
            GTEST_SKIP() << "no TLS back end on this machine";
        // Held in an optional so TearDown can drop the trust before the base fixture tears down.
        trust.emplace();
        h2.setHandler([](const test::Http2Request &request) {
            test::Http2Answer answer;
            if (request.path.startsWith("/items/")) {
                // Strips "/items/", leaving the id that picks the behaviour below.
                const QByteArray id = request.path.mid(7);
                answer.body = R"({"id":")" + id + R"("})";
                // "stalled" never answers and "late" answers after 400 ms; every other id answers
                // at once.
                answer.never = id == "stalled";
                answer.delay = id == "late" ? 400ms : 0ms;
            } else if (request.path == "/echo") {
                answer.body = R"({"received":)" + request.body + '}';
            }
            return answer;
        });
    }

    void TearDown() override
    {
        trust.reset();
        ApiClientTest::TearDown();
    }

    test::Http2TlsServer h2;
    std::optional<test::TrustedSelfSignedCertificate> trust;
};

TEST_F(ApiClientHttp2Test, CallsShareOneConnectionAndAStalledOneTimesOutAlone)
{
    ApiClient client({h2.baseUrl(), 3s, 0ms, 3s, true});
    ApiRequest stalled;
    stalled.path = "/items/stalled";
    stalled.receiveTimeout = 300ms;
    std::vector<QCoro::Task<ApiResponse>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(client.get(QStringLiteral("/items/%1").arg(i)));
    calls.push_back(client.get("/items/late"));
    // The stalled call ends at its own 300 ms limit while the other calls are still open on the
    // same connection.
    EXPECT_EQ(failureOf(client.send(stalled)).kind(), ApiErrorKind::receiveTimeout);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(test::runTask(std::move(calls[size_t(i)])).data["id"], QString::number(i));
    EXPECT_EQ(test::runTask(std::move(calls.back())).data["id"], "late");

    // The stalled call's end leaves the connection to the others.
    EXPECT_EQ(test::runTask(client.post("/echo", QJsonObject{{"a", 1}})).data["received"],
              QJsonValue(QJsonObject{{"a", 1}}));
    // Eight items, "late", "stalled" and the echo make 11 requests, all on one connection.
    EXPECT_EQ(h2.connectionCount(), 1);
    EXPECT_EQ(h2.requests().size(), 11);

    // A client not asked for it keeps to HTTP/1.1, which this server does not speak.
    ApiClient plain({h2.baseUrl(), 3s, 0ms, 3s});
    failureOf(plain.get("/items/1"));
    // The count stays at 11, so the plain client's call never reached the server as a request.
    EXPECT_EQ(h2.requests().size(), 11);
}

TEST_F(ApiClientHttp2Test, CallsWithoutAnHttpAnswerAreToldApartAndCountAsNetworkFailures)
{
    test::UnansweredPort unanswered;
    const QString closedUrl = QStringLiteral("https://127.0.0.1:%1").arg(closedPort());
    // Takes the connection and never starts its encryption.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    // Agrees on HTTP/2 during the handshake, then never says a word of it.
    QSslServer silent;
    QSslConfiguration silentSetUp = test::SelfSignedHttpsServer::serverConfiguration();
    silentSetUp.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2});
    silent.setSslConfiguration(silentSetUp);
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    const auto at = [](quint16 port) { return QStringLiteral("https://127.0.0.1:%1").arg(port); };
    const struct {
        const char *name;
        QString baseUrl;
        test::Http2Answer answer;
        ApiErrorKind kind;
        bool unreachable;
    } cases[] = {
        {"never connects", at(unanswered.port()), {}, ApiErrorKind::connectionTimeout, true},
        {"never encrypts", at(mute.serverPort()), {}, ApiErrorKind::connectionTimeout, true},
        {"never speaks HTTP/2", at(silent.serverPort()), {}, ApiErrorKind::receiveTimeout, false},
        {"never answers", h2.baseUrl(), {.never = true}, ApiErrorKind::receiveTimeout, false},
        {"answers late", h2.baseUrl(), {.delay = 3s}, ApiErrorKind::receiveTimeout, false},
        {"refused", closedUrl, {}, ApiErrorKind::unknown, true},
        {"cut off",
         h2.baseUrl(),
         {.body = R"({"id":"1","padding":"0123456789"})", .cutOff = true},
         ApiErrorKind::unknown,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto client = configuredClient(c.baseUrl, true);
        // Each case installs its own answer, so the handler must be replaced inside the loop.
        h2.setHandler([&c](const test::Http2Request &) { return c.answer; });
        expectFailureWithoutAnswer(*client, c.kind, c.unreachable);
    }
}

TEST_F(ApiClientHttp2Test, RequestTimeoutsReplaceTheClientDefaults)
{
    expectCallLimitsReplaceTheClientDefaults(h2.baseUrl(), true,
                                             [this](std::chrono::milliseconds delay) { h2.setLatency(delay); });
    // Every call the helper made shared a single HTTP/2 connection.
    EXPECT_EQ(h2.connectionCount(), 1);

    // A body the server never takes in ends at the limits too. The send
    // limit ends once the request's head is out, as over HTTP/1.1 (where a
    // long body goes on after it), so the receive limit ends this one.
    test::Http2TlsServer refusing;
    ASSERT_TRUE(refusing.start());
    refusing.refuseBodies();
    ApiClient uploader({refusing.baseUrl(), 3s, 0ms, 3s, true});
    ApiRequest upload;
    upload.method = "POST";
    upload.path = "/echo";
    upload.body = QJsonObject{{"a", 1}};
    upload.sendTimeout = 200ms;
    // A first call opens the connection, so the timed upload does not include connecting.
    EXPECT_EQ(test::runTask(uploader.get("/items/6")).statusCode, 200);
    upload.receiveTimeout = 400ms;
    QElapsedTimer clock;
    clock.start();
    // The send limit stopped counting once the head was out, so the 400 ms receive limit is what
    // ends the call.
    EXPECT_EQ(failureOf(uploader.send(upload)).kind(), ApiErrorKind::receiveTimeout);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(refusing.requests().size(), 1);
    EXPECT_EQ(refusing.connectionCount(), 1);
}

TEST_F(ApiClientHttp2Test, ADownloadStreamsIntoItsFileAndItsReceiveLimitIsASilenceLimit)
{
    // The receive limit is 300 ms, but for a download it measures silence between pieces, not the
    // whole transfer.
    ApiClient client({h2.baseUrl(), 3s, 0ms, 300ms, true});
    QByteArray firmware;
    for (int i = 0; i < 200000; ++i)
        firmware.append(char(i % 251));
    std::chrono::milliseconds pace = 150ms;
    // The handler reads pace by reference, so changing it later slows the next download.
    h2.setHandler([&](const test::Http2Request &) { return test::Http2Answer{.body = firmware, .pieceEvery = pace}; });

    // Longer than the limit in all, never that long without a piece.
    const QString target = tempPath("firmware/board.hex");
    QList<std::pair<qint64, qint64>> progress;
    const auto onProgress = [&progress](qint64 received, qint64 total) { progress.append({received, total}); };
    test::runTask(client.download("/firmware/download", {}, target, onProgress));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), firmware);
    // At least four reports, since the body arrives in pieces 150 ms apart.
    EXPECT_GE(progress.size(), 4);
    EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{firmware.size(), firmware.size()}));

    // A pause longer than the limit ends it, and nothing is written.
    pace = 600ms;
    const QString fresh = tempPath("firmware/other.hex");
    EXPECT_EQ(failureOf(client.download("/firmware/download", {}, fresh)).kind(), ApiErrorKind::receiveTimeout);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(h2.connectionCount(), 1);
}

TEST_F(ApiClientTest, StartUpRefusesABaseAddressThatIsNotHttps)
{
    // https in any case, plain http only to the loopback host, and an empty base are accepted.
    // Plain http to other hosts, other schemes and addresses with user info are refused.
    const struct {
        const char *baseUrl;
        bool accepted;
    } cases[] = {
        {"https://cloud.example.com/api", true},
        {"HTTPS://cloud.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080", true},
        {"http://[::1]:8080", true},
        {"", true},
        {"http://cloud.example.com", false},
        {"http://10.0.0.5", false},
        {"ftp://cloud.example.com", false},
        {"http://user:pw@cloud.example.com", false},
    };
    for (const auto &c : cases) {
        Env::loadFromText(QStringLiteral("BASE_URL=") + QString::fromUtf8(c.baseUrl));
        ApiClient client;
        if (c.accepted) {
            EXPECT_NO_THROW(client.configure(cloudBaseUrl())) << c.baseUrl;
            continue;
        }
        try {
            client.configure(cloudBaseUrl());
            ADD_FAILURE() << c.baseUrl << " accepted";
        } catch (const InsecureBaseUrlError &error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains("https")) << message.toStdString();
            // The error message must not repeat the password carried in the address.
            EXPECT_FALSE(message.contains("pw")) << message.toStdString();
        }
    }
}

} // namespace
} // namespace kelvora
