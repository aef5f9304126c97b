/*
 * Serves the BLE protocol inside the server process, on top of a BleClient. Requests arrive on
 * stdin as lines, are looked up by method name among the handlers the constructor registers, and
 * each runs detached. Its reply is written to stdout with the request's id. Radio signals become
 * events on the same stdout. start must run first: it initializes the radio, announces the adapter
 * state and readiness, and only then begins reading stdin, whose end quits the application.
 */
#include "core/platform/ble_server_host.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>

#include "core/platform/ble_server_client.h"
#include "core/utils/async.h"

namespace kelvora {

namespace {
using namespace std::chrono_literals;

// The client ends the scan itself; the radio's own limit only guards a
// client that never does.
constexpr std::chrono::milliseconds scanLimit = 10min;
// The client times a connect out on its side; this frees the radio after.
constexpr std::chrono::milliseconds connectLimit = 60s;

// A missing, non-string or empty value reads as empty and fails the request with the key's name;
// answer turns that into an error reply.
QString textOf(const QJsonObject &params, const char *key)
{
    const QString text = params.value(QLatin1String(key)).toString();
    if (text.isEmpty())
        throw BleServerException(QStringLiteral("Missing parameter: ") + QLatin1String(key));
    return text;
}

// Text QBluetoothUuid cannot parse yields a null UUID, which fails the request.
QBluetoothUuid uuidOf(const QJsonObject &params, const char *key)
{
    const QBluetoothUuid uuid(textOf(params, key));
    if (uuid.isNull())
        throw BleServerException(QStringLiteral("Invalid UUID: ") + QLatin1String(key));
    return uuid;
}
} // namespace

BleServerHost::BleServerHost(std::shared_ptr<BleClient> client, QObject *parent)
    : QObject(parent), m_client(std::move(client))
{
    // Handlers reach the radio through a raw pointer; m_client keeps the client alive as long as
    // the host.
    BleClient *radio = m_client.get();
    setMethod(QStringLiteral("startScan"), [this, radio](QJsonObject) -> QCoro::Task<QJsonValue> {
        // A new scan forgets what the last one reported, so every device found is sent again.
        m_reported.clear();
        co_await radio->startScan(scanLimit);
        co_return QJsonValue();
    });
    setMethod(QStringLiteral("stopScan"), [radio](QJsonObject) -> QCoro::Task<QJsonValue> {
        co_await radio->stopScan();
        co_return QJsonValue();
    });
    setMethod(QStringLiteral("connect"), [radio](QJsonObject params) -> QCoro::Task<QJsonValue> {
        co_await radio->connectDevice(textOf(params, "address"), connectLimit);
        co_return QJsonValue();
    });
    setMethod(QStringLiteral("disconnect"), [radio](QJsonObject params) -> QCoro::Task<QJsonValue> {
        co_await radio->disconnectDevice(textOf(params, "address"));
        co_return QJsonValue();
    });
    setMethod(QStringLiteral("discoverServices"), [radio](QJsonObject params) -> QCoro::Task<QJsonValue> {
        co_await radio->discoverServices(textOf(params, "address"));
        co_return QJsonValue();
    });
    setMethod(QStringLiteral("read"), [radio](QJsonObject params) -> QCoro::Task<QJsonValue> {
        const QByteArray value = co_await radio->read(textOf(params, "address"), uuidOf(params, "serviceId"),
                                                      uuidOf(params, "characteristicId"));
        co_return BleServerProtocol::bytesToJson(value);
    });
    setMethod(QStringLiteral("write"), [radio](QJsonObject params) -> QCoro::Task<QJsonValue> {
        QByteArray value;
        try {
            // A value that is not a byte list fails the request before the radio is touched.
            value = BleServerProtocol::bytesFromJson(params.value(QLatin1String("value")));
        } catch (const std::invalid_argument &) {
            throw BleServerException(QStringLiteral("Invalid parameter: value"));
        }
        co_await radio->write(textOf(params, "address"), uuidOf(params, "serviceId"),
                              uuidOf(params, "characteristicId"), value);
        co_return QJsonValue();
    });
    // One handler body serves both methods; only the notify flag differs.
    for (const bool enabled : {true, false}) {
        setMethod(enabled ? QStringLiteral("subscribe") : QStringLiteral("unsubscribe"),
                  [radio, enabled](QJsonObject params) -> QCoro::Task<QJsonValue> {
                      co_await radio->setNotifyValue(textOf(params, "address"), uuidOf(params, "serviceId"),
                                                     uuidOf(params, "characteristicId"), enabled);
                      co_return QJsonValue();
                  });
    }

    // The adapter flag becomes the "on" or "off" text that the client stores and compares with
    // "off".
    QObject::connect(radio, &BleClient::adapterStateChanged, this, [this](bool on) {
        sendEvent(BleServerProtocol::adapterState,
                  {{QStringLiteral("state"), on ? QStringLiteral("on") : QStringLiteral("off")}});
    });
    QObject::connect(radio, &BleClient::scanResultsChanged, this, &BleServerHost::onScanResults);
    QObject::connect(radio, &BleClient::scanFailed, this, [this](const QString &message) {
        sendEvent(BleServerProtocol::scanError, {{QStringLiteral("message"), message}});
    });
    QObject::connect(radio, &BleClient::valueReceived, this,
                     [this](const QString &deviceId, const QBluetoothUuid &service,
                            const QBluetoothUuid &characteristic, const QByteArray &value) {
                         sendEvent(BleServerProtocol::characteristicValue,
                                   {{QStringLiteral("address"), deviceId},
                                    {QStringLiteral("serviceId"), service.toString()},
                                    {QStringLiteral("characteristicId"), characteristic.toString()},
                                    {QStringLiteral("value"), BleServerProtocol::bytesToJson(value)}});
                     });
}

BleServerHost::~BleServerHost() = default;

// The radio is initialized first, so its adapter state is known and sent before ready, and the
// client holds a state once its start resolves. Stdin is watched only after ready, so requests
// wait in the pipe until the radio can serve them.
QCoro::Task<> BleServerHost::start()
{
    co_await m_client->initialize();
    sendEvent(BleServerProtocol::adapterState,
              {{QStringLiteral("state"), m_client->isAdapterOn() ? QStringLiteral("on") : QStringLiteral("off")}});
    sendEvent(BleServerProtocol::ready);
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    QObject::connect(m_input, &QSocketNotifier::activated, this, &BleServerHost::onInput);
}

void BleServerHost::onInput()
{
    char chunk[4096];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Zero bytes means the client closed the pipe, as its destructor does; a failed read ends the
    // same way. The notifier is disabled so it stops firing.
    if (count <= 0) {
        m_input->setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    // Chunks may split or join lines; the line reader sorts them out.
    m_lines.feed(
        QByteArrayView(chunk, count), [this](const QByteArray &line) { onLine(line); },
        [](qsizetype length) {
            qWarning("BLE server: dropped a request of %lld bytes, over the limit", static_cast<long long>(length));
        });
}

// A line that is not a JSON object reads as an empty request, whose empty method name is unknown.
// Known methods run detached, so several requests proceed at once and their replies may come back
// out of order; the client matches them by id.
void BleServerHost::onLine(const QByteArray &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    const QJsonObject request = document.object();
    const QJsonValue id = request.value(QLatin1String("id"));
    const QString name = request.value(QLatin1String("method")).toString();
    const Handler handler = m_methods.value(name);
    if (!handler) {
        writeMessage(
            {{QStringLiteral("id"), id}, {QStringLiteral("error"), QStringLiteral("Unknown method: ") + name}});
        return;
    }
    runDetached(answer(this, id, handler, request.value(QLatin1String("params")).toObject()));
}

// The host can be destroyed while the handler waits on the radio, and then the reply is dropped.
// The text of any std::exception becomes the reply's error, so the client's call fails with it.
QCoro::Task<> BleServerHost::answer(QPointer<BleServerHost> self, QJsonValue id, Handler handler, QJsonObject params)
{
    QJsonObject reply{{QStringLiteral("id"), id}};
    try {
        reply.insert(QStringLiteral("result"), co_await handler(std::move(params)));
    } catch (const std::exception &e) {
        reply.insert(QStringLiteral("error"), QString::fromUtf8(e.what()));
    } catch (...) {
        reply.insert(QStringLiteral("error"), QStringLiteral("Unknown error"));
    }
    if (self)
        self->writeMessage(reply);
}

// The radio reports the whole list each time, so only entries new or changed since the last report
// are sent. Example: lists [A], [A, B], [A, B renamed] send A, then B, then B again.
void BleServerHost::onScanResults(const QList<BleScanResult> &results)
{
    for (const BleScanResult &result : results) {
        const auto known = m_reported.constFind(result.remoteId);
        if (known != m_reported.constEnd() && *known == result)
            continue;
        m_reported.insert(result.remoteId, result);
        sendEvent(BleServerProtocol::scanResult,
                  {{QStringLiteral("address"), result.remoteId}, {QStringLiteral("name"), result.advertisedName}});
    }
}

// The event key marks an event; the client treats every message without it as a reply.
void BleServerHost::sendEvent(const QString &name, QJsonObject fields)
{
    fields.insert(QStringLiteral("event"), name);
    writeMessage(fields);
}

// Encoding can throw a BleServerException. An event is then dropped, but a reply is replaced by an
// error reply with the same id.
void BleServerHost::writeMessage(const QJsonObject &message)
{
    QByteArray line;
    try {
        line = BleServerProtocol::encodeLine(message);
    } catch (const BleServerException &e) {
        qWarning("BLE server: %s", e.what());
        const QJsonValue id = message.value(QLatin1String("id"));
        if (id.isUndefined())
            return; // an event: the client would drop it
        // A reply: its caller learns why instead of waiting.
        line = BleServerProtocol::encodeLine(
            {{QStringLiteral("id"), id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
    }
    // Written straight to the descriptor, looping over partial writes and retrying when a signal
    // interrupts; any other error ends the attempt.
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, line.constData() + written, line.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return; // the client is gone; the input's end follows
        }
        written += count;
    }
}

} // namespace kelvora
