#include "services/auth_service.h"

#include <coroutine>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QJsonObject>
#include <QLoggingCategory>

#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "core/network/api_client.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/crashlytics.h"
#include "core/utils/error_hooks.h"
#include "models/api/requests/refresh_token_api_request.h"
#include "models/api/requests/reset_password_api_request.h"
#include "models/api/requests/send_password_reset_api_request.h"
#include "models/api/responses/refresh_token_api_response.h"
#include "repositories/auth_repository/auth_repository.h"
#include "services/app_service.h"
#include "services/user_service.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcAuthService, "kelvora.auth", QtFatalMsg)

namespace {

const QString refreshPath = QStringLiteral("/token/refresh");

// A refresh or repeat whose session ended while it ran: it leaves no trace.
class SessionEnded final : public std::runtime_error {
public:
    SessionEnded() : std::runtime_error("The session ended while its tokens were refreshed") {}
};

// Whether a failed refresh or repeat ends the login: the service refused it
// (400 or 401), or there was nothing to refresh with. A service that could not
// answer (5xx, a broken or missing connection) fails only the call.
bool endsLogin(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        return error.hasResponse() && (error.statusCode() == 400 || error.statusCode() == 401);
    } catch (...) {
        return true;
    }
}

// Awaits a call; its failure is logged after the given line's start and reaches the caller.
QCoro::Task<> logFailure(QCoro::Task<> call, QString line)
{
    std::exception_ptr failure;
    try {
        co_await std::move(call);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuthService).noquote() << line + ErrorHooks::describe(failure);
    std::rethrow_exception(failure);
}

} // namespace

// The outcome of the refresh that runs, shared by whoever asks for a refresh
// meanwhile.
struct AuthService::RefreshRun {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void complete(std::exception_ptr outcome)
    {
        done = true;
        error = std::move(outcome);
        for (auto waiter : std::exchange(waiters, {}))
            waiter.resume();
    }

    auto wait()
    {
        struct Awaiter {
            RefreshRun *run;
            bool await_ready() const noexcept { return run->done; }
            void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
            void await_resume() const
            {
                if (run->error)
                    std::rethrow_exception(run->error);
            }
        };
        return Awaiter{this};
    }
};

// Turns a 401 answer into a refresh and one repeat of the call. It holds the
// service weakly: the client outlives it in the container.
class AuthService::UnauthorizedHook final : public ApiInterceptor {
public:
    explicit UnauthorizedHook(std::weak_ptr<AuthService> service) : m_service(std::move(service)) {}

    QCoro::Task<std::optional<ApiResponse>> onError(ApiError error, ApiRequest request) override
    {
        // A repeat is never queued behind the hook that sent it, and never
        // refreshed again. A call sent without a bearer (signed out) fails
        // alone: there is no login of its own to renew or end.
        if (request.isRepeat || !error.hasResponse() || error.statusCode() != 401 || request.path == refreshPath ||
            !request.headers.contains("Authorization"))
            co_return std::nullopt;
        const std::shared_ptr<AuthService> service = m_service.lock();
        if (!service)
            co_return std::nullopt;
        co_return co_await service->handleUnauthorized(std::move(request), service->m_refreshes, service->m_session);
    }

private:
    std::weak_ptr<AuthService> m_service;
};

AuthService::AuthService(Services services)
    : m_client(std::move(services.client)), m_storage(std::move(services.storage)), m_app(std::move(services.app)),
      m_users(std::move(services.users)), m_refreshClient(std::make_unique<ApiClient>(m_client->options()))
{
}

AuthService::~AuthService() = default;

QCoro::Task<std::shared_ptr<AuthService>> AuthService::initialize(Services services)
{
    auto service = std::make_shared<AuthService>(std::move(services));
    service->m_client->addInterceptor(std::make_shared<UnauthorizedHook>(service));
    co_await service->checkInitialAuthStatus();
    co_return service;
}

void AuthService::publish(AuthenticationStatus status)
{
    // Every event is sent, also an unchanged status: the router's guards run again.
    m_status = status;
    emit statusChanged(status);
}

QCoro::Task<> AuthService::checkInitialAuthStatus()
{
    std::exception_ptr failure;
    try {
        const std::optional<QString> token = co_await m_storage->readValue(SecureStorageService::tokenKey);
        if (!token) {
            publish(AuthenticationStatus::unauthenticated);
            co_return;
        }
        m_client->setBearerToken(*token);
        const User me = co_await m_users->findMe();
        co_await AppCrashlytics::instance().setUserIdentifier(QString::number(me.id));
        publish(AuthenticationStatus::authenticated);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuthService).noquote() << QStringLiteral("Error checking initial auth status: ") +
                                              ErrorHooks::describe(failure);
    publish(AuthenticationStatus::unauthenticated);
}

QCoro::Task<> AuthService::login(AuthApiRequest request)
{
    // Another sign-in ends the session a running refresh belongs to.
    startSession();
    // Gone before anything else: a failed sign-in leaves no old login behind.
    co_await m_storage->deleteValue(SecureStorageService::tokenKey);
    co_await m_storage->deleteValue(SecureStorageService::refreshTokenKey);

    std::exception_ptr failure;
    try {
        qCInfo(lcAuthService).noquote() << QStringLiteral("Attempting login for user: ") + request.identifier;
        const AuthApiResponse answer = co_await AuthRepository(*m_client).login(std::move(request));
        co_await m_storage->writeValue(SecureStorageService::tokenKey, answer.jwt);
        co_await m_storage->writeValue(SecureStorageService::refreshTokenKey, answer.refreshToken);
        m_client->setBearerToken(answer.jwt);

        const qint64 userId = co_await m_users->pullOne(answer.user);
        co_await AppCrashlytics::instance().setUserIdentifier(QString::number(userId));
        co_await m_app->setCurrentUserEmail(answer.user.email());
        co_await m_app->setAppProperties(answer.properties);
        publish(AuthenticationStatus::authenticated);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuthService).noquote() << QStringLiteral("Login failed: ") + ErrorHooks::describe(failure);
    publish(AuthenticationStatus::unauthenticated);
    std::rethrow_exception(failure);
}

QCoro::Task<> AuthService::registerUser(RegisterApiRequest request)
{
    // The password waits for the confirmation in the secure store only: without
    // a usable store nothing is sent.
    std::optional<QString> storeFailure;
    try {
        co_await m_storage->readValue(SecureStorageService::pendingEmailKey);
    } catch (const SecureStoreError &error) {
        storeFailure = QString::fromUtf8(error.what());
    }
    if (storeFailure)
        throw SecureStoreUnavailableFailure(*storeFailure);
    qCInfo(lcAuthService).noquote() << QStringLiteral("Attempting registration for user: ") + request.email;
    co_await logFailure(AuthRepository(*m_client).registerUser(std::move(request)),
                        QStringLiteral("Registration failed: "));
}

QCoro::Task<> AuthService::savePendingCredentials(QString email, QString password)
{
    co_await m_storage->writeValue(SecureStorageService::pendingEmailKey, email);
    co_await m_storage->writeValue(SecureStorageService::pendingPasswordKey, password);
}

QCoro::Task<bool> AuthService::loginWithPendingCredentials()
{
    const std::optional<QString> email = co_await m_storage->readValue(SecureStorageService::pendingEmailKey);
    const std::optional<QString> password = co_await m_storage->readValue(SecureStorageService::pendingPasswordKey);
    if (!email || !password)
        co_return false;

    std::exception_ptr failure;
    try {
        co_await login(AuthApiRequest{*email, *password});
    } catch (...) {
        failure = std::current_exception();
    }
    // Used at most once, also when the sign-in failed.
    co_await clearPendingCredentials();
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

QCoro::Task<> AuthService::clearPendingCredentials()
{
    co_await m_storage->deleteValue(SecureStorageService::pendingEmailKey);
    co_await m_storage->deleteValue(SecureStorageService::pendingPasswordKey);
}

QCoro::Task<> AuthService::sendPasswordReset(QString email)
{
    qCInfo(lcAuthService).noquote() << QStringLiteral("Sending password reset email to: ") + email;
    co_await logFailure(AuthRepository(*m_client).sendPasswordReset(SendPasswordResetApiRequest{email}),
                        QStringLiteral("Failed to send password reset email: "));
}

QCoro::Task<> AuthService::resetPassword(QString code, QString password, QString passwordConfirmation)
{
    co_await logFailure(AuthRepository(*m_client).resetPassword(ResetPasswordApiRequest{
                            std::move(code), std::move(password), std::move(passwordConfirmation)}),
                        QStringLiteral("Password reset failed: "));
}

QCoro::Task<> AuthService::logout()
{
    co_await endSession(AuthenticationStatus::unauthenticated);
}

QCoro::Task<> AuthService::handleSessionExpired()
{
    co_await endSession(AuthenticationStatus::sessionExpired);
}

QCoro::Task<> AuthService::endSession(AuthenticationStatus status)
{
    startSession();
    // Every key goes, those of other services and the first-launch value too,
    // but the remote-button defaults: they are the user's settings for this
    // machine, not part of the login.
    const std::optional<QString> settings =
        co_await m_storage->readValue(SecureStorageService::remotesConfigurationKey);
    co_await m_storage->deleteAll();
    if (settings) {
        co_await m_storage->writeValue(SecureStorageService::remotesConfigurationKey, *settings);
    }
    m_client->removeBearerToken();
    co_await AppCrashlytics::instance().setUserIdentifier(QString());
    publish(status);
}

QCoro::Task<std::optional<ApiResponse>> AuthService::handleUnauthorized(ApiRequest request, quint64 refreshesSeen,
                                                                        quint64 session)
{
    const AsyncMutex::Guard turn = co_await m_unauthorizedQueue.lock();
    // A call refused under a session that has ended since is not renewed
    // with the tokens of the next one.
    if (m_session != session)
        co_return std::nullopt;

    std::exception_ptr failure;
    try {
        // A refresh that succeeded while this call waited for its turn already
        // renewed the token it failed with: one refresh serves every call that
        // failed together.
        if (m_refreshes == refreshesSeen)
            co_await handleTokenRefresh();
        const std::optional<QString> token = co_await m_storage->readValue(SecureStorageService::tokenKey);
        if (m_session != session)
            throw SessionEnded();
        if (!token)
            co_return std::nullopt;
        request.headers.insert("Authorization", "Bearer " + token->toUtf8());
        request.isRepeat = true;
        co_return co_await m_client->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    // Logout or another sign-in came first: that session is not ended here.
    if (m_session != session)
        co_return std::nullopt;
    qCWarning(lcAuthService).noquote() << QStringLiteral("Token refresh failed: ") + ErrorHooks::describe(failure);
    if (!endsLogin(failure))
        co_return std::nullopt;
    co_await handleSessionExpired();
    // The caller receives the first 401.
    co_return std::nullopt;
}

QCoro::Task<> AuthService::handleTokenRefresh()
{
    if (const std::shared_ptr<RefreshRun> running = m_refreshRun) {
        co_await running->wait();
        co_return;
    }
    const auto run = std::make_shared<RefreshRun>();
    m_refreshRun = run;
    std::exception_ptr failure;
    try {
        co_await refreshTokens();
        ++m_refreshes;
    } catch (...) {
        failure = std::current_exception();
        qCWarning(lcAuthService).noquote() << QStringLiteral("Token refresh failed: ") + ErrorHooks::describe(failure);
    }
    m_refreshRun.reset();
    run->complete(failure);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AuthService::refreshTokens()
{
    const quint64 session = m_session;
    const std::optional<QString> refreshToken = co_await m_storage->readValue(SecureStorageService::refreshTokenKey);
    if (m_session != session)
        throw SessionEnded();
    if (!refreshToken)
        throw StorageNotFoundFailure(QStringLiteral("No refresh token available"));
    const ApiResponse response =
        co_await m_refreshClient->post(refreshPath, RefreshTokenApiRequest{*refreshToken}.toJson());
    // Logout, expiry or another sign-in meanwhile: these tokens belong to
    // nobody now and are not written back.
    if (m_session != session)
        throw SessionEnded();
    if (!response.data.isObject())
        throw InvalidCloudDataFailure(QStringLiteral("The refresh answer is not a JSON object"));
    const RefreshTokenApiResponse tokens = RefreshTokenApiResponse::fromJson(response.data.toObject());
    co_await m_storage->writeValue(SecureStorageService::tokenKey, tokens.jwt);
    if (m_session != session)
        throw SessionEnded();
    co_await m_storage->writeValue(SecureStorageService::refreshTokenKey, tokens.refreshToken);
    if (m_session != session)
        throw SessionEnded();
    m_client->setBearerToken(tokens.jwt);
}

} // namespace kelvora
