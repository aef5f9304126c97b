#include "services/auth_service.h"

#include <coroutine>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QJsonObject>
#include <QLoggingCategory>

#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/crashlytics.h"
#include "core/utils/error_hooks.h"
#include "models/api/requests/refresh_token_api_request.h"
#include "models/api/requests/reset_password_api_request.h"
#include "models/api/requests/send_password_reset_api_request.h"
#include "models/api/responses/refresh_token_api_response.h"
#include "repositories/auth_repository/auth_repository.h"
#include "repositories/offline_database.h"
#include "repositories/user_repository/user_offline_repository.h"
#include "services/app_service.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcAuthService, "kelvora.auth", QtFatalMsg)

namespace {

const QString refreshPath = QStringLiteral("/token/refresh");

// The signed-in user's local row id (the user service's findMe).
QCoro::Task<qint64> findMeId()
{
    const UserDbDTO user = co_await UserOfflineRepository().findMe();
    co_return user.id();
}

// Stores a user received from the server: the row with its e-mail is updated,
// else one is made (the user service's pullOne). One job, so that two
// sign-ins cannot both create the row.
QCoro::Task<qint64> pullUser(UserApiDTO user)
{
    QCoro::Task<qint64> stored = onAppDatabase([user](AppDatabase &db) {
        return UserOfflineRepository::exists(db, user.email()) ? UserOfflineRepository::updateFromServer(db, user)
                                                               : UserOfflineRepository::createFromServer(db, user);
    });
    co_return co_await std::move(stored);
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
        // refreshed again.
        if (request.isRepeat || !error.hasResponse() || error.statusCode() != 401 || request.path == refreshPath)
            co_return std::nullopt;
        const std::shared_ptr<AuthService> service = m_service.lock();
        if (!service)
            co_return std::nullopt;
        co_return co_await service->handleUnauthorized(std::move(request), service->m_refreshes);
    }

private:
    std::weak_ptr<AuthService> m_service;
};

AuthService::AuthService()
    : m_client(serviceLocator().getShared<ApiClient>()),
      m_storage(serviceLocator().getShared<SecureStorageService>()), m_app(serviceLocator().getShared<AppService>()),
      m_refreshClient(std::make_unique<ApiClient>(m_client->options()))
{
}

AuthService::~AuthService() = default;

QCoro::Task<std::shared_ptr<AuthService>> AuthService::initialize()
{
    auto service = std::make_shared<AuthService>();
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
        const qint64 userId = co_await findMeId();
        co_await AppCrashlytics::instance().setUserIdentifier(QString::number(userId));
        publish(AuthenticationStatus::authenticated);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuthService).noquote() << "Error checking initial auth status: " + ErrorHooks::describe(failure);
    publish(AuthenticationStatus::unauthenticated);
}

QCoro::Task<> AuthService::login(AuthApiRequest request)
{
    // Gone before anything else: a failed sign-in leaves no old login behind.
    co_await m_storage->deleteValue(SecureStorageService::tokenKey);
    co_await m_storage->deleteValue(SecureStorageService::refreshTokenKey);

    std::exception_ptr failure;
    try {
        qCInfo(lcAuthService).noquote() << "Attempting login for user: " + request.identifier;
        const AuthApiResponse answer = co_await AuthRepository::login(std::move(request));
        co_await m_storage->writeValue(SecureStorageService::tokenKey, answer.jwt);
        co_await m_storage->writeValue(SecureStorageService::refreshTokenKey, answer.refreshToken);
        m_client->setBearerToken(answer.jwt);

        const qint64 userId = co_await pullUser(answer.user);
        co_await AppCrashlytics::instance().setUserIdentifier(QString::number(userId));
        co_await m_app->setCurrentUserEmail(answer.user.email());
        co_await m_app->setAppProperties(answer.properties);
        publish(AuthenticationStatus::authenticated);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuthService).noquote() << "Login failed: " + ErrorHooks::describe(failure);
    publish(AuthenticationStatus::unauthenticated);
    std::rethrow_exception(failure);
}

QCoro::Task<> AuthService::registerUser(RegisterApiRequest request)
{
    qCInfo(lcAuthService).noquote() << "Attempting registration for user: " + request.email;
    co_await logFailure(AuthRepository::registerUser(std::move(request)), QStringLiteral("Registration failed: "));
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
    qCInfo(lcAuthService).noquote() << "Sending password reset email to: " + email;
    co_await logFailure(AuthRepository::sendPasswordReset(SendPasswordResetApiRequest{email}),
                        QStringLiteral("Failed to send password reset email: "));
}

QCoro::Task<> AuthService::resetPassword(QString code, QString password, QString passwordConfirmation)
{
    co_await logFailure(AuthRepository::resetPassword(ResetPasswordApiRequest{std::move(code), std::move(password),
                                                                              std::move(passwordConfirmation)}),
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
    // Every key goes, those of other services and the first-launch value too.
    co_await m_storage->deleteAll();
    m_client->removeBearerToken();
    co_await AppCrashlytics::instance().setUserIdentifier(QString());
    publish(status);
}

QCoro::Task<std::optional<ApiResponse>> AuthService::handleUnauthorized(ApiRequest request, quint64 refreshesSeen)
{
    const AsyncMutex::Guard turn = co_await m_unauthorizedQueue.lock();

    std::exception_ptr failure;
    try {
        // A refresh that succeeded while this call waited for its turn already
        // renewed the token it failed with: one refresh serves every call that
        // failed together.
        if (m_refreshes == refreshesSeen)
            co_await handleTokenRefresh();
        const std::optional<QString> token = co_await m_storage->readValue(SecureStorageService::tokenKey);
        if (!token)
            co_return std::nullopt;
        request.headers.insert("Authorization", "Bearer " + token->toUtf8());
        request.isRepeat = true;
        co_return co_await m_client->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuthService).noquote() << "Token refresh failed: " + ErrorHooks::describe(failure);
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
        qCWarning(lcAuthService).noquote() << "Token refresh failed: " + ErrorHooks::describe(failure);
    }
    m_refreshRun.reset();
    run->complete(failure);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AuthService::refreshTokens()
{
    const std::optional<QString> refreshToken = co_await m_storage->readValue(SecureStorageService::refreshTokenKey);
    if (!refreshToken)
        throw std::runtime_error("No refresh token available");
    const ApiResponse response = co_await m_refreshClient->post(refreshPath, RefreshTokenApiRequest{*refreshToken}.toJson());
    if (!response.data.isObject())
        throw std::runtime_error("The refresh answer is not a JSON object");
    const RefreshTokenApiResponse tokens = RefreshTokenApiResponse::fromJson(response.data.toObject());
    co_await m_storage->writeValue(SecureStorageService::tokenKey, tokens.jwt);
    co_await m_storage->writeValue(SecureStorageService::refreshTokenKey, tokens.refreshToken);
    m_client->setBearerToken(tokens.jwt);
}

} // namespace kelvora
