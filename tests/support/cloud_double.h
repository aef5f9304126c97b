#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include "support/cloud_auth.h"

class QTcpServer;
class QTcpSocket;

namespace kelvora {
class ApiClient;
}

namespace kelvora::test {

class CloudRelay;

// One request as the cloud double received it.
struct CloudRequest {
    QByteArray method;
    QString path;    // decoded, without the query
    QString rawPath; // as sent, percent escapes kept
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHash<QString, QString> params; // the {name} segments of the matched route

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // A query value with "+" and percent escapes decoded.
    QString queryValue(const QString &key) const;
    // The body as JSON; undefined when it is not JSON.
    QJsonValue json() const;
};

struct CloudResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;

    static CloudResponse json(const QJsonValue &value, int status = 200);
    // The service's error form: {"error": {"status", "name", "message"}}.
    static CloudResponse error(int status, const QString &message);
    static CloudResponse bytes(QByteArray body, QByteArray contentType = "application/octet-stream");
    // A redirect with this status to this address.
    static CloudResponse redirect(int status, const QString &location);
};

// Forced behaviour of a route. A forced status or body replaces the handler's
// answer (the handler does not run); a delay holds the answer back; a cut-off
// answer sends the headers and half the body, then closes the connection.
struct CloudFault {
    std::optional<int> status = std::nullopt;
    std::optional<QByteArray> body = std::nullopt;
    std::chrono::milliseconds delay{0};
    bool cutOff = false;
    int times = -1; // calls it applies to; -1 until cleared
    // After the delay, the answer waits while this says so: a test holds a
    // reply until what it stages has happened, whatever the machine's speed.
    std::function<bool()> heldWhile = {};
};

// What the service holds; tests seed and inspect it directly.
struct CloudState {
    QHash<QString, QJsonObject> translations; // by language tag
    QJsonArray locales;                       // [{"code", "name", "isDefault"}]

    // Entity records in their full JSON form, in list order. Board models
    // also carry "createdAt" and "updatedAt" (their list form shows them).
    QList<QJsonObject> users;
    QList<QJsonObject> controlBoardModels;
    QList<QJsonObject> gateways;
    QList<QJsonObject> controlBoardEntries;
    QList<QJsonObject> memoryTypes;
    QList<QJsonObject> remotes;
    QList<QJsonObject> memories;
    // The firmware tree: file contents by path ("boards/a/fw.hex"); folders
    // are the paths' leading segments.
    QMap<QString, QByteArray> firmware;

    // Document id of the account the calls are made for ("me", the owner of
    // what is created, and whose memories and board entries the lists show);
    // empty: no signed-in account, the lists show every record.
    QString currentUser;
    // Server ids given to new records; document ids are "doc-" and the id.
    qint64 nextId = 1000;
    // Accounts, tokens and the codes the service sends by e-mail.
    CloudAuthState auth;
    // Lists give at most this many items a page, and say so as their limit
    // (0: as many as asked).
    int pageSizeCap = 0;
    // Lists follow the records' "updatedAt", oldest first, rather than the
    // order held (the held lists are sorted so at each call).
    bool oldestFirst = false;
    // Every answer carries a "Date" header with the service's clock, as a
    // real server's does (none by default).
    bool dated = false;
    // How far that clock runs ahead of this machine's, in seconds.
    qint64 dateAheadBy = 0;
    // The service's clock, for the times of its writes and its "Date"
    // (none: this machine's).
    std::function<QDateTime()> clock = {};
    // Writes are dated to the second, as a service that keeps no finer times.
    bool wholeSeconds = false;
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTimeUtc(); }
    // Stores names trimmed, and addresses and remote codes trimmed and in
    // lower case, as a service may.
    bool normalisesTexts = false;
    // Writes not visible yet, as a replica that lags holds them back: by
    // document id, the version of a memory, board entry or remote that lists
    // and reads show meanwhile. The held record is already the new one, dated
    // when it was made; taking its entry out lands it.
    QHash<QString, QJsonObject> shownBeforeLanding;

    // Merges a seed: {"translations": {tag: table}} (its texts join the tag's table),
    // "locales": [...], and
    // the entity lists under the names above ("users", "memories", ...), which
    // replace the held ones, "firmware" ({path: text}, replacing the tree) and
    // "currentUser".
    void seed(const QJsonObject &data);

    // The record of a list with this document id, or null.
    static QJsonObject *find(QList<QJsonObject> &records, const QString &documentId);
    // The records as lists and reads show them (see shownBeforeLanding).
    QList<QJsonObject> shown(QList<QJsonObject> records) const;
    QJsonObject shown(const QJsonObject &record) const;
};

// The cloud service for tests: a real HTTP/1.1 server on 127.0.0.1 with a
// route table over in-memory state, a log of every request and per-route faults.
class CloudDouble final : public QObject {
public:
    using Handler = std::function<CloudResponse(const CloudRequest &)>;
    // Answers when its task completes; later requests on the same connection wait.
    using AsyncHandler = std::function<QCoro::Task<CloudResponse>(CloudRequest)>;

    explicit CloudDouble(QObject *parent = nullptr);
    ~CloudDouble() override;
    Q_DISABLE_COPY_MOVE(CloudDouble)

    // Port 0: the system picks one.
    bool start(quint16 port = 0);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString baseUrl() const;

    // Path segments written {name} match any one segment. A route added again
    // for the same method and pattern replaces the earlier one.
    void addRoute(const QByteArray &method, const QString &pattern, Handler handler);
    void addAsyncRoute(const QByteArray &method, const QString &pattern, AsyncHandler handler);
    // The pattern is matched like a route's ("/translations/{tag}" or "/translations/en").
    void setFault(const QByteArray &method, const QString &pattern, CloudFault fault);
    void clearFaults();

    CloudState &state() { return m_state; }
    // Every answer is held back this long after its request has arrived, as
    // a network's round trip would (requests on one connection wait in turn).
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    // Called with each request before it is answered (and before a fault
    // applies), so a test can change the state in the middle of a series.
    std::function<void(const CloudRequest &)> beforeAnswer;
    // The board command relay and the gateways behind it.
    CloudRelay &relay() { return *m_relay; }
    const QList<CloudRequest> &requests() const { return m_requests; }
    QList<CloudRequest> requestsTo(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
        AsyncHandler asyncHandler;
    };
    struct Fault {
        QByteArray method;
        QStringList segments;
        CloudFault fault;
    };
    struct Connection;

    void addStandardRoutes();
    void addRelayRoutes();
    void addAuthRoutes();
    // A 401 answer when tokens are required and the call has no live one.
    std::optional<CloudResponse> refusedToken(const CloudRequest &request);
    void addAnyRoute(Route route);
    void accept();
    void readFrom(Connection *connection);
    void answer(Connection *connection, CloudRequest request, bool close);
    // Applies the page-size cap and the list order of the state.
    void shapeListing(CloudRequest &request);
    void finish(Connection *connection, const CloudResponse &response, std::optional<CloudFault> fault, bool close);
    static QCoro::Task<> answerLater(QPointer<CloudDouble> self, QPointer<Connection> connection, AsyncHandler handler,
                                     CloudRequest request, std::optional<CloudFault> fault, bool close);
    void respond(Connection *connection, const CloudResponse &response, bool cutOff, bool close);
    void answerWhenReleased(Connection *connection, const CloudResponse &response, const CloudFault &fault, bool cutOff,
                            bool close);

    CloudState m_state;
    std::shared_ptr<CloudRelay> m_relay;
    QTcpServer *m_server = nullptr;
    std::vector<Route> m_routes;
    std::vector<Fault> m_faults;
    QList<CloudRequest> m_requests;
    std::chrono::milliseconds m_latency{0};
};

// Points the application's HTTP client at the double: "BASE_URL" set to its
// address, a configured ApiClient in the service container (given back).
std::shared_ptr<ApiClient> useCloudDouble(const CloudDouble &cloud);

} // namespace kelvora::test
