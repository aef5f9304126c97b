/*
 * Runs a local HTTP/1.1 server that answers the application's requests in the cloud service's
 * forms. readFrom cuts complete requests out of each connection's buffer and records them in
 * m_requests. answer then picks the newest matching fault or the route matching by method and path
 * segments ({name} parts fill params), applies the token gate and, for GETs, the listing settings.
 * finish and respond write the reply, possibly delayed, held, or cut short. A connection's busy
 * flag keeps later pipelined requests unread while an answer is pending, so replies leave in
 * request order; CloudState holds the records and settings that routes and respond read.
 */
#include "support/cloud_double.h"

#include <algorithm>

#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/utils/async.h"
#include "support/cloud_relay.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace kelvora::test {

namespace {

QStringList segmentsOf(const QString &path)
{
    // Empty segments are dropped, so "/a//b/" and "a/b" give the same list.
    return path.split(u'/', Qt::SkipEmptyParts);
}

// Segments of a path as sent, each decoded on its own: an escaped "/" stays
// inside its segment.
QStringList decodedSegmentsOf(const QString &rawPath)
{
    // The path is split before decoding, so "/a%2Fb" stays one segment, "a/b".
    QStringList segments = segmentsOf(rawPath);
    for (QString &segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

// Matches a path against a pattern; fills the {name} values when given.
bool matches(const QStringList &pattern, const QStringList &path, QHash<QString, QString> *params = nullptr)
{
    // There is no trailing wildcard: "/memories" never matches "/memories/{id}".
    if (pattern.size() != path.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &part = pattern[i];
        // Values go into params before later segments are compared, so a failed match can leave
        // some behind; answer clears them after each miss.
        if (part.startsWith(u'{') && part.endsWith(u'}')) {
            if (params)
                params->insert(part.mid(1, part.size() - 2), path[i]);
        } else if (part != path[i]) {
            return false;
        }
    }
    return true;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Unlisted codes still get a well-formed status line.
        return "Status";
    }
}

QString errorName(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("ValidationError");
    case 401:
        return QStringLiteral("UnauthorizedError");
    case 403:
        return QStringLiteral("ForbiddenError");
    case 404:
        return QStringLiteral("NotFoundError");
    default:
        return status >= 500 ? QStringLiteral("InternalServerError") : QStringLiteral("ApplicationError");
    }
}

} // namespace

QString CloudRequest::queryValue(const QString &key) const
{
    // The encoded form is read so that '+' can become a space before percent-decoding: "a+b%2B"
    // gives "a b+".
    QString raw = query.queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

QJsonValue CloudRequest::json() const
{
    QJsonParseError error{};
    // Wrapping the body in brackets lets a bare scalar such as "x" or 5 parse. An empty body gives
    // an empty array and "1,2" gives two elements; both count as Undefined.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

CloudResponse CloudResponse::json(const QJsonValue &value, int status)
{
    CloudResponse response;
    response.status = status;
    // The reverse trick: one value is serialized inside an array and the brackets are cut off, so
    // "ok" becomes ["ok"] and then "ok".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    response.body = wrapped.mid(1, wrapped.size() - 2);
    return response;
}

CloudResponse CloudResponse::error(int status, const QString &message)
{
    return json(
        QJsonObject{{"data", QJsonValue::Null},
                    {"error", QJsonObject{{"status", status}, {"name", errorName(status)}, {"message", message}}}},
        status);
}

CloudResponse CloudResponse::bytes(QByteArray body, QByteArray contentType)
{
    CloudResponse response;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

CloudResponse CloudResponse::redirect(int status, const QString &location)
{
    // The Location header carries the target; the small JSON body is there so the reply is not
    // empty.
    CloudResponse response = json(QJsonObject{{"moved", true}}, status);
    response.headers.append({"Location", location.toUtf8()});
    return response;
}

void CloudState::seed(const QJsonObject &data)
{
    const QJsonObject tables = data.value(QStringLiteral("translations")).toObject();
    // A seed's texts join the language's table (a board model's texts beside the application's).
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        // Texts are merged per language, so a seed adds keys to an existing table instead of
        // replacing it.
        QJsonObject table = translations.value(it.key());
        const QJsonObject added = it.value().toObject();
        for (auto text = added.begin(); text != added.end(); ++text)
            table.insert(text.key(), text.value());
        translations.insert(it.key(), table);
    }
    if (data.contains(QStringLiteral("locales")))
        locales = data.value(QStringLiteral("locales")).toArray();
    const std::pair<const char *, QList<QJsonObject> *> lists[] = {
        {"users", &users},
        {"controlBoardModels", &controlBoardModels},
        {"gateways", &gateways},
        {"controlBoardEntries", &controlBoardEntries},
        {"memoryTypes", &memoryTypes},
        {"remotes", &remotes},
        {"memories", &memories},
    };
    for (const auto &[name, list] : lists) {
        // A list is replaced only when its key is present; an absent key leaves the list as it
        // was, while an empty array clears it.
        if (!data.contains(QLatin1String(name)))
            continue;
        list->clear();
        for (const QJsonValue &record : data.value(QLatin1String(name)).toArray())
            list->append(record.toObject());
    }
    if (data.contains(QStringLiteral("firmware"))) {
        firmware.clear();
        const QJsonObject files = data.value(QStringLiteral("firmware")).toObject();
        for (auto it = files.begin(); it != files.end(); ++it)
            firmware.insert(it.key(), it.value().toString().toUtf8());
    }
    if (data.contains(QStringLiteral("currentUser")))
        currentUser = data.value(QStringLiteral("currentUser")).toString();
}

QList<QJsonObject> CloudState::shown(QList<QJsonObject> records) const
{
    // With nothing registered, the records come back unchanged and the lookups are skipped.
    if (!shownBeforeLanding.isEmpty()) {
        for (QJsonObject &record : records)
            record = shown(record);
    }
    return records;
}

QJsonObject CloudState::shown(const QJsonObject &record) const
{
    // A record whose documentId has a registered value is shown as that value instead of its
    // current contents.
    return shownBeforeLanding.value(record.value(QStringLiteral("documentId")).toString(), record);
}

QJsonObject *CloudState::find(QList<QJsonObject> &records, const QString &documentId)
{
    // Positions by document id, per list. Tests change the lists at will, so a
    // position is only a hint, checked at each use; a wrong one rebuilds the
    // list's positions, so a pull's thousands of lookups stay constant time.
    using Positions = QHash<QString, qsizetype>;
    // The cache is keyed by a list's address, so it serves any list passed in, whichever state
    // owns it.
    thread_local QHash<const QList<QJsonObject> *, Positions> positions;
    // A cached position is used only if the record there still has the id, which covers edits,
    // removals and reordering.
    const auto at = [&](qsizetype i) {
        return i >= 0 && i < records.size() &&
                       records.at(i).value(QStringLiteral("documentId")).toString() == documentId
                   ? &records[i]
                   : nullptr;
    };
    const auto known = positions.constFind(&records);
    if (known != positions.constEnd()) {
        if (QJsonObject *record = at(known->value(documentId, -1)))
            return record;
    }
    // Lists of states that are gone, whose addresses may come back: the
    // positions are rebuilt when they do not match.
    if (positions.size() > 64)
        positions.clear();
    Positions &rebuilt = positions[&records];
    rebuilt.clear();
    rebuilt.reserve(records.size());
    // Backwards, so that the first of two records with one id is the one found.
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        rebuilt.insert(records.at(i).value(QStringLiteral("documentId")).toString(), i);
    // nullptr when no record has the id.
    return at(rebuilt.value(documentId, -1));
}

// One client connection: the bytes not yet parsed, and whether an answer is
// still pending (requests on one connection are answered in order).
struct CloudDouble::Connection final : QObject {
    // The connection is a child of its socket, so it is deleted along with it.
    explicit Connection(QTcpSocket *socket) : QObject(socket), socket(socket) {}
    QTcpSocket *socket;
    QByteArray buffer;
    bool busy = false;
};

// Groups are added in this order, and addAnyRoute replaces a route with the same method and
// pattern, so a later group's route overrides an earlier one.
CloudDouble::CloudDouble(QObject *parent) : QObject(parent), m_relay(std::make_shared<CloudRelay>())
{
    addStandardRoutes();
    addRelayRoutes();
    addAuthRoutes();
}

CloudDouble::~CloudDouble()
{
    stop();
}

bool CloudDouble::start(quint16 port)
{
    // Stopping first means a second start drops the old server and its connections.
    stop();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &CloudDouble::accept);
    // On failure no server is kept, so isRunning is false and port reports 0.
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void CloudDouble::stop()
{
    if (!m_server)
        return;
    m_server->close();
    // Open connections are children of the server and go with it.
    delete m_server;
    m_server = nullptr;
}

bool CloudDouble::isRunning() const
{
    return m_server && m_server->isListening();
}

quint16 CloudDouble::port() const
{
    // 0 before start or after stop; after listening on port 0 this is the port the system chose.
    return m_server ? m_server->serverPort() : 0;
}

QString CloudDouble::baseUrl() const
{
    // Built from port(), so it is only useful after a successful start.
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void CloudDouble::addRoute(const QByteArray &method, const QString &pattern, Handler handler)
{
    addAnyRoute({method, segmentsOf(pattern), std::move(handler), {}});
}

void CloudDouble::addAsyncRoute(const QByteArray &method, const QString &pattern, AsyncHandler handler)
{
    addAnyRoute({method, segmentsOf(pattern), {}, std::move(handler)});
}

void CloudDouble::addAnyRoute(Route route)
{
    for (Route &existing : m_routes) {
        if (existing.method == route.method && existing.segments == route.segments) {
            // A replaced route keeps its place, so the order routes are tried in does not change.
            existing = std::move(route);
            return;
        }
    }
    m_routes.push_back(std::move(route));
}

void CloudDouble::setFault(const QByteArray &method, const QString &pattern, CloudFault fault)
{
    // Faults go to the front, so where two patterns overlap, the one set last applies.
    m_faults.insert(m_faults.begin(), {method, segmentsOf(pattern), fault});
}

void CloudDouble::clearFaults()
{
    m_faults.clear();
}

QList<CloudRequest> CloudDouble::requestsTo(const QByteArray &method, const QString &path) const
{
    // The decoded path must match exactly and the query is ignored, so "/memories?ts=1" counts as
    // "/memories".
    QList<CloudRequest> found;
    for (const CloudRequest &request : m_requests) {
        if (request.method == method && request.path == path)
            found.append(request);
    }
    return found;
}

void CloudDouble::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The server owns its sockets, so stop() ends every connection.
        socket->setParent(m_server);
        auto *connection = new Connection(socket);
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] { readFrom(connection); });
        // When the socket goes, so does its Connection child, which ends the readyRead link.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CloudDouble::readFrom(Connection *connection)
{
    connection->buffer += connection->socket->readAll();
    // Parses as many complete requests as the buffer holds, but stops while an answer is pending;
    // the code that clears busy calls readFrom again.
    while (!connection->busy) {
        QByteArray &buffer = connection->buffer;
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Lines are split on '\n' and trimmed, which also strips the '\r' of each CRLF.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3) {
            // A malformed request line is answered and the connection closed, since the bytes
            // after it cannot be framed.
            respond(connection, CloudResponse::error(400, QStringLiteral("Malformed request line")), false, true);
            return;
        }
        CloudRequest request;
        request.method = requestLine[0];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        if (request.headers.contains("transfer-encoding")) {
            // Chunked bodies are not decoded, so a request that uses one gets a 411 and the
            // connection is closed.
            respond(connection, CloudResponse::error(411, QStringLiteral("Send a Content-Length")), false, true);
            return;
        }
        // Without a Content-Length the body is taken as empty.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return; // the body is still on its way
        request.body = buffer.mid(headerEnd + 4, length);
        // The consumed bytes are removed before answering, so the next loop iteration sees the
        // next pipelined request.
        buffer.remove(0, headerEnd + 4 + length);

        // A host is prefixed only so that QUrl can split the target into path and query.
        const QUrl target(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(requestLine[1]));
        request.path = target.path(QUrl::FullyDecoded);
        request.rawPath = target.path(QUrl::FullyEncoded);
        request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
        const bool close = request.headers.value("connection").toLower() == "close" || requestLine[2] == "HTTP/1.0";
        // Each request is recorded before faults or the token gate apply, so refused and failed
        // requests show up in requestsTo too.
        m_requests.append(request);
        answer(connection, std::move(request), close);
    }
}

void CloudDouble::answer(Connection *connection, CloudRequest request, bool close)
{
    const QStringList path = decodedSegmentsOf(request.rawPath);
    std::optional<CloudFault> fault;
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->method == request.method && matches(it->segments, path)) {
            fault = it->fault;
            // A positive count runs down and the fault is removed on the hit that reaches zero;
            // that hit still uses it. With times 2, the second request is the last one affected. A
            // count of 0 never expires.
            if (it->fault.times > 0 && --it->fault.times == 0)
                m_faults.erase(it);
            break;
        }
    }

    if (beforeAnswer)
        beforeAnswer(request);
    // The listing settings change the stored lists and the request itself before any route sees
    // it.
    if (request.method == "GET")
        shapeListing(request);

    CloudResponse response;
    // A fault with a status or body replaces the route's answer and skips the token gate; one with
    // only delay, hold or cut-off still lets the route answer.
    if (fault && (fault->status || fault->body)) {
        const int status = fault->status.value_or(200);
        // A status of 400 or more gets the error envelope, unless the fault's body replaces it.
        response = status >= 400 ? CloudResponse::error(status, QStringLiteral("Forced failure")) : CloudResponse{};
        response.status = status;
        if (fault->body)
            response.body = *fault->body;
    } else {
        const Route *found = nullptr;
        for (const Route &route : m_routes) {
            if (route.method == request.method && matches(route.segments, path, &request.params)) {
                found = &route;
                break;
            }
            // A failed match may have filled some placeholders, so they are cleared before the
            // next route is tried.
            request.params.clear();
        }
        // The gate runs after the lookup, but before the 404, so an unknown path without a token
        // gets a 401 when tokens are required.
        if (auto refused = refusedToken(request)) {
            response = std::move(*refused);
        } else if (!found) {
            response = CloudResponse::error(404, QStringLiteral("Not Found"));
        } else if (found->asyncHandler) {
            // Busy is set before the handler starts, so pipelined requests wait for its answer.
            connection->busy = true;
            runDetached(answerLater(this, connection, found->asyncHandler, std::move(request), fault, close));
            return;
        } else {
            try {
                response = found->handler(request);
            } catch (const std::exception &error) {
                response = CloudResponse::error(500, QString::fromUtf8(error.what()));
            }
        }
    }
    finish(connection, response, fault, close);
}

void CloudDouble::shapeListing(CloudRequest &request)
{
    const QString limitKey = QStringLiteral("limit");
    if (m_state.pageSizeCap > 0 && request.query.hasQueryItem(limitKey) &&
        request.queryValue(limitKey).toLongLong() > m_state.pageSizeCap) {
        request.query.removeAllQueryItems(limitKey);
        request.query.addQueryItem(limitKey, QString::number(m_state.pageSizeCap));
    }
    if (!m_state.oldestFirst)
        return;
    // Timestamps are compared as text, which orders them only while all share one ISO format.
    const auto byChange = [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("updatedAt")).toString() < b.value(QStringLiteral("updatedAt")).toString();
    };
    for (QList<QJsonObject> *records : {&m_state.memoryTypes, &m_state.remotes, &m_state.controlBoardModels,
                                        &m_state.memories, &m_state.controlBoardEntries})
        std::stable_sort(records->begin(), records->end(), byChange);
}

QCoro::Task<> CloudDouble::answerLater(QPointer<CloudDouble> self, QPointer<Connection> connection,
                                       AsyncHandler handler, CloudRequest request, std::optional<CloudFault> fault,
                                       bool close)
{
    CloudResponse response;
    try {
        response = co_await handler(std::move(request));
    } catch (const std::exception &error) {
        response = CloudResponse::error(500, QString::fromUtf8(error.what()));
    }
    // The double may have stopped, or the client hung up, while the handler ran.
    if (!self || !connection)
        co_return;
    // busy is cleared before finish, which may set it again for a delay, a hold or a close;
    // reading resumes only if it stays clear.
    connection->busy = false;
    self->finish(connection, response, fault, close);
    if (!connection->busy)
        self->readFrom(connection);
}

void CloudDouble::finish(Connection *connection, const CloudResponse &response, std::optional<CloudFault> fault,
                         bool close)
{
    const bool cutOff = fault && fault->cutOff;
    // The double's latency and the fault's delay add up: 50 ms latency plus a 200 ms fault waits
    // 250 ms.
    const std::chrono::milliseconds delay = m_latency + (fault ? fault->delay : std::chrono::milliseconds(0));
    if (delay.count() > 0 || (fault && fault->heldWhile)) {
        connection->busy = true;
        QTimer::singleShot(delay, Qt::PreciseTimer, connection,
                           [this, connection, response, cutOff, close, held = fault.value_or(CloudFault{})] {
                               answerWhenReleased(connection, response, held, cutOff, close);
                           });
        return;
    }
    respond(connection, response, cutOff, close);
}

void CloudDouble::answerWhenReleased(Connection *connection, const CloudResponse &response, const CloudFault &fault,
                                     bool cutOff, bool close)
{
    // The hold is polled every 5 ms until heldWhile returns false.
    if (fault.heldWhile && fault.heldWhile()) {
        QTimer::singleShot(5, connection, [this, connection, response, fault, cutOff, close] {
            answerWhenReleased(connection, response, fault, cutOff, close);
        });
        return;
    }
    connection->busy = false;
    respond(connection, response, cutOff, close);
    // Reading resumes, since busy kept requests that arrived during the hold unread.
    readFrom(connection);
}

void CloudDouble::respond(Connection *connection, const CloudResponse &response, bool cutOff, bool close)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    // Content-Type is left out only for an empty 204.
    if (!response.body.isEmpty() || response.status != 204)
        head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The date is the double's clock plus dateAheadBy, written in the C locale so day and month
    // names are English, for example "Thu, 01 Jan 1970 00:00:00 GMT".
    if (m_state.dated)
        head +=
            "Date: " +
            QLocale::c()
                .toString(m_state.now().addSecs(m_state.dateAheadBy), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                .toLatin1() +
            "\r\n";
    head += close || cutOff ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    QTcpSocket *socket = connection->socket;
    // A body under 2 bytes cannot be halved, so half the head is sent and the reply breaks inside
    // the headers. Otherwise the whole head goes out with half the body: a 10-byte body sends 5
    // bytes against a Content-Length of 10.
    if (cutOff && response.body.size() < 2) {
        socket->write(head.left(head.size() / 2));
    } else {
        socket->write(head);
        socket->write(cutOff ? response.body.left(response.body.size() / 2) : response.body);
    }
    if (close || cutOff) {
        // No more is read from a closing connection.
        connection->busy = true; // nothing more is read from a closing connection
        socket->disconnectFromHost();
    }
}

std::shared_ptr<ApiClient> useCloudDouble(const CloudDouble &cloud)
{
    // Points both the environment's BASE_URL and a new client registered in the service locator at
    // the double, so it must be started first, or the URL carries port 0.
    Env::loadFromText(QStringLiteral("BASE_URL=") + cloud.baseUrl());
    auto client = std::make_shared<ApiClient>();
    client->configure(cloud.baseUrl());
    serviceLocator().registerSingleton(client);
    return client;
}

} // namespace kelvora::test
