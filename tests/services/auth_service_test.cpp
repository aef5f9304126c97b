/*
 * Exercises the sign-in service end to end. AuthService drives ApiClient against an in-process
 * cloud double and keeps tokens and settings in the platform keychain through SecureStorageService
 * and AppService. It also records the signed-in user in a real SQLite file through UserService.
 * Each test first calls start or signedIn, which run AuthService::initialize and collect every
 * statusChanged event. It then checks the status, the event list, the stored keys, the bearer
 * header on the shared client and the requests the double received. Most tests cover what happens
 * after a 401 answer: a refresh, the repeated call, the end of the session, and races with logout
 * or another sign-in.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/async.h"
#include "features/auth/exceptions/failures/login_failures.h"
#include "features/auth/exceptions/failures/register_failures.h"
#include "models/api/json_record_error.h"
#include "models/record_fixtures.h"
#include "repositories/user_repository/user_offline_repository.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudDouble;
using test::CloudFault;
using test::runTask;
using namespace std::chrono_literals;

// The account added to the double in SetUp; signing in with this pair succeeds until the
// password-reset test changes the password.
const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("correct horse battery");

// Every key the tests expect the secure store to use; storedKeys walks this list in this order, so
// its results compare as ordered lists.
const QStringList kAllKeys{"FIRST_LAUNCH", "CURRENT_USER",  "PROPERTIES",    "REMOTES_CONFIGURATION",
                           "TOKEN",        "REFRESH_TOKEN", "PENDING_EMAIL", "PENDING_PASSWORD"};

// The error a task fails with, as the given type; a failed test otherwise.
template <class E, class T> std::optional<E> failureOf(QCoro::Task<T> task)
{
    // Runs the task to completion. A success, or an error of another std::exception type, records
    // a non-fatal failure and returns nullopt, so callers ASSERT_TRUE on the result. Errors not
    // derived from std::exception propagate.
    try {
        runTask(std::move(task));
        ADD_FAILURE() << "the call succeeded";
    } catch (const E &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "failed otherwise: " << error.what();
    }
    return std::nullopt;
}

// Several calls through the shared client at once; their statuses in call order.
QCoro::Task<QList<int>> callTogether(std::shared_ptr<ApiClient> shared, QStringList paths)
{
    // The coroutine frame holds the shared_ptr parameter, so this reference stays valid across
    // every await below.
    ApiClient &client = *shared;
    std::vector<QCoro::Task<ApiResponse>> calls;
    for (const QString &path : paths)
        calls.push_back(client.get(path)); // tasks start at once
    QList<int> statuses;
    // The awaits only collect statuses in call order; the requests are already in flight together,
    // so their 401s can overlap.
    for (auto &call : calls)
        statuses.append((co_await std::move(call)).statusCode);
    co_return statuses;
}

// The sign-in service over the real keychain, a real database file and the
// cloud double, which wants a live access token for every entity call.
class AuthServiceTest : public test::KelvoraTest {
public:
    // Order matters here. The double must run before its baseUrl is read, and the client must
    // point at it before UserService receives it.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        m_client = std::make_shared<ApiClient>();
        m_client->configure(cloud.baseUrl());
        m_db = std::make_shared<AppDatabase>(tempPath(QStringLiteral("auth.sqlite")));
        m_storage = std::make_shared<SecureStorageService>(SecureStore::platform());
        m_app = std::make_shared<AppService>(m_storage);
        m_users = std::make_shared<UserService>(m_db, m_client, m_app);

        // requireToken makes the double answer entity calls 401 unless they carry a live access
        // token, which is what drives the refresh tests.
        cloud.state().seed(QJsonObject{{"users", QJsonArray{test::jsonObject(test::kUserJson)}}});
        cloud.state().auth.addAccount(kEmail, kPassword);
        cloud.state().auth.requireToken = true;
    }

    // Starts the service as start-up does and follows its events.
    AuthService &start()
    {
        // The connection uses the service as its context, so events stop when m_auth is replaced.
        // Each status is appended in emission order.
        m_auth = runTask(AuthService::initialize(services()));
        QObject::connect(m_auth.get(), &AuthStatusSource::statusChanged, m_auth.get(),
                         [this](AuthenticationStatus status) { events.append(status); });
        return *m_auth;
    }
    // Built from the current members on each call, so a test that replaces them gets the new
    // instances at its next start or signedIn.
    AuthService::Services services() const { return {m_client, m_storage, m_app, m_users}; }

    // Clears the sign-in's own event and requests, so later checks see only what the test itself
    // causes.
    AuthService &signedIn()
    {
        AuthService &auth = start();
        runTask(auth.login(AuthApiRequest{kEmail, kPassword}));
        EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
        events.clear();
        cloud.clearRequests();
        return auth;
    }

    SecureStorageService &storage() { return *m_storage; }
    std::optional<QString> stored(const QString &key) { return runTask(storage().readValue(key)); }
    void store(const QString &key, const QString &value) { runTask(storage().writeValue(key, value)); }
    // The Authorization default header on the shared client; empty when the service removed it.
    QByteArray bearer() const { return m_client->defaultHeaders().value("Authorization"); }

    // Counted on the database worker; used to show that repeated sign-ins update the user row
    // instead of adding one.
    qint64 localUsers()
    {
        return test::onWorker(
            *m_db, [](SqliteConnection &c) { return test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM user")); });
    }

    // The secure-store keys that hold a value.
    QStringList storedKeys()
    {
        // Collects, in kAllKeys order, the keys whose read returns a value.
        QStringList keys;
        for (const QString &key : kAllKeys) {
            if (stored(key))
                keys.append(key);
        }
        return keys;
    }

    CloudDouble cloud;
    QList<AuthenticationStatus> events;

protected:
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<SecureStorageService> m_storage;
    std::shared_ptr<AppService> m_app;
    std::shared_ptr<UserService> m_users;
    std::shared_ptr<AuthService> m_auth;
};

TEST_F(AuthServiceTest, SignInStoresTheSessionTheUserAndTheProperties)
{
    const QJsonObject properties{{"control_board_configuration_advanced_mode", QJsonObject{{"password", "4711"}}}};
    cloud.state().auth.properties = properties;
    AuthService &auth = start();
    EXPECT_EQ(auth.status(), AuthenticationStatus::unauthenticated);

    runTask(auth.login(AuthApiRequest{kEmail, kPassword}));

    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
    EXPECT_EQ(events, QList{AuthenticationStatus::authenticated});
    // The stored access token must be one the double issued, and the client must already send it
    // as the bearer.
    const QString token = stored("TOKEN").value_or(QString());
    EXPECT_TRUE(cloud.state().auth.accessTokens.contains(token));
    EXPECT_TRUE(cloud.state().auth.refreshTokens.contains(stored("REFRESH_TOKEN").value_or(QString())));
    EXPECT_EQ(bearer(), "Bearer " + token.toUtf8());
    EXPECT_EQ(stored("CURRENT_USER"), kEmail);
    // Properties from the sign-in answer are saved through AppService.
    EXPECT_EQ(runTask((*m_app).getAppProperties()), properties);

    // The answer's user is now the local signed-in user.
    const UserDbDTO me = runTask(UserOfflineRepository(*m_db).findMe(kEmail));
    EXPECT_EQ(me.email(), kEmail);
    EXPECT_EQ(me.firstname(), "Ada");

    // The body carried exactly the two keys.
    const auto signIns = cloud.requestsTo("POST", "/auth/local");
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_EQ(signIns[0].json(), QJsonValue(QJsonObject{{"identifier", kEmail}, {"password", kPassword}}));
    EXPECT_FALSE(signIns[0].hasHeader("Authorization"));

    // Entity calls now carry the token.
    EXPECT_EQ(runTask((*m_client).get("/gateways")).statusCode, 200);

    // Signing in again updates the same row; absent or null properties are stored as {}.
    for (const std::optional<QJsonValue> &answer :
         {std::optional<QJsonValue>(), std::optional<QJsonValue>(QJsonValue())}) {
        cloud.state().auth.properties = answer;
        runTask(auth.login(AuthApiRequest{kEmail, kPassword}));
        EXPECT_EQ(stored("PROPERTIES"), QStringLiteral("{}"));
    }
    // Three sign-ins still leave a single local row with the id of the first.
    EXPECT_EQ(localUsers(), 1);
    EXPECT_EQ(runTask(UserOfflineRepository(*m_db).findMe(kEmail)).id(), me.id());
}

TEST_F(AuthServiceTest, FailedSignInLeavesNoTokensAndReachesTheCaller)
{
    // Starts signed in, so each case shows what a failed attempt removes.
    AuthService &auth = signedIn();

    struct Case {
        const char *name;
        QString password;
        std::optional<CloudFault> fault;
        std::optional<int> status; // of the ApiError; none: another error
        bool invalidCredentials;
    };
    // A wrong password gives 400 and is classified as invalid credentials. A 500 or 403 passes
    // through as ApiError without that classification. A 200 without jwt fails parsing with
    // JsonRecordError, which has no status.
    const Case cases[] = {
        {"wrong password", QStringLiteral("wrong"), std::nullopt, 400, true},
        {"server error", kPassword, CloudFault{.status = 500}, 500, false},
        {"answer without jwt", kPassword, CloudFault{.status = 200, .body = R"({"refreshToken": "r", "user": {}})"},
         std::nullopt, false},
        {"refused sign-in", kPassword, CloudFault{.status = 403}, 403, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearFaults();
        if (c.fault)
            cloud.setFault("POST", "/auth/local", *c.fault);
        events.clear();
        // The error is captured, then rethrown, so each error type is checked in its own branch
        // and any other type is flagged.
        std::exception_ptr thrown;
        try {
            runTask(auth.login(AuthApiRequest{kEmail, c.password}));
        } catch (...) {
            thrown = std::current_exception();
        }
        ASSERT_TRUE(thrown);
        try {
            std::rethrow_exception(thrown);
        } catch (const ApiError &error) {
            EXPECT_EQ(error.statusCode(), c.status);
            const auto failure = loginFailureOf(error);
            EXPECT_EQ(failure.has_value(), c.invalidCredentials);
            if (failure) {
                EXPECT_EQ(failure->toString(), "failures.login_invalid_credentials");
            }
        } catch (const JsonRecordError &) {
            EXPECT_FALSE(c.status);
        } catch (const std::exception &error) {
            ADD_FAILURE() << "failed otherwise: " << error.what();
        }
        // Every failure ends in unauthenticated with exactly one event and removes both tokens.
        EXPECT_EQ(auth.status(), AuthenticationStatus::unauthenticated);
        EXPECT_EQ(events, QList{AuthenticationStatus::unauthenticated});
        EXPECT_EQ(stored("TOKEN"), std::nullopt);
        EXPECT_EQ(stored("REFRESH_TOKEN"), std::nullopt);
        // What came before the failure stays.
        EXPECT_EQ(stored("CURRENT_USER"), kEmail);
    }
}

TEST_F(AuthServiceTest, RegistrationConfirmationAndPendingSignIn)
{
    AuthService &auth = start();
    events.clear();
    const QString email = QStringLiteral("new@example.com");
    const RegisterApiRequest request{email, email, QStringLiteral("s3cret-pass"), QStringLiteral("Gates Ltd"),
                                     QStringLiteral("IT")};

    runTask(auth.registerUser(request));
    // Registering does not sign in: no event and nothing stored.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(storedKeys(), QStringList{});
    ASSERT_EQ(cloud.requestsTo("POST", "/auth/local/register").size(), 1);
    // The request body is exactly request.toJson().
    EXPECT_EQ(cloud.requestsTo("POST", "/auth/local/register")[0].json(), QJsonValue(request.toJson()));

    // Registering the same e-mail again, or one of an existing account.
    for (const QString &taken : {email, kEmail}) {
        RegisterApiRequest again = request;
        again.username = again.email = taken;
        const auto error = failureOf<ApiError>(auth.registerUser(again));
        ASSERT_TRUE(error);
        const auto failure = registerFailureOf(*error);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->toString(), "failures.user_already_exists");
        // Both the repeated e-mail and the existing account map to the same already-exists failure
        // and message.
        EXPECT_EQ(failure->message(), "User with this email already exists");
    }
    // Other refusals are not taken for an existing account.
    cloud.setFault("POST", "/auth/local/register", CloudFault{.status = 500, .times = 1});
    // times = 1 limits the fault to this call.
    const auto serverError = failureOf<ApiError>(auth.registerUser(request));
    ASSERT_TRUE(serverError);
    EXPECT_EQ(serverError->statusCode(), 500);
    EXPECT_FALSE(registerFailureOf(*serverError));
    RegisterApiRequest invalid = request;
    invalid.email = QStringLiteral("not-an-address");
    // A 400 for an invalid address is also not classified as an existing account.
    const auto refused = failureOf<ApiError>(auth.registerUser(invalid));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusCode(), 400);
    EXPECT_FALSE(registerFailureOf(*refused));

    // Before the e-mail is confirmed the pending sign-in fails, and the
    // pending credentials are gone all the same.
    runTask(auth.savePendingCredentials(email, request.password));
    EXPECT_EQ(stored("PENDING_EMAIL"), email);
    // The double refuses sign-in for an unconfirmed account with 400.
    const auto unconfirmed = failureOf<ApiError>(auth.loginWithPendingCredentials());
    ASSERT_TRUE(unconfirmed);
    EXPECT_EQ(unconfirmed->statusCode(), 400);
    EXPECT_EQ(stored("PENDING_EMAIL"), std::nullopt);
    EXPECT_EQ(stored("PENDING_PASSWORD"), std::nullopt);
    EXPECT_EQ(auth.status(), AuthenticationStatus::unauthenticated);

    // The link of the confirmation e-mail, then the confirmed screen's sign-in.
    const QString link = cloud.state().auth.codeFor(cloud.state().auth.confirmationTokens, email);
    ASSERT_FALSE(link.isEmpty());
    // Confirmation goes straight through the client, not through AuthService.
    EXPECT_EQ(runTask((*m_client).get("/auth/email-confirmation", {{"confirmation", link}})).statusCode, 200);
    runTask(auth.savePendingCredentials(email, request.password));
    // Returns true after signing in with the saved pair, then clears both pending keys.
    EXPECT_TRUE(runTask(auth.loginWithPendingCredentials()));
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
    EXPECT_EQ(stored("CURRENT_USER"), email);
    EXPECT_EQ(stored("PENDING_EMAIL"), std::nullopt);
    EXPECT_EQ(stored("PENDING_PASSWORD"), std::nullopt);

    // A second click finds nothing saved: false, and no call.
    cloud.clearRequests();
    EXPECT_FALSE(runTask(auth.loginWithPendingCredentials()));
    // Only one of the two values: false, nothing cleared, no call.
    store("PENDING_EMAIL", email);
    EXPECT_FALSE(runTask(auth.loginWithPendingCredentials()));
    EXPECT_EQ(stored("PENDING_EMAIL"), email);
    // Neither the empty nor the half-filled case sent any request.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(AuthServiceTest, PasswordReset)
{
    AuthService &auth = start();
    events.clear();

    // Only the e-mail is posted; the double then holds a reset code for it.
    runTask(auth.sendPasswordReset(kEmail));
    ASSERT_EQ(cloud.requestsTo("POST", "/auth/forgot-password").size(), 1);
    EXPECT_EQ(cloud.requestsTo("POST", "/auth/forgot-password")[0].json(), QJsonValue(QJsonObject{{"email", kEmail}}));
    const QString code = cloud.state().auth.codeFor(cloud.state().auth.resetCodes, kEmail);
    ASSERT_FALSE(code.isEmpty());

    // Refusals reach the caller; the code stays usable after a mismatch.
    const struct {
        QString code;
        QString confirmation;
    } refusals[] = {{code, QStringLiteral("something else")},
                    {QStringLiteral("reset-999"), QStringLiteral("new pass 1")}};
    for (const auto &r : refusals) {
        const auto error =
            failureOf<ApiError>(auth.resetPassword(r.code, QStringLiteral("new pass 1"), r.confirmation));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 400);
    }

    runTask(auth.resetPassword(code, QStringLiteral("new pass 1"), QStringLiteral("new pass 1")));
    EXPECT_EQ(
        cloud.requestsTo("POST", "/auth/reset-password").last().json(),
        QJsonValue(QJsonObject{{"code", code}, {"password", "new pass 1"}, {"passwordConfirmation", "new pass 1"}}));
    // A reset changes neither the status nor the store.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(storedKeys(), QStringList{});

    // The new password signs in, the old one no longer does.
    EXPECT_TRUE(failureOf<ApiError>(auth.login(AuthApiRequest{kEmail, kPassword})));
    runTask(auth.login(AuthApiRequest{kEmail, QStringLiteral("new pass 1")}));
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);

    // A used code is spent; server errors reach the caller.
    EXPECT_TRUE(failureOf<ApiError>(auth.resetPassword(code, QStringLiteral("x"), QStringLiteral("x"))));
    cloud.setFault("POST", "/auth/forgot-password", CloudFault{.status = 502});
    const auto error = failureOf<ApiError>(auth.sendPasswordReset(kEmail));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 502);
    // A failed reset request leaves the signed-in session as it was.
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
}

TEST_F(AuthServiceTest, StartUpRestoresTheStoredLoginWithoutAskingTheServer)
{
    // The local row of the user, as an earlier sign-in left it.
    runTask(UserOfflineRepository(*m_db).createFromServer(UserApiDTO::fromJson(test::jsonObject(test::kUserJson))));

    // Start-up needs a token, a stored e-mail and a local row for that e-mail. With all three it
    // is authenticated even with a stale token. Missing any one gives unauthenticated.
    const struct {
        const char *name;
        std::optional<QString> token;
        std::optional<QString> email;
        AuthenticationStatus status;
    } cases[] = {
        {"nothing stored", std::nullopt, kEmail, AuthenticationStatus::unauthenticated},
        {"token and user", QStringLiteral("expired-long-ago"), kEmail, AuthenticationStatus::authenticated},
        {"token without e-mail", QStringLiteral("t1"), std::nullopt, AuthenticationStatus::unauthenticated},
        {"token without local row", QStringLiteral("t2"), QStringLiteral("gone@example.com"),
         AuthenticationStatus::unauthenticated},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        runTask(storage().deleteAll());
        if (c.token)
            store("TOKEN", *c.token);
        if (c.email)
            store("CURRENT_USER", *c.email);
        (*m_client).removeBearerToken();
        events.clear();

        std::shared_ptr<AuthService> service = runTask(AuthService::initialize(services()));
        EXPECT_EQ(service->status(), c.status);
        // The header set in the attempt stays, also when no user was found.
        EXPECT_EQ(bearer(), c.token ? "Bearer " + c.token->toUtf8() : QByteArray());
    }
    // None of the cases asked the double anything.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(AuthServiceTest, ExpiredAccessTokenIsRefreshedAndTheCallRepeated)
{
    AuthService &auth = signedIn();
    const QString oldRefresh = *stored("REFRESH_TOKEN");
    // The double now rejects the current access token with 401.
    cloud.state().auth.expireAccessTokens();

    EXPECT_EQ(runTask((*m_client).get("/gateways")).statusCode, 200);

    const auto refreshes = cloud.requestsTo("POST", "/token/refresh");
    ASSERT_EQ(refreshes.size(), 1);
    // The refresh body carries only the old refresh token, and the refresh request itself has no
    // bearer.
    EXPECT_EQ(refreshes[0].json(), QJsonValue(QJsonObject{{"refreshToken", oldRefresh}}));
    EXPECT_FALSE(refreshes[0].hasHeader("Authorization"));
    const QString token = *stored("TOKEN");
    EXPECT_TRUE(cloud.state().auth.accessTokens.contains(token));
    // The refresh token rotates with each refresh.
    EXPECT_NE(stored("REFRESH_TOKEN"), oldRefresh);
    const auto calls = cloud.requestsTo("GET", "/gateways");
    // The original call and its repeat; the repeat carries the new token.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(bearer(), "Bearer " + token.toUtf8());
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
    // A successful refresh emits no status event.
    EXPECT_TRUE(events.isEmpty());

    // Errors other than 401 pass without a refresh.
    cloud.clearRequests();
    for (int status : {403, 404, 500}) {
        // times = 1 faults only this call.
        cloud.setFault("GET", "/gateways", CloudFault{.status = status, .times = 1});
        const auto error = failureOf<ApiError>((*m_client).get("/gateways"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), status);
    }
    EXPECT_TRUE(cloud.requestsTo("POST", "/token/refresh").isEmpty());
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
}

TEST_F(AuthServiceTest, CallsFailingTogetherShareOneRefresh)
{
    AuthService &auth = signedIn();
    cloud.state().auth.expireAccessTokens();
    // The refresh answers late, so that every call's 401 arrives while it runs.
    cloud.setFault("POST", "/token/refresh", CloudFault{.delay = 300ms});

    const QList<int> statuses =
        runTask(callTogether(m_client, {"/gateways", "/control-board-models", "/gateways", "/control-board-entries"}));

    // Each of the four calls succeeds after its repeat.
    EXPECT_EQ(statuses, (QList<int>{200, 200, 200, 200}));
    // Four overlapping 401s lead to a single refresh.
    EXPECT_EQ(cloud.requestsTo("POST", "/token/refresh").size(), 1);
    const QByteArray header = "Bearer " + stored("TOKEN")->toUtf8();
    int repeats = 0;
    for (const auto &request : cloud.requests()) {
        if (request.method == "GET" && request.header("Authorization") == header)
            ++repeats;
    }
    // Repeats are found by the new token; the originals carried the expired one.
    EXPECT_EQ(repeats, 4);
    // 4 original GETs, 1 refresh and 4 repeats make 9 requests.
    EXPECT_EQ(cloud.requests().size(), 4 + 1 + 4);
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);

    // Later expiries are refreshed again, with the newest refresh token.
    cloud.clearFaults();
    cloud.state().auth.expireAccessTokens();
    const QString refresh = *stored("REFRESH_TOKEN");
    EXPECT_EQ(runTask(callTogether(m_client, {"/gateways"})), QList<int>{200});
    const auto refreshes = cloud.requestsTo("POST", "/token/refresh");
    ASSERT_EQ(refreshes.size(), 2);
    // The second refresh sends the refresh token the first one returned.
    EXPECT_EQ(refreshes[1].json(), QJsonValue(QJsonObject{{"refreshToken", refresh}}));
}

TEST_F(AuthServiceTest, FailedRefreshEndsTheSession)
{
    struct Case {
        const char *name;
        std::function<void(AuthServiceTest &)> arrange;
        int refreshCalls;
        int gatewayCalls;
    };
    // Each case gives the expected refresh and gateway calls. With no refresh token stored, no
    // refresh is sent at all. When the repeat is refused again, times = 2 covers both the original
    // and the repeat, giving two gateway calls and still one refresh.
    const Case cases[] = {
        {"refresh token expired", [](AuthServiceTest &t) { t.cloud.state().auth.expireRefreshTokens(); }, 1, 1},
        {"no refresh token stored", [](AuthServiceTest &t) { runTask(t.storage().deleteValue("REFRESH_TOKEN")); }, 0,
         1},
        {"refresh refused as a bad request",
         [](AuthServiceTest &t) { t.cloud.setFault("POST", "/token/refresh", CloudFault{.status = 400}); }, 1, 1},
        {"refresh answer without jwt",
         [](AuthServiceTest &t) {
             t.cloud.setFault("POST", "/token/refresh", CloudFault{.status = 200, .body = R"({"refreshToken": "r2"})"});
         },
         1, 1},
        // The repeat is answered 401 again: no second refresh.
        {"repeat refused again",
         [](AuthServiceTest &t) { t.cloud.setFault("GET", "/gateways", CloudFault{.status = 401, .times = 2}); }, 1, 2},
    };
    AuthService &auth = start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearFaults();
        // Signing in again restores the session the previous case ended.
        runTask(auth.login(AuthApiRequest{kEmail, kPassword}));
        // Extra keys show which ones the expiry removes.
        store("FIRST_LAUNCH", "false");
        store("REMOTES_CONFIGURATION", R"({"1": 2})");
        store("PENDING_EMAIL", "x@example.com");
        cloud.state().auth.expireAccessTokens();
        c.arrange(*this);
        // Cleared after arrange, so only the failing call's traffic is counted.
        cloud.clearRequests();
        events.clear();

        const auto error = failureOf<ApiError>((*m_client).get("/gateways"));
        ASSERT_TRUE(error);
        // The caller receives the first 401.
        EXPECT_EQ(error->statusCode(), 401);
        EXPECT_EQ(error->requestPath(), "/gateways");
        EXPECT_EQ(cloud.requestsTo("POST", "/token/refresh").size(), c.refreshCalls);
        EXPECT_EQ(cloud.requestsTo("GET", "/gateways").size(), c.gatewayCalls);
        EXPECT_EQ(auth.status(), AuthenticationStatus::sessionExpired);
        EXPECT_EQ(events, QList{AuthenticationStatus::sessionExpired});
        // The expiry removes every key except REMOTES_CONFIGURATION, which keeps its value.
        EXPECT_EQ(storedKeys(), QStringList{"REMOTES_CONFIGURATION"});
        EXPECT_EQ(stored("REMOTES_CONFIGURATION"), QStringLiteral(R"({"1": 2})"));
        // The bearer header is removed as well.
        EXPECT_EQ(bearer(), QByteArray());
    }
}

TEST_F(AuthServiceTest, ARefreshTheServiceCannotAnswerKeepsTheSessionAndFailsOnlyTheCall)
{
    struct Case {
        const char *name;
        CloudFault fault;
    };
    // Each fault applies to one refresh only, so the follow-up call within the same case gets a
    // working refresh.
    const Case cases[] = {
        {"service unavailable", CloudFault{.status = 503, .times = 1}},
        {"server error", CloudFault{.status = 500, .times = 1}},
        // The service never sees the refresh, the answer breaks off on the way.
        {"connection cut",
         CloudFault{.status = 200, .body = R"({"jwt": "j2", "refreshToken": "r2"})", .cutOff = true, .times = 1}},
    };
    AuthService &auth = signedIn();
    store("FIRST_LAUNCH", "false");
    store("REMOTES_CONFIGURATION", R"({"1": 2})");
    // Snapshot of the stored keys that every case must leave unchanged.
    const QStringList keys = storedKeys();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cloud.state().auth.expireAccessTokens();
        cloud.setFault("POST", "/token/refresh", c.fault);
        cloud.clearRequests();

        const auto error = failureOf<ApiError>((*m_client).get("/gateways"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 401);
        EXPECT_EQ(cloud.requestsTo("POST", "/token/refresh").size(), 1);
        // The session, the events, the store and the header are all kept; only this call fails
        // with its 401.
        EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
        EXPECT_TRUE(events.isEmpty());
        EXPECT_EQ(storedKeys(), keys);
        EXPECT_FALSE(bearer().isEmpty());

        // Once the service answers again, the next call is refreshed and repeated.
        EXPECT_EQ(runTask((*m_client).get("/gateways")).statusCode, 200);
        EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
    }
}

TEST_F(AuthServiceTest, ARefreshCutOffAfterTheServiceRotatedTheTokensKeepsTheRemoteButtonDefaults)
{
    AuthService &auth = signedIn();
    store("REMOTES_CONFIGURATION", R"({"1": 3})");
    cloud.state().auth.expireAccessTokens();
    // The service takes the refresh token and issues new ones, which never arrive.
    cloud.setFault("POST", "/token/refresh", CloudFault{.cutOff = true, .times = 1});
    // Like a cut connection, the first failure keeps the session.
    const auto first = failureOf<ApiError>((*m_client).get("/gateways"));
    ASSERT_TRUE(first);
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);

    // The stored refresh token is spent: the next call ends the session.
    const auto second = failureOf<ApiError>((*m_client).get("/gateways"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->statusCode(), 401);
    EXPECT_EQ(auth.status(), AuthenticationStatus::sessionExpired);
    // The second call ends the session the same way a refused refresh does.
    EXPECT_EQ(storedKeys(), QStringList{"REMOTES_CONFIGURATION"});
    EXPECT_EQ(stored("REMOTES_CONFIGURATION"), QStringLiteral(R"({"1": 3})"));
}

// The keychain, with a look at each write before it is made.
class WatchedStore final : public SecureStore {
public:
    explicit WatchedStore(std::shared_ptr<SecureStore> inner) : m_inner(std::move(inner)) {}
    // Called with the key just before each write is passed on; empty means no watch.
    std::function<void(const QString &)> beforeWrite;

    // Reads and removals are passed on unchanged.
    QCoro::Task<std::optional<QString>> read(QString key) override { return m_inner->read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override
    {
        // Called through a copy, so that a watch may disarm itself.
        if (const auto watch = beforeWrite)
            watch(key);
        return m_inner->write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return m_inner->remove(std::move(key)); }
    QCoro::Task<> removeAll() override { return m_inner->removeAll(); }

private:
    std::shared_ptr<SecureStore> m_inner;
};

TEST_F(AuthServiceTest, ALogoutWhileTheRefreshedTokensAreWrittenLeavesNoToken)
{
    // For each token key, a logout is started at the moment the refresh writes that key;
    // afterwards no token may remain.
    for (const QString &key : {QStringLiteral("TOKEN"), QStringLiteral("REFRESH_TOKEN")}) {
        SCOPED_TRACE(key.toStdString());
        // Rebuilds the service stack over the watched store; signedIn picks up the new members
        // through services().
        const auto watched = std::make_shared<WatchedStore>(SecureStore::platform());
        m_storage = std::make_shared<SecureStorageService>(watched);
        m_app = std::make_shared<AppService>(m_storage);
        m_users = std::make_shared<UserService>(m_db, m_client, m_app);
        m_client = std::make_shared<ApiClient>();
        m_client->configure(cloud.baseUrl());
        AuthService &auth = signedIn();
        cloud.state().auth.expireAccessTokens();
        bool loggedOut = false;
        // Takes key by value, since the loop variable's reference would not be valid when the
        // watch fires.
        watched->beforeWrite = [&, key](const QString &written) {
            if (written != key)
                return;
            // Disarmed first, so the watch fires once and the logout's own writes pass through.
            watched->beforeWrite = nullptr;
            // The logout is started without being awaited, so it runs between the refresh's
            // writes.
            runDetached([](AuthService *service, bool *done) -> QCoro::Task<> {
                co_await service->logout();
                *done = true;
            }(&auth, &loggedOut));
        };
        // The call's own outcome is not checked; only the state after the logout matters.
        failureOf<ApiError>((*m_client).get("/gateways"));
        // Waits until the detached logout has finished before checking.
        ASSERT_TRUE(test::waitUntil([&] { return loggedOut; }));
        EXPECT_EQ(cloud.requestsTo("POST", "/token/refresh").size(), 1);
        EXPECT_EQ(auth.status(), AuthenticationStatus::unauthenticated);
        EXPECT_EQ(stored("TOKEN"), std::nullopt);
        EXPECT_EQ(stored("REFRESH_TOKEN"), std::nullopt);
        EXPECT_EQ(bearer(), QByteArray());
    }
}

TEST_F(AuthServiceTest, UnauthorizedSignInRunsTheExpiryThenFails)
{
    AuthService &auth = signedIn();
    // The sign-in itself is answered 401.
    cloud.setFault("POST", "/auth/local", CloudFault{.status = 401});

    const auto error = failureOf<ApiError>(auth.login(AuthApiRequest{kEmail, kPassword}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    // Both tokens were deleted first, so there was nothing to refresh with.
    EXPECT_TRUE(cloud.requestsTo("POST", "/token/refresh").isEmpty());
    // The 401 first runs the expiry, then the failed sign-in reports unauthenticated: two events,
    // in this order.
    EXPECT_EQ(events, (QList{AuthenticationStatus::sessionExpired, AuthenticationStatus::unauthenticated}));
    // Nothing is stored afterwards, not even REMOTES_CONFIGURATION, which this test never wrote.
    EXPECT_EQ(storedKeys(), QStringList{});
}

// A call is refused while signed in; its refresh answers late, and the
// session ends meanwhile. What the refresh brings back belongs to nobody.
class RefreshRaceTest : public AuthServiceTest {
protected:
    void race(const std::function<void(AuthService &)> &meanwhile)
    {
        AuthService &auth = signedIn();
        cloud.state().auth.expireAccessTokens();
        // The delay keeps the refresh open long enough for the meanwhile step.
        cloud.setFault("POST", "/token/refresh", CloudFault{.delay = 1500ms});
        // Started but not awaited; the request goes out at once.
        QCoro::Task<ApiResponse> call = (*m_client).get("/gateways");
        // Once the refresh reaches the double, the original GET has already had its 401.
        ASSERT_TRUE(test::waitUntil([&] { return !cloud.requestsTo("POST", "/token/refresh").isEmpty(); }));
        meanwhile(auth);
        const auto error = failureOf<ApiError>(std::move(call));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 401);
        // Not repeated, and the late tokens were issued but never used.
        EXPECT_EQ(cloud.requestsTo("GET", "/gateways").size(), 1);
        EXPECT_EQ(cloud.requestsTo("POST", "/token/refresh").size(), 1);
        // The late refresh must not expire a session that the meanwhile step ended or replaced.
        EXPECT_FALSE(events.contains(AuthenticationStatus::sessionExpired));
    }
};

TEST_F(RefreshRaceTest, LogoutWhileTheRefreshRunsStaysLoggedOut)
{
    // ASSERT_NO_FATAL_FAILURE stops the test here if race hit a fatal assertion.
    ASSERT_NO_FATAL_FAILURE(race([&](AuthService &auth) { runTask(auth.logout()); }));
    // The service that signedIn created inside race.
    AuthService &auth = *m_auth;
    EXPECT_EQ(auth.status(), AuthenticationStatus::unauthenticated);
    EXPECT_EQ(events, QList{AuthenticationStatus::unauthenticated});
    EXPECT_EQ(storedKeys(), QStringList{});
    EXPECT_EQ(bearer(), QByteArray());
}

TEST_F(RefreshRaceTest, AnotherSignInWhileTheRefreshRunsKeepsItsOwnTokens)
{
    const QString other = QStringLiteral("bea@example.com");
    // A second account, with its own id, documentId and e-mail.
    QJsonObject bea = test::jsonObject(test::kUserJson);
    bea["id"] = 4;
    bea["documentId"] = "u4";
    bea["email"] = other;
    cloud.state().users.append(bea);
    cloud.state().auth.addAccount(other, QStringLiteral("bea's own"));

    ASSERT_NO_FATAL_FAILURE(race([&](AuthService &auth) {
        runTask(auth.login(AuthApiRequest{other, QStringLiteral("bea's own")}));
    }));
    AuthService &auth = *m_auth;
    EXPECT_EQ(auth.status(), AuthenticationStatus::authenticated);
    EXPECT_EQ(stored("CURRENT_USER"), other);
    const std::optional<QString> token = stored("TOKEN");
    ASSERT_TRUE(token);
    // The double maps each token to its account, so both stored tokens belong to the second
    // account and the late refresh's tokens were dropped.
    EXPECT_EQ(cloud.state().auth.accessTokens.value(*token), other);
    EXPECT_EQ(cloud.state().auth.refreshTokens.value(*stored("REFRESH_TOKEN")), other);
    EXPECT_EQ(bearer(), "Bearer " + token->toUtf8());
}

TEST_F(AuthServiceTest, LogoutErasesTheStoreButTheRemoteButtonDefaults)
{
    AuthService &auth = signedIn();
    store("FIRST_LAUNCH", "false");
    store("REMOTES_CONFIGURATION", R"({"1": 1})");
    store("PENDING_PASSWORD", "p");

    runTask(auth.logout());

    EXPECT_EQ(auth.status(), AuthenticationStatus::unauthenticated);
    EXPECT_EQ(events, QList{AuthenticationStatus::unauthenticated});
    // Logout keeps only REMOTES_CONFIGURATION, even though the session held more keys.
    EXPECT_EQ(storedKeys(), QStringList{"REMOTES_CONFIGURATION"});
    EXPECT_EQ(bearer(), QByteArray());
    // The next call goes without a token and is refused: that call fails, and
    // nothing else happens (no expiry, the store as the logout left it).
    store("FIRST_LAUNCH", "false");
    const auto error = failureOf<ApiError>((*m_client).get("/gateways"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    // After logout the call carries no Authorization header.
    EXPECT_FALSE(cloud.requestsTo("GET", "/gateways")[0].hasHeader("Authorization"));
    EXPECT_TRUE(cloud.requestsTo("POST", "/token/refresh").isEmpty());
    EXPECT_EQ(events, QList{AuthenticationStatus::unauthenticated});
    // Both keys remain, so no expiry ran.
    EXPECT_EQ(storedKeys(), (QStringList{"FIRST_LAUNCH", "REMOTES_CONFIGURATION"}));
}

TEST_F(AuthServiceTest, TokensAndPasswordsNeverReachTheLogs)
{
    // Captures only these two logging categories.
    test::LogCapture log(QStringList{"kelvora.auth", "kelvora.network"});
    QStringList secrets{kPassword, QStringLiteral("wrong pass 77"), QStringLiteral("s3cret-pass")};
    // After each step that issues tokens, adds the current pair to the secrets that must not
    // appear.
    const auto keep = [&] {
        for (const char *key : {"TOKEN", "REFRESH_TOKEN"}) {
            if (const auto value = stored(key))
                secrets.append(*value);
        }
    };

    AuthService &auth = start();
    EXPECT_TRUE(failureOf<ApiError>(auth.login(AuthApiRequest{kEmail, QStringLiteral("wrong pass 77")})));
    runTask(auth.login(AuthApiRequest{kEmail, kPassword}));
    keep();
    cloud.state().auth.expireAccessTokens();
    runTask((*m_client).get("/gateways"));
    keep();
    cloud.setFault("POST", "/token/refresh", CloudFault{.status = 500});
    cloud.state().auth.expireAccessTokens();
    EXPECT_TRUE(failureOf<ApiError>((*m_client).get("/gateways")));
    // Registration's password is among the secrets.
    runTask(auth.registerUser(RegisterApiRequest{"n@example.com", "n@example.com", "s3cret-pass", "C", "IT"}));
    runTask(auth.sendPasswordReset(kEmail));
    cloud.setFault("GET", "/gateways", CloudFault{.status = 500, .times = 1});
    EXPECT_TRUE(failureOf<ApiError>((*m_client).get("/gateways")));

    // The capture works: the service's own lines are there.
    const QString all = log.messages().join(u'\n');
    EXPECT_TRUE(all.contains("Attempting login for user: " + kEmail)) << qPrintable(all);
    EXPECT_TRUE(all.contains("Login failed: ")) << qPrintable(all);
    EXPECT_TRUE(all.contains("Token refresh failed: ")) << qPrintable(all);
    EXPECT_TRUE(all.contains("Network Request Failed: ")) << qPrintable(all);
    // 3 fixed secrets, plus 2 tokens after sign-in and 2 after the refresh, make at least 7.
    EXPECT_GE(secrets.size(), 7);
    for (const QString &secret : secrets)
        EXPECT_FALSE(all.contains(secret)) << qPrintable(secret);
}

TEST_F(AuthServiceTest, ContainerRegistersTheServiceForTheGuard)
{
    // Empties the locator, so registration starts from nothing.
    serviceLocator().reset();
    ASSERT_TRUE(cloud.isRunning());
    ASSERT_TRUE(registerAppServices({.cloudBaseUrl = cloud.baseUrl()}));

    AuthService &auth = serviceLocator().get<AuthService>();
    // One object under both interfaces, so code resolving AuthStatusSource sees this service's
    // status.
    EXPECT_EQ(&serviceLocator().get<AuthStatusSource>(), &auth);
    EXPECT_EQ(auth.status(), AuthenticationStatus::unauthenticated);
    // Registering the services sends no request.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

} // namespace
} // namespace kelvora
