/*
 * Serves HTTP/2 over TLS with nghttp2. accept wraps each new QSslSocket in a Connection that owns
 * an nghttp2 server session; it feeds the session what the socket reads and writes back what the
 * session sends. The session callbacks gather each stream's method, path and body. When the client
 * ends a stream, they queue handle, which records the request, asks the handler for an answer and
 * schedules it after latency plus delay. respond submits the headers and releases the body in the
 * amounts the answer asks for. Timers and queued calls are bound to the connection's context
 * object, so they go with it.
 */
#include "support/http2_tls_server.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nghttp2/nghttp2.h>
#include <sys/socket.h>

#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include "support/self_signed_https_server.h"

namespace kelvora::test {

struct Http2TlsServer::Connection {
    // A paced answer releases the body in quarters: respond sets the first quarter and a timer
    // raises each later one.
    static constexpr int pieces = 4; // of a paced answer
    struct Stream {
        Http2Request request;
        QByteArray answer;
        qsizetype sent = 0;
        // The read callback defers once sent reaches this while the body is unfinished, so raising
        // it and resuming the stream lets more bytes out.
        qsizetype released = 0; // what may be sent so far
    };

    Http2TlsServer *server = nullptr;
    QPointer<QSslSocket> socket; // null once the client has gone
    nghttp2_session *session = nullptr;
    // Keyed by stream id: the begin-headers callback adds an entry and the close callback erases
    // it, so a missing entry means the stream has closed.
    std::map<int32_t, Stream> streams;
    // Timers and queued calls are given this as their context, so none of them runs once the
    // Connection has been destroyed.
    QObject context; // answers due later go with the connection

    // Frees the nghttp2 session, if accept created one.
    ~Connection()
    {
        if (session)
            nghttp2_session_del(session);
    }

    // Answers once the request has been taken in whole.
    void handle(int32_t id) { server->handle(this, id); }

    // Hands nghttp2 all it has queued, which the send callback writes to the socket; a send error
    // ends the connection.
    void flush()
    {
        if (!socket)
            return;
        if (nghttp2_session_send(session) != 0)
            socket->disconnectFromHost();
    }

    void respond(int32_t id, const Http2Answer &answer)
    {
        const auto it = streams.find(id);
        if (it == streams.end())
            return; // the client gave up on it
        if (!socket)
            return;
        Stream &stream = it->second;
        stream.answer = answer.body;
        const qsizetype size = answer.body.size();
        // For a 1000-byte body: a cut-off answer releases 500, a paced one 250 for now, and any
        // other all 1000.
        stream.released = answer.cutOff ? size / 2 : answer.pieceEvery.count() > 0 ? size / pieces : size;
        const QByteArray status = QByteArray::number(answer.status);
        const QByteArray length = QByteArray::number(answer.body.size());
        // Builds a header entry from a C-string name and a value with its byte count.
        const auto field = [](const char *name, const QByteArray &value) {
            return nghttp2_nv{reinterpret_cast<uint8_t *>(const_cast<char *>(name)),
                              reinterpret_cast<uint8_t *>(const_cast<char *>(value.constData())), std::strlen(name),
                              size_t(value.size()), NGHTTP2_NV_FLAG_NONE};
        };
        const QByteArray contentType = "application/json";
        const nghttp2_nv headers[] = {field(":status", status), field("content-type", contentType),
                                      field("content-length", length)};
        nghttp2_data_provider body{};
        // Sends at most what has been released and not yet sent. When nothing is free but the body
        // is unfinished, it returns NGHTTP2_ERR_DEFERRED, which parks the stream until
        // nghttp2_session_resume_data. EOF is flagged once sent equals the body size, so an empty
        // body ends on the first call.
        body.read_callback = [](nghttp2_session *, int32_t streamId, uint8_t *buffer, size_t room, uint32_t *flags,
                                nghttp2_data_source *, void *user) -> ssize_t {
            // The user pointer is the Connection given to nghttp2_session_server_new2.
            Stream &s = static_cast<Connection *>(user)->streams[streamId];
            const qsizetype count = std::min<qsizetype>(qsizetype(room), s.released - s.sent);
            if (count == 0 && s.sent < s.answer.size())
                return NGHTTP2_ERR_DEFERRED;
            std::memcpy(buffer, s.answer.constData() + s.sent, size_t(count));
            s.sent += count;
            if (s.sent == s.answer.size())
                *flags |= NGHTTP2_DATA_FLAG_EOF;
            return ssize_t(count);
        };
        nghttp2_submit_response(session, id, headers, std::size(headers), &body);
        flush();
        // Closing right after the first flush leaves the client with the headers and at most half
        // the body.
        if (answer.cutOff && socket)
            socket->disconnectFromHost();
        // Each later piece gets its own timer. With pieceEvery 100 ms, pieces 2, 3 and 4 come at
        // 100, 200 and 300 ms, releasing a half, three quarters and then all of the body.
        for (int piece = 2; answer.pieceEvery.count() > 0 && piece <= pieces; ++piece) {
            QTimer::singleShot(answer.pieceEvery * (piece - 1), &context, [this, id, piece, size] {
                // The stream may have closed in the meantime.
                const auto it = streams.find(id);
                if (it == streams.end())
                    return;
                // The last piece takes the full size so that integer division leaves no byte
                // behind; for 10 bytes the releases are 2, 5, 7 and then 10.
                it->second.released = piece == pieces ? size : size * piece / pieces;
                nghttp2_session_resume_data(session, id);
                flush();
            });
        }
    }
};

namespace {

using Connection = Http2TlsServer::Connection;

Connection *connectionOf(void *user)
{
    return static_cast<Connection *>(user);
}

// Returns a new callbacks table; the caller creates a session from it and then deletes it.
nghttp2_session_callbacks *makeCallbacks()
{
    nghttp2_session_callbacks *callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    // Writes every byte nghttp2 hands over to the socket and reports it all as sent.
    nghttp2_session_callbacks_set_send_callback(
        callbacks, [](nghttp2_session *, const uint8_t *data, size_t length, int, void *user) -> ssize_t {
            connectionOf(user)->socket->write(reinterpret_cast<const char *>(data), qint64(length));
            return ssize_t(length);
        });
    nghttp2_session_callbacks_set_on_begin_headers_callback(
        callbacks, [](nghttp2_session *, const nghttp2_frame *frame, void *user) {
            // Creates the stream's entry as its headers begin, so that the later callbacks and
            // handle find it.
            connectionOf(user)->streams[frame->hd.stream_id];
            return 0;
        });
    // Of the request's headers, only :method and :path are kept.
    nghttp2_session_callbacks_set_on_header_callback(
        callbacks, [](nghttp2_session *, const nghttp2_frame *frame, const uint8_t *name, size_t nameLength,
                      const uint8_t *value, size_t valueLength, uint8_t, void *user) {
            Http2Request &request = connectionOf(user)->streams[frame->hd.stream_id].request;
            const QByteArray field(reinterpret_cast<const char *>(name), qsizetype(nameLength));
            const QByteArray text(reinterpret_cast<const char *>(value), qsizetype(valueLength));
            if (field == ":method")
                request.method = text;
            else if (field == ":path")
                request.path = text;
            return 0;
        });
    // Body chunks are appended in the order they arrive.
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(
        callbacks, [](nghttp2_session *, uint8_t, int32_t id, const uint8_t *data, size_t length, void *user) {
            connectionOf(user)->streams[id].request.body.append(reinterpret_cast<const char *>(data),
                                                                qsizetype(length));
            return 0;
        });
    nghttp2_session_callbacks_set_on_frame_recv_callback(
        callbacks, [](nghttp2_session *, const nghttp2_frame *frame, void *user) {
            // A request is whole when a HEADERS or DATA frame carries END_STREAM. handle is queued
            // rather than called, so it runs outside nghttp2_session_mem_recv. It is queued on
            // context, so it is dropped if the connection goes first.
            const bool request = frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA;
            if (request && (frame->hd.flags & NGHTTP2_FLAG_END_STREAM))
                QMetaObject::invokeMethod(
                    &connectionOf(user)->context,
                    [connection = connectionOf(user), id = frame->hd.stream_id] { connection->handle(id); },
                    Qt::QueuedConnection);
            return 0;
        });
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks,
                                                           [](nghttp2_session *, int32_t id, uint32_t, void *user) {
                                                               // Once the entry is gone, a pending timer or respond
                                                               // for this stream finds nothing and does nothing.
                                                               connectionOf(user)->streams.erase(id);
                                                               return 0;
                                                           });
    return callbacks;
}

} // namespace

Http2TlsServer::Http2TlsServer() = default;

// Connections go before the server, so their timers and socket slots, which point at them, are
// gone before the server itself is deleted.
Http2TlsServer::~Http2TlsServer()
{
    m_connections.clear();
    delete m_server;
}

bool Http2TlsServer::start()
{
    // Without a TLS back end, no server is made and baseUrl then gives port 0.
    if (!QSslSocket::supportsSsl())
        return false;
    QSslConfiguration configuration = SelfSignedHttpsServer::serverConfiguration();
    // ALPN offers h2 alone.
    configuration.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2});
    m_server = new QSslServer();
    m_server->setSslConfiguration(configuration);
    QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] { accept(); });
    return m_server->listen(QHostAddress::LocalHost);
}

QString Http2TlsServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server ? m_server->serverPort() : 0);
}

void Http2TlsServer::accept()
{
    // Drains every pending connection, giving each its own Connection and nghttp2 session.
    while (auto *socket = qobject_cast<QSslSocket *>(m_server->nextPendingConnection())) {
        ++m_connectionCount;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // answers go out at once
        auto connection = std::make_unique<Connection>();
        Connection *raw = connection.get();
        raw->server = this;
        raw->socket = socket;
        nghttp2_session_callbacks *callbacks = makeCallbacks();
        nghttp2_option *option = nullptr;
        nghttp2_option_new(&option);
        // With refuseBodies, nghttp2 sends no WINDOW_UPDATE for the data it receives.
        if (m_refuseBodies)
            nghttp2_option_set_no_auto_window_update(option, 1);
        nghttp2_session_server_new2(&raw->session, callbacks, raw, option);
        nghttp2_option_del(option);
        nghttp2_session_callbacks_del(callbacks);
        // Normally only the stream limit is sent; with refuseBodies both entries go, so every
        // stream's initial window is zero.
        const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, 100},
                                                   {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, 0}};
        nghttp2_submit_settings(raw->session, NGHTTP2_FLAG_NONE, settings, m_refuseBodies ? 2 : 1);
        // Sends the server's preface and SETTINGS at once, before the client writes anything.
        raw->flush();
        QObject::connect(socket, &QSslSocket::readyRead, &raw->context, [this, raw, socket] {
            if (m_acknowledgeAtOnce) {
                // Linux turns this off again by itself: set before every read.
                const int on = 1;
                ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
            }
            const QByteArray received = socket->readAll();
            // A negative result means the bytes are not HTTP/2 the session accepts.
            if (nghttp2_session_mem_recv(raw->session, reinterpret_cast<const uint8_t *>(received.constData()),
                                         size_t(received.size())) < 0) {
                socket->disconnectFromHost(); // not HTTP/2
                return;
            }
            // Sends what the received frames caused, such as SETTINGS acknowledgements.
            raw->flush();
        });
        QObject::connect(socket, &QSslSocket::disconnected, &raw->context, [this, raw, socket] {
            // With the pointer cleared, flush and respond do nothing from now on.
            raw->socket.clear();
            socket->deleteLater();
            // Later: this may run inside the connection's own calls.
            QMetaObject::invokeMethod(
                m_server,
                [this, raw] { std::erase_if(m_connections, [raw](const auto &held) { return held.get() == raw; }); },
                Qt::QueuedConnection);
        });
        m_connections.push_back(std::move(connection));
    }
}

namespace {
// While heldWhile returns true, checks again every 5 ms on the connection's context. It answers
// once heldWhile is false or when none is set.
void respondWhenReleased(Http2TlsServer::Connection *connection, int streamId, const Http2Answer &answer)
{
    if (answer.heldWhile && answer.heldWhile()) {
        QTimer::singleShot(5, &connection->context,
                           [connection, streamId, answer] { respondWhenReleased(connection, streamId, answer); });
        return;
    }
    connection->respond(streamId, answer);
}
} // namespace

void Http2TlsServer::handle(Connection *connection, int streamId)
{
    const auto it = connection->streams.find(streamId);
    if (it == connection->streams.end())
        return;
    // Every complete request is recorded, including one that is never answered.
    m_requests.append(it->second.request);
    const Http2Answer answer = m_handler ? m_handler(it->second.request) : Http2Answer{};
    if (answer.never)
        return;
    // Latency and delay add up: 50 ms of latency and a 20 ms delay answer 70 ms after the request
    // completed. A total of zero or less answers within this call.
    const auto due = m_latency + answer.delay;
    if (due.count() <= 0) {
        respondWhenReleased(connection, streamId, answer);
        return;
    }
    QTimer::singleShot(due, &connection->context,
                       [connection, streamId, answer] { respondWhenReleased(connection, streamId, answer); });
}

} // namespace kelvora::test
