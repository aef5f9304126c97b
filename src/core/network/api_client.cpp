/*
 * Sends HTTP calls to the configured base address and turns every outcome into an ApiResponse or
 * an ApiError. The client keeps its options, default headers and interceptors in a shared State.
 * send copies that state at the start, perform builds the URL, and performAt issues the request on
 * the shared network access manager. A CallWatch per reply enforces the connect, send and receive
 * time-outs and streams downloads to disk. performAt follows redirects itself, checks the status
 * and body length, and decodes the answer by response type. A failed call is offered to each
 * interceptor in turn, and the first one that returns a response replaces the error.
 */
#include "core/network/api_client.h"

#include <vector>

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include "core/network/error_logging_interceptor.h"
#include "core/network/network_access.h"
#include "core/utils/json_parser_utils.h"

namespace kelvora {

// Held through a shared pointer so that a call in flight keeps the state it started with, even if
// the client is destroyed.
struct ApiClient::State {
    ApiClientOptions options;
    QHash<QByteArray, QByteArray> headers;
    std::vector<std::shared_ptr<ApiInterceptor>> interceptors;
};

namespace {

const QByteArray authorizationHeader = QByteArrayLiteral("Authorization");

// Formats durations for messages: 1500 ms gives "1.5s" and 30000 ms gives "30s".
QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(duration.count() / 1000.0, 'g', 6) + u's';
}

QByteArray queryValue(const QVariant &value)
{
    // The server's own form, written unencoded: the URL turns the blank into %20.
    if (value.metaType() == QMetaType::fromType<ServerTime>())
        return JsonParserUtils::toQueryDateTime(value.value<ServerTime>()).toUtf8();
    // Numbers and booleans go out as plain text. For example, true gives "true" and 0.1 gives
    // "0.1", the shortest form that reads back the same.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString().toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return JsonParserUtils::toQueryDateTime(ServerTime::fromDateTime(value.toDateTime())).toUtf8();
    default: {
        // Anything else is percent-encoded with spaces written as "+", so "a b&c" becomes
        // "a+b%26c".
        QByteArray text = QUrl::toPercentEncoding(value.toString());
        return text.replace("%20", "+");
    }
    }
}

QUrl buildUrl(const QString &baseUrl, const QString &path, const QueryParameters &query)
{
    QString text = baseUrl;
    if (text.endsWith(u'/') && path.startsWith(u'/'))
        text.chop(1);
    text += path;
    QUrl url(text, QUrl::TolerantMode);
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        // Null and invalid values leave the parameter out entirely instead of sending an empty
        // value.
        if (value.isNull() || !value.isValid())
            continue;
        if (!encoded.isEmpty())
            encoded += '&';
        // Keys are encoded the same way as text values, with spaces as "+".
        encoded += QUrl::toPercentEncoding(key).replace("%20", "+") + '=' + queryValue(value);
    }
    if (!encoded.isEmpty())
        url.setQuery(QString::fromUtf8(encoded), QUrl::TolerantMode);
    return url;
}

QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A lone scalar: QJsonDocument only holds containers.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Decodes any JSON text, scalars included; an empty body is null.
std::optional<QJsonValue> decodeJson(const QByteArray &body, QString *error)
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError parseError{};
    // Wrapping in brackets lets a scalar body such as "42" parse. A body such as "1,2" parses as
    // two elements and is refused.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &parseError);
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("more than one value");
        return std::nullopt;
    }
    return document.array().first();
}

// For these encodings Content-Length counts the encoded bytes, which can differ from the bytes
// read from the reply, so lengths are not compared.
bool isCompressed(const QByteArray &encoding)
{
    const QByteArray e = encoding.trimmed().toLower();
    return e == "gzip" || e == "deflate" || e == "compress";
}

// Follows one reply: measures the connect, send and receive time-outs, and for
// a download streams a successful body into its file. Owned by the call and
// released before the reply, on this thread: a connection still held by the
// reply when it goes would be freed by the network thread, which tears down
// its side of the reply at the same time.
class CallWatch final : public QObject {
public:
    enum class Phase { connecting, sending, receiving };

    // A call without a body gets a send limit of zero, which skips the sending phase; the connect
    // timer starts at once.
    CallWatch(QNetworkReply *reply, const ApiRequest &request, const ApiClientOptions &options)
        : m_reply(reply), m_connectTimeout(request.connectTimeout.value_or(options.connectTimeout)),
          m_sendTimeout(request.body ? request.sendTimeout.value_or(options.sendTimeout)
                                     : std::chrono::milliseconds{0}),
          m_receiveTimeout(request.receiveTimeout.value_or(options.receiveTimeout)),
          m_progress(request.onReceiveProgress)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &CallWatch::expire);
        // The connection counts as made when TLS completes or the first body bytes go out. A plain
        // http call without a body has neither, so requestSent moves it to receiving instead.
        connect(reply, &QNetworkReply::encrypted, this, &CallWatch::connected);
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0)
                connected();
        });
        connect(reply, &QNetworkReply::requestSent, this, &CallWatch::startReceiving);
        connect(reply, &QNetworkReply::metaDataChanged, this, &CallWatch::received);
        connect(reply, &QNetworkReply::readyRead, this, &CallWatch::received);
        // A finished reply stops the timer, so no expiry fires after the answer is complete.
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
        arm(m_connectTimeout);
    }

    // Opens the download's file; false with a reason when it cannot be written.
    bool openFile(const QString &path, QString *error)
    {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) {
            *error = QStringLiteral("Cannot create the folder ") + info.absolutePath();
            return false;
        }
        // QSaveFile writes to a temporary file; the file at path is replaced only by commit.
        m_file = std::make_unique<QSaveFile>(path);
        if (!m_file->open(QIODevice::WriteOnly)) {
            *error = m_file->errorString();
            m_file.reset();
            return false;
        }
        return true;
    }

    std::optional<ApiErrorKind> expired() const { return m_expired; }
    // Any other kind maps to the receive limit, the only one left.
    std::chrono::milliseconds limitOf(ApiErrorKind kind) const
    {
        switch (kind) {
        case ApiErrorKind::connectionTimeout:
            return m_connectTimeout;
        case ApiErrorKind::sendTimeout:
            return m_sendTimeout;
        default:
            return m_receiveTimeout;
        }
    }
    qint64 written() const { return m_written; }

    // Keeps the file only after a complete, successful answer.
    bool commit(QString *error)
    {
        // A call that is not a download has no file and nothing to keep.
        if (!m_file)
            return true;
        // A write error recorded while streaming takes precedence over commit, and the partial
        // file is dropped.
        if (!m_writeError.isEmpty()) {
            *error = m_writeError;
            m_file->cancelWriting();
            return false;
        }
        if (!m_file->commit()) {
            *error = m_file->errorString();
            return false;
        }
        return true;
    }
    void discard()
    {
        if (m_file)
            m_file->cancelWriting();
    }
    // Writes what is still waiting in the reply.
    void flush()
    {
        if (m_file)
            writeAvailable();
    }

private:
    void arm(std::chrono::milliseconds limit)
    {
        // A limit of zero or less disables the timer for that phase.
        if (limit.count() > 0)
            m_timer.start(limit);
        else
            m_timer.stop();
    }

    void connected()
    {
        // Only the first such signal counts; later encrypted or progress signals do nothing.
        if (m_phase != Phase::connecting)
            return;
        if (m_sendTimeout.count() > 0) {
            m_phase = Phase::sending;
            arm(m_sendTimeout);
        } else {
            startReceiving();
        }
    }

    void startReceiving()
    {
        if (m_phase == Phase::receiving)
            return;
        m_phase = Phase::receiving;
        arm(m_receiveTimeout);
    }

    // The receive time-out is a silence limit: every piece of the answer restarts it.
    void received()
    {
        // Any header or data moves the call to receiving, even from the connecting phase, and
        // restarts the silence limit.
        m_phase = Phase::receiving;
        arm(m_receiveTimeout);
        if (m_file)
            writeAvailable();
    }

    void writeAvailable()
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Example: the body of a 404 stays unread, so performAt can put it into the ApiError.
        if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
            return; // an error answer stays in the reply for the error's body
        // -2 means not read yet, so the length is read once, at the first 2xx data. Content-Length
        // 1000 without an encoding gives a total of 1000; a gzip answer gives -1, meaning unknown.
        if (m_total == -2) {
            const bool known =
                m_reply->hasRawHeader("Content-Length") && !isCompressed(m_reply->rawHeader("Content-Encoding"));
            m_total = known ? m_reply->rawHeader("Content-Length").toLongLong() : -1;
        }
        const QByteArray chunk = m_reply->readAll();
        if (chunk.isEmpty())
            return;
        // After the first failed write no more writes are tried. Bytes are still counted and
        // progress is still reported, and commit then refuses the file.
        if (m_writeError.isEmpty() && m_file->write(chunk) != chunk.size())
            m_writeError = m_file->errorString();
        m_written += chunk.size();
        if (m_progress)
            m_progress(m_written, m_total);
    }

    void expire()
    {
        // Records which phase ran out before aborting. The abort finishes the reply with a
        // cancellation error, and performAt checks expired first so that it reports a time-out
        // instead.
        switch (m_phase) {
        case Phase::connecting:
            m_expired = ApiErrorKind::connectionTimeout;
            break;
        case Phase::sending:
            m_expired = ApiErrorKind::sendTimeout;
            break;
        case Phase::receiving:
            m_expired = ApiErrorKind::receiveTimeout;
            break;
        }
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    QTimer m_timer;
    Phase m_phase = Phase::connecting;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_sendTimeout;
    std::chrono::milliseconds m_receiveTimeout;
    std::optional<ApiErrorKind> m_expired;
    ProgressCallback m_progress;
    std::unique_ptr<QSaveFile> m_file;
    QString m_writeError;
    qint64 m_written = 0;
    qint64 m_total = -2; // not read yet
};

// Lets the owning unique_ptr release a reply with deleteLater instead of deleting it at once.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Below 200: connection and proxy failures. Most other codes only restate
    // an HTTP status (400 is even a "protocol" error).
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// These errors mark the thrown ApiError as a server that can not be reached.
bool isUnreachable(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

ApiErrorKind transportKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    // Reached only for an abort not caused by the watch's timer, since time-outs are checked
    // earlier.
    case QNetworkReply::OperationCanceledError:
        return ApiErrorKind::cancel;
    case QNetworkReply::TimeoutError:
        return ApiErrorKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return ApiErrorKind::connectionError;
    default:
        return ApiErrorKind::unknown;
    }
}

QHash<QByteArray, QByteArray> headersOf(const QNetworkReply &reply)
{
    QHash<QByteArray, QByteArray> headers;
    // Names are lowercased so that lookups such as "content-length" work whatever case the server
    // used.
    for (const auto &[name, value] : reply.rawHeaderPairs())
        headers.insert(name.toLower(), value);
    return headers;
}

} // namespace

// Throws an ApiError of kind unknown that carries the status and the raw body, so a caller can
// still see what came back.
QJsonValue decodeJsonAnswer(const QByteArray &body, const ApiRequest &request, int status)
{
    QString error;
    const auto data = decodeJson(body, &error);
    if (!data)
        throw ApiError(ApiErrorKind::unknown,
                       QStringLiteral("The answer is not valid JSON: %1 (%2 %3)")
                           .arg(error, QString::fromLatin1(request.method), request.path),
                       request.path, status, body);
    return *data;
}

namespace {

bool isLoopback(const QString &host);

// Counted from 0 at the first call. Ten redirects are followed, and an answer that redirects an
// eleventh time is refused.
constexpr int maxRedirects = 10;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// A redirect goes to https only (plain http to this machine aside, as for
// the base address), and never from https down to http.
bool isSecureTarget(const QUrl &from, const QUrl &to)
{
    const QString scheme = to.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && from.scheme().toLower() != QLatin1String("https") &&
           isLoopback(to.host());
}

// One call on the wire to this address, without hooks; redirects are
// followed here, a bearer only within its origin.
QCoro::Task<ApiResponse> performAt(ApiClientOptions options, QHash<QByteArray, QByteArray> headers, ApiRequest request,
                                   QUrl url, int redirects)
{
    const QString call = QString::fromLatin1(request.method) + u' ' + request.path;
    // An empty or scheme-less base address ends here, before anything is sent, marked as
    // unreachable.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ApiError(ApiErrorKind::unknown,
                       QStringLiteral("No host specified in URI %1 (%2)").arg(url.toString(), call), request.path)
            .markServerUnreachable();

    QNetworkRequest networkRequest(url);
    // HTTP/2 only when asked for and over TLS: its streams give the watch the
    // same per-call signals as HTTP/1.1, and an abort resets only its own
    // stream. Plain http (this machine only) stays HTTP/1.1.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute,
                                options.http2 &&
                                    url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
    // Request headers override the client's defaults of the same name, in this per-call copy only.
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers.insert(it.key(), it.value());
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        networkRequest.setRawHeader(it.key(), it.value());
    // Followed below, so that the bearer stays within its origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager &manager = networkAccessManager();
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (request.body) {
        if (!headers.contains("Content-Type"))
            networkRequest.setRawHeader("Content-Type", "application/json");
        // A body always goes out as compact JSON, scalars included.
        reply.reset(manager.sendCustomRequest(networkRequest, request.method, encodeJson(*request.body)));
    } else {
        reply.reset(manager.sendCustomRequest(networkRequest, request.method));
    }

    // Created after the reply, so it is destroyed first at scope end, before the reply's
    // deleteLater is requested.
    const auto watch = std::make_unique<CallWatch>(reply.get(), request, options);
    if (request.responseType == ResponseType::file) {
        QString error;
        if (!watch->openFile(request.savePath, &error)) {
            // Aborted before throwing, so the request does not go on without a file to receive the
            // answer.
            reply->abort();
            throw ApiError(ApiErrorKind::unknown, QStringLiteral("Cannot write %1: %2").arg(request.savePath, error),
                           request.path);
        }
    }

    // Waits for the reply to finish; meanwhile the watch keeps its timers running and writes the
    // download.
    co_await reply.get();

    // Checked before the network error, because a time-out abort also shows up as a cancellation.
    if (const auto kind = watch->expired()) {
        watch->discard();
        const QString what = *kind == ApiErrorKind::connectionTimeout ? QStringLiteral("The connection")
                             : *kind == ApiErrorKind::sendTimeout     ? QStringLiteral("Sending the request")
                                                                      : QStringLiteral("Receiving the answer");
        ApiError expired(*kind,
                         QStringLiteral("%1 took longer than %2 and was aborted (%3)")
                             .arg(what, seconds(watch->limitOf(*kind)), call),
                         request.path);
        if (*kind == ApiErrorKind::connectionTimeout)
            expired.markServerUnreachable();
        throw expired;
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError networkError = reply->error();
    // A missing status means no HTTP answer arrived. HTTP-level errors that carry a status fall
    // through to the status checks below.
    if (!statusAttribute.isValid() || isTransportError(networkError)) {
        watch->discard();
        ApiError failed(transportKind(networkError), QStringLiteral("%1 (%2)").arg(reply->errorString(), call),
                        request.path);
        if (isUnreachable(networkError))
            failed.markServerUnreachable();
        throw failed;
    }

    const int status = statusAttribute.toInt();
    const QByteArray location = reply->rawHeader("Location");
    // A redirect status without a Location header falls through and fails as a non-2xx status.
    if (isRedirect(status) && !location.isEmpty()) {
        watch->discard();
        // A relative Location is resolved against the current URL.
        const QUrl target = url.resolved(QUrl::fromEncoded(location));
        if (redirects >= maxRedirects)
            throw ApiError(ApiErrorKind::unknown, QStringLiteral("Too many redirects (%1)").arg(call), request.path);
        if (!target.isValid() || !isSecureTarget(url, target))
            throw ApiError(ApiErrorKind::unknown,
                           QStringLiteral("Insecure redirect to %1 (%2)")
                               .arg(target.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString(), call),
                           request.path);
        if (!sameOrigin(url, target)) {
            // A body holds what only the service may see (a password, a
            // refresh token): such a call is never taken elsewhere.
            if (request.body)
                throw ApiError(
                    ApiErrorKind::unknown,
                    QStringLiteral("Refused a redirect of a call with a body to another origin, %1 (%2)")
                        .arg(target.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery).toString(),
                             call),
                    request.path);
            // Removed from both, because request headers were already merged into headers and
            // would otherwise put the bearer back at the next hop.
            headers.remove(authorizationHeader);
            request.headers.remove(authorizationHeader);
        }
        // A 303 always continues as a GET without a body, and so does a 301 or 302 after a POST. A
        // 307 or 308 resends the same method and body.
        if (status == 303 || (request.method == "POST" && (status == 301 || status == 302))) {
            request.method = "GET";
            request.body.reset();
        }
        // Each hop is a fresh performAt with a new reply and a new watch, so the time-outs restart
        // on every hop.
        co_return co_await performAt(std::move(options), std::move(headers), std::move(request), target, redirects + 1);
    }
    if (status < 200 || status > 299) {
        watch->discard();
        // The error body is kept, and the answering address is recorded without user info, query
        // or fragment.
        throw ApiError(ApiErrorKind::badResponse,
                       QStringLiteral("The request returned an invalid status code of %1 (%2)").arg(status).arg(call),
                       request.path, status, reply->readAll())
            .answeredAt(url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
    }

    ApiResponse response;
    response.statusCode = status;
    response.headers = headersOf(*reply);
    // The network layer may end a body early without an error when the server
    // closes the connection; a short answer must never pass as a whole one.
    const auto requireComplete = [&](qint64 received) {
        const QByteArray length = response.headers.value("content-length");
        // Example: Content-Length 1000 with 600 bytes received throws. With no length, or with a
        // content-encoding, the check is skipped.
        if (length.isEmpty() || response.headers.contains("content-encoding") || received >= length.toLongLong())
            return;
        watch->discard();
        throw ApiError(ApiErrorKind::unknown,
                       QStringLiteral("The connection closed after %1 of %2 bytes (%3)")
                           .arg(received)
                           .arg(QString::fromLatin1(length), call),
                       request.path, status);
    };
    switch (request.responseType) {
    case ResponseType::file: {
        // Writes any bytes still buffered in the reply before they are counted and committed.
        watch->flush();
        requireComplete(watch->written());
        QString error;
        if (!watch->commit(&error))
            throw ApiError(ApiErrorKind::unknown, QStringLiteral("Cannot write %1: %2").arg(request.savePath, error),
                           request.path, status);
        break;
    }
    case ResponseType::bytes:
        response.body = reply->readAll();
        requireComplete(response.body.size());
        break;
    case ResponseType::json: {
        const QByteArray body = reply->readAll();
        requireComplete(body.size());
        response.data = decodeJsonAnswer(body, request, status);
        // The raw bytes are kept next to the decoded value.
        response.body = body;
        break;
    }
    }
    co_return response;
}

QCoro::Task<ApiResponse> perform(ApiClientOptions options, QHash<QByteArray, QByteArray> headers, ApiRequest request)
{
    const QUrl url = buildUrl(options.baseUrl, request.path, request.query);
    return performAt(std::move(options), std::move(headers), std::move(request), url, 0);
}

bool isLoopback(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           (!address.isNull() && address.isLoopback());
}

} // namespace

void ApiClient::requireSecureBaseUrl(const QString &baseUrl)
{
    // An empty or scheme-less value sends nothing anywhere: calls fail with
    // the client's own error.
    const QUrl url(baseUrl.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("https"))
        return;
    if (scheme == QLatin1String("http") && isLoopback(url.host()))
        return;
    throw InsecureBaseUrlError(QStringLiteral("BASE_URL must be an https address; plain http is accepted only for "
                                              "this machine (127.0.0.1, ::1, localhost), not %1")
                                   .arg(url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString())
                                   .toStdString());
}

ApiClient::ApiClient(ApiClientOptions options) : m_state(std::make_shared<State>())
{
    m_state->options = std::move(options);
}

ApiClient::~ApiClient() = default;

void ApiClient::configure(const QString &baseUrl)
{
    requireSecureBaseUrl(baseUrl);
    // The address is checked before anything changes, so a refused address leaves the options as
    // they were.
    m_state->options.baseUrl = baseUrl;
    // configure resets the time-outs: connect and receive to defaultTimeout, and send to zero,
    // which skips the send phase in CallWatch.
    m_state->options.connectTimeout = defaultTimeout;
    m_state->options.receiveTimeout = defaultTimeout;
    m_state->options.sendTimeout = std::chrono::milliseconds{0};
    // The logging interceptor goes first, so it sees each failure before any hook that may turn it
    // into a response.
    m_state->interceptors.insert(m_state->interceptors.begin(), std::make_shared<ErrorLoggingInterceptor>());
}

const ApiClientOptions &ApiClient::options() const
{
    return m_state->options;
}

QString ApiClient::baseUrl() const
{
    return m_state->options.baseUrl;
}

void ApiClient::setBearerToken(const QString &token)
{
    // Only calls started after this see the token, because send copies the headers when it begins.
    m_state->headers.insert(authorizationHeader, "Bearer " + token.toUtf8());
}

void ApiClient::removeBearerToken()
{
    m_state->headers.remove(authorizationHeader);
}

QHash<QByteArray, QByteArray> ApiClient::defaultHeaders() const
{
    return m_state->headers;
}

void ApiClient::addInterceptor(std::shared_ptr<ApiInterceptor> interceptor)
{
    m_state->interceptors.push_back(std::move(interceptor));
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    // Everything the call needs is taken now: the client may change (or go)
    // while it waits, and a call keeps the headers it started with.
    const std::shared_ptr<State> state = m_state;
    const QHash<QByteArray, QByteArray> headers = state->headers;
    std::optional<ApiError> failure;
    try {
        co_return co_await perform(state->options, headers, request);
    } catch (const ApiError &error) {
        failure = error;
    }
    // The hooks see the bearer the call went with, if any: a refusal of a
    // call sent without one is no sign of an expired login.
    if (!request.headers.contains(authorizationHeader) && headers.contains(authorizationHeader))
        request.headers.insert(authorizationHeader, headers.value(authorizationHeader));
    const auto hooks = state->interceptors;
    // Hooks run in order on a copy of the list, so a hook added during the loop waits for the next
    // call. The first response returned ends the call as a success.
    for (const auto &hook : hooks) {
        if (auto response = co_await hook->onError(*failure, request))
            co_return std::move(*response);
    }
    // No hook gave a response, so the original error is thrown.
    throw *failure;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryParameters query)
{
    ApiRequest request;
    request.path = std::move(path);
    request.query = std::move(query);
    return send(std::move(request));
}

namespace {
ApiRequest withBody(QByteArray method, QString path, QJsonValue body)
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    // An undefined value sends no body and no Content-Type; a null value is sent as the JSON text
    // null.
    if (!body.isUndefined())
        request.body = std::move(body);
    return request;
}
} // namespace

QCoro::Task<ApiResponse> ApiClient::post(QString path, QJsonValue body)
{
    return send(withBody("POST", std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, QJsonValue body)
{
    return send(withBody("PUT", std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, QJsonValue body)
{
    return send(withBody("PATCH", std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::deleteRequest(QString path, QJsonValue body)
{
    return send(withBody("DELETE", std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::download(QString path, QueryParameters query, QString savePath,
                                             ProgressCallback onProgress)
{
    ApiRequest request;
    request.path = std::move(path);
    request.query = std::move(query);
    // The body streams to savePath through the watch, and the response carries the status and
    // headers but no body.
    request.responseType = ResponseType::file;
    request.savePath = std::move(savePath);
    request.onReceiveProgress = std::move(onProgress);
    return send(std::move(request));
}

} // namespace kelvora
