#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>

#include "core/utils/async_mutex.h"
#include "models/api/requests/auth_api_request.h"
#include "models/api/requests/register_api_request.h"
#include "services/auth_status_source.h"

namespace kelvora {

class ApiClient;
class AppService;
class SecureStorageService;
class UserService;
struct ApiRequest;
struct ApiResponse;

// The user's login with the cloud service: sign-in, registration, password
// reset, the tokens in the secure store, the bearer header of the shared
// client, the refresh after a 401 answer, logout and expiry. The login is
// restored at start-up from the stored token alone; the server judges it at
// the first call.
class AuthService final : public AuthStatusSource {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<ApiClient> client;
        std::shared_ptr<SecureStorageService> storage;
        std::shared_ptr<AppService> app;
        std::shared_ptr<UserService> users;
    };

    // Builds the service, hooks it into the shared client and restores the
    // stored login (unauthenticated when there is none or it is unusable).
    static QCoro::Task<std::shared_ptr<AuthService>> initialize(Services services);

    explicit AuthService(Services services);
    ~AuthService() override;
    Q_DISABLE_COPY_MOVE(AuthService)

    AuthenticationStatus status() const override { return m_status; }

    // Both tokens are deleted first; a failure publishes unauthenticated and
    // reaches the caller.
    QCoro::Task<> login(AuthApiRequest request);
    // Stores nothing and changes no status.
    QCoro::Task<> registerUser(RegisterApiRequest request);
    QCoro::Task<> savePendingCredentials(QString email, QString password);
    // False without a call when either pending value is missing; the pending
    // values are forgotten after the attempt, whatever its outcome.
    QCoro::Task<bool> loginWithPendingCredentials();
    QCoro::Task<> clearPendingCredentials();
    QCoro::Task<> sendPasswordReset(QString email);
    QCoro::Task<> resetPassword(QString code, QString password, QString passwordConfirmation);
    // Erases the whole secure store.
    QCoro::Task<> logout();

private:
    class UnauthorizedHook;
    struct RefreshRun;

    QCoro::Task<> checkInitialAuthStatus();
    QCoro::Task<std::optional<ApiResponse>> handleUnauthorized(ApiRequest request, quint64 refreshesSeen,
                                                               quint64 session);
    QCoro::Task<> handleTokenRefresh();
    QCoro::Task<> refreshTokens();
    // Ends the session every later step of a refresh or a repeat belongs to.
    void startSession() { ++m_session; }
    QCoro::Task<> handleSessionExpired();
    QCoro::Task<> endSession(AuthenticationStatus status);
    void publish(AuthenticationStatus status);

    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<SecureStorageService> m_storage;
    std::shared_ptr<AppService> m_app;
    std::shared_ptr<UserService> m_users;
    // Serves only the refresh: no hooks, never a bearer header.
    std::unique_ptr<ApiClient> m_refreshClient;
    AuthenticationStatus m_status = AuthenticationStatus::unknown;
    // Failed calls are handled one at a time, in arrival order.
    AsyncMutex m_unauthorizedQueue;
    std::shared_ptr<RefreshRun> m_refreshRun; // set while a refresh runs
    quint64 m_refreshes = 0;                  // successful refreshes so far
    // Counts sign-ins, logouts and expiries: the result of a refresh that
    // started under an earlier session is dropped.
    quint64 m_session = 0;
};

} // namespace kelvora
