#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>

#include <QCoroTask>

#include "core/network/api_error.h"
#include "core/network/api_interceptor.h"
#include "core/network/api_request.h"

namespace kelvora {

// The client's base settings; a second client made from them shares nothing
// else (no hooks, no default headers).
struct ApiClientOptions {
    QString baseUrl;
    std::chrono::milliseconds connectTimeout{0}; // 0: no limit
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    // Calls over TLS may use HTTP/2 where the server offers it: one connection
    // then carries them all, the limits still apply to each call alone. It
    // pays only with more calls under way than HTTP/1.1's six connections
    // carry: Qt leaves Nagle's algorithm on, so on one connection a request
    // can wait for the server's acknowledgement of the one before.
    bool http2 = false;
};

// Thrown by configure() for a base address that would carry the tokens and
// passwords in the clear.
class InsecureBaseUrlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one HTTP client of every REST call. Requests go through the process-wide
// QNetworkAccessManager; the time-outs are measured here, so a time-out is told
// apart from a refused or cancelled call. Failed calls pass the hook chain and
// reach the caller as ApiError.
class ApiClient final {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    explicit ApiClient(ApiClientOptions options = {});
    ~ApiClient();
    Q_DISABLE_COPY_MOVE(ApiClient)

    // Applies the base settings (the base address the application gives, 10 s
    // connect and receive time-outs) and installs the error-logging hook first
    // in the chain. A base address other than https (plain http on a loopback
    // address aside) throws InsecureBaseUrlError.
    void configure(const QString &baseUrl);
    static void requireSecureBaseUrl(const QString &baseUrl);

    const ApiClientOptions &options() const;
    QString baseUrl() const;

    void setBearerToken(const QString &token);
    void removeBearerToken();
    // The default headers every call starts with.
    QHash<QByteArray, QByteArray> defaultHeaders() const;

    // Appends a hook at the end of the chain.
    void addInterceptor(std::shared_ptr<ApiInterceptor> interceptor);

    // Sends the call; completes with a 2xx answer or throws ApiError (after
    // the hook chain) or whatever a hook throws.
    QCoro::Task<ApiResponse> send(ApiRequest request);

    QCoro::Task<ApiResponse> get(QString path, QueryParameters query = {});
    QCoro::Task<ApiResponse> post(QString path, QJsonValue body = QJsonValue(QJsonValue::Undefined));
    QCoro::Task<ApiResponse> put(QString path, QJsonValue body = QJsonValue(QJsonValue::Undefined));
    QCoro::Task<ApiResponse> patch(QString path, QJsonValue body = QJsonValue(QJsonValue::Undefined));
    QCoro::Task<ApiResponse> deleteRequest(QString path, QJsonValue body = QJsonValue(QJsonValue::Undefined));
    // Streams the answer body into savePath (parent folders are made); a failed
    // call leaves no file behind and an existing file untouched.
    QCoro::Task<ApiResponse> download(QString path, QueryParameters query, QString savePath,
                                      ProgressCallback onProgress = {});

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The JSON value of an answer's body (an empty body is null); a body that is
// not JSON throws ApiError. Touches nothing shared, so any thread may call it.
QJsonValue decodeJsonAnswer(const QByteArray &body, const ApiRequest &request, int status);

} // namespace kelvora
