#pragma once

#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace kelvora {

enum class ApiErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // an HTTP answer outside 200..299
    cancel,
    connectionError,
    unknown, // no HTTP answer at all (refused, reset, unreadable body, ...)
};

// The kind's name as it appears in log lines, e.g. "receiveTimeout".
QString apiErrorKindName(ApiErrorKind kind);

// The HTTP client's own error: what failed, the answer's status and body when
// there was one, and the path of the request.
class ApiError : public std::runtime_error {
public:
    ApiError(ApiErrorKind kind, QString message, QString requestPath, std::optional<int> statusCode = std::nullopt,
             QByteArray responseBody = {})
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(std::move(message)),
          m_requestPath(std::move(requestPath)), m_statusCode(statusCode), m_responseBody(std::move(responseBody))
    {
    }

    ApiErrorKind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const QString &requestPath() const { return m_requestPath; }
    std::optional<int> statusCode() const { return m_statusCode; }
    // Whether the server answered at all (a status was received).
    bool hasResponse() const { return m_statusCode.has_value(); }
    const QByteArray &responseBody() const { return m_responseBody; }
    // Whether the call never reached the server: no address to call, no route, refused, or no
    // connection in time. The user can mend these only in the settings or the network.
    bool serverUnreachable() const { return m_serverUnreachable; }
    ApiError &markServerUnreachable()
    {
        m_serverUnreachable = true;
        return *this;
    }
    // The address that answered, without its query; empty when none did.
    const QString &address() const { return m_address; }
    ApiError &answeredAt(QString address)
    {
        m_address = std::move(address);
        return *this;
    }

private:
    ApiErrorKind m_kind;
    QString m_message;
    QString m_requestPath;
    std::optional<int> m_statusCode;
    QByteArray m_responseBody;
    bool m_serverUnreachable = false;
    QString m_address;
};

} // namespace kelvora
