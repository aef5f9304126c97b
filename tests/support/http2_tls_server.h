#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

class QSslServer;

namespace kelvora::test {

struct Http2Request {
    QByteArray method;
    QByteArray path; // as sent, with the query
    QByteArray body;
};

struct Http2Answer {
    int status = 200;
    QByteArray body = "{}";
    std::chrono::milliseconds delay{0};
    bool never = false;  // the request is taken and never answered
    bool cutOff = false; // the headers and half the body, then the connection closes
    // The body goes in four pieces, this far apart (the first with the headers).
    std::chrono::milliseconds pieceEvery{0};
    // After the delay, the answer waits while this says so: a test holds it
    // until what it stages has happened, whatever the machine's speed.
    std::function<bool()> heldWhile = {};
};

// An HTTP/2 server over TLS on 127.0.0.1, with the self-signed certificate of
// SelfSignedHttpsServer (trusted only where a test adds it). It offers "h2"
// alone: a client that does not speak HTTP/2 gets nowhere. Requests on one
// connection are answered independently, each when its own answer is due.
class Http2TlsServer final {
public:
    using Handler = std::function<Http2Answer(const Http2Request &)>;

    Http2TlsServer();
    ~Http2TlsServer();
    Http2TlsServer(const Http2TlsServer &) = delete;
    Http2TlsServer &operator=(const Http2TlsServer &) = delete;

    // False where this machine has no TLS back end.
    bool start();
    QString baseUrl() const;

    // Every request goes here; without a handler each gets 200 and "{}".
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Every answer is held back this long after its request has arrived.
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    // From the next connection on, request bodies are never taken in: the
    // server grants no flow-control window, so a body cannot be sent. A
    // client may send before it has read that (one body gets through), so a
    // test makes a call without a body first.
    void refuseBodies() { m_refuseBodies = true; }

    // The server's TCP acknowledges what it reads at once, rather than after
    // the kernel's usual delay. A client that leaves Nagle's algorithm on
    // (Qt's does) holds a request written while an earlier one is still
    // unacknowledged until that acknowledgement comes.
    void acknowledgeAtOnce() { m_acknowledgeAtOnce = true; }

    int connectionCount() const { return m_connectionCount; }
    const QList<Http2Request> &requests() const { return m_requests; }

    struct Connection; // one client's session

private:
    void accept();
    void handle(Connection *connection, int streamId);

    QSslServer *m_server = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
    Handler m_handler;
    std::chrono::milliseconds m_latency{0};
    bool m_refuseBodies = false;
    bool m_acknowledgeAtOnce = false;
    int m_connectionCount = 0;
    QList<Http2Request> m_requests;
};

} // namespace kelvora::test
