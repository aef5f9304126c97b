/*
 * Runs the BLE server as a child process and speaks its line protocol over the child's stdin and
 * stdout. Each request gets a fresh id and a pending BleServerReply, which onLine settles when the
 * matching answer arrives or a timer settles with a time-out. Events are told apart from replies
 * by their event key and re-emitted as signals. A shared start reply gates every call: while a
 * start or restart is under way, calls wait on it. onFinished turns each process end into failed
 * requests, an adapter state of off, and either one queued restart or serverLost. endHungServer
 * feeds its reason into onFinished.
 */
#include "core/platform/ble_server_client.h"

#include <dlfcn.h>

#include <QCoroSignal>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <utility>

#include "core/utils/async.h"

namespace kelvora {

namespace {
const QString serverName = QStringLiteral("kelvora_ble_server");

// Held weakly: the client lives only while some owner keeps it, and once it is gone the next
// platformBleServerClient call makes a new one.
std::weak_ptr<BleServerClient> &installedClient()
{
    static std::weak_ptr<BleServerClient> client;
    return client;
}
} // namespace

// dladdr on this very function names the file it was loaded from, so the server is looked for in
// that file's folder; when dladdr fails, only the bare server name is returned.
QString BleServerClient::installedServerPath()
{
    // The library (or executable) this code was linked into, wherever the
    // installation put it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&BleServerClient::installedServerPath), &info) == 0 || !info.dli_fname)
        return serverName;
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/') + serverName;
}

// Only stdout carries the protocol; the server's stderr goes straight to this process's stderr. A
// process that fails to start emits no finished signal, so that error is routed to onFinished by
// hand.
BleServerClient::BleServerClient(QString serverPath, QStringList arguments, QObject *parent)
    : QObject(parent), m_serverPath(std::move(serverPath)), m_arguments(std::move(arguments))
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, this, &BleServerClient::onOutput);
    QObject::connect(&m_process, &QProcess::finished, this, &BleServerClient::onFinished);
    QObject::connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished();
    });
}

// Signals are cut first, so the server's end during teardown never reaches onFinished and cannot
// schedule a restart; the exit reason set here is the error every resumed waiter sees.
BleServerClient::~BleServerClient()
{
    QObject::disconnect(&m_process, nullptr, this, nullptr);
    // Whoever still waits resumes now, before this object is gone.
    m_ready = false;
    m_exitReason = QStringLiteral("BLE server client closed");
    if (m_start)
        m_start->settle(std::nullopt, m_exitReason);
    failAll(m_exitReason);
    if (m_process.state() != QProcess::NotRunning) {
        // Its input closing ends the server; it is killed when it lingers.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(1000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
}

// The restart budget and the lost reason are reset, so a client whose server was lost can be
// brought up again by another initialize.
QCoro::Task<> BleServerClient::initialize(QString serverPath)
{
    m_serverPath = std::move(serverPath);
    const QFileInfo file(m_serverPath);
    if (!file.isFile() || !file.isExecutable())
        throw BleServerException(QStringLiteral("BLE server not found at ") + m_serverPath);
    m_restartsLeft = maxRestarts;
    m_lostReason.clear();
    co_await startServer();
}

// Clears the last process's reasons, flags and partial line, so bytes of a dead server cannot
// prefix the new one's first line. The start reply is settled by the ready event, by onFinished
// when the process ends first, or by the ten-second ready time-out.
QCoro::Task<> BleServerClient::startServer()
{
    m_exitReason.clear();
    m_endReason.clear();
    m_ready = false;
    m_endedReady = false;
    m_lines = BleServerProtocol::LineReader();
    // A restart's callers may wait on its start already.
    auto start = m_start && !m_start->isSettled() ? m_start : std::make_shared<BleServerReply>();
    m_start = start;
    m_process.start(m_serverPath, m_arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, start.get(),
                     [start] { start->settle(std::nullopt, QStringLiteral("BLE server start timeout")); });
    timer.start(readyTimeout);
    if (!start->isSettled())
        co_await qCoro(start.get(), &BleServerReply::settled);
    // A still-running server is killed with the start error recorded as m_endReason, so onFinished
    // reports that text instead of a crash.
    if (!start->result) {
        if (m_process.state() != QProcess::NotRunning) {
            m_endReason = start->error;
            m_process.kill();
        }
        throw BleServerException(start->error);
    }
}

// Runs detached from onFinished with nobody awaiting it, so a failed start must not escape as an
// exception.
QCoro::Task<> BleServerClient::restart(QPointer<BleServerClient> self)
{
    qWarning("BLE server: starting it again");
    try {
        co_await self->startServer();
    } catch (const BleServerException &) {
        // Its end has been reported as the end of the last restart.
    }
}

// Output arrives in arbitrary chunks; the line reader keeps a partial line until its newline comes
// and drops lines over its limit.
void BleServerClient::onOutput()
{
    const QByteArray data = m_process.readAllStandardOutput();
    m_lines.feed(
        data, [this](const QByteArray &line) { onLine(line); },
        [](qsizetype length) {
            qWarning("BLE server: dropped a line of %lld bytes, over the limit", static_cast<long long>(length));
        });
}

// A message with an event key is an event; any other is a reply matched by id. A missing id reads
// as -1, which no request has, since ids start at 1. The entry is removed before settling, so a
// second answer with that id is ignored. An error key wins over result, and a missing result
// settles as success with an undefined value.
void BleServerClient::onLine(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (!document.isObject()) {
        qWarning("BLE server: unreadable line: %s", line.left(200).constData());
        return;
    }
    const QJsonObject message = document.object();
    if (message.contains(QLatin1String("event"))) {
        onEvent(message.value(QLatin1String("event")).toString(), message);
        return;
    }
    const auto it = m_pending.find(message.value(QLatin1String("id")).toInteger(-1));
    if (it == m_pending.end())
        return; // timed out, or not ours
    const std::shared_ptr<BleServerReply> reply = it->second;
    m_pending.erase(it);
    if (message.contains(QLatin1String("error")))
        reply->settle(std::nullopt, message.value(QLatin1String("error")).toString(QStringLiteral("Unknown error")));
    else
        reply->settle(message.value(QLatin1String("result")));
}

// Unknown event names are ignored. ready marks the server usable and resolves the start that
// initialize, restarts and waiting calls await.
void BleServerClient::onEvent(const QString &name, const QJsonObject &message)
{
    namespace protocol = BleServerProtocol;
    if (name == protocol::ready) {
        m_ready = true;
        if (m_start)
            m_start->settle(QJsonValue());
    } else if (name == protocol::adapterState) {
        // The state text is stored as sent; onFinished compares it with "off".
        m_adapterState = message.value(QLatin1String("state")).toString();
        emit adapterStateChanged(m_adapterState);
    } else if (name == protocol::scanResult) {
        emit scanResultReceived(message.value(QLatin1String("address")).toString(),
                                message.value(QLatin1String("name")).toString());
    } else if (name == protocol::scanError) {
        emit scanFailed(message.value(QLatin1String("message")).toString());
    } else if (name == protocol::characteristicValue) {
        // A value that is not a byte list is dropped with a warning, and no signal is emitted.
        QByteArray value;
        try {
            value = protocol::bytesFromJson(message.value(QLatin1String("value")));
        } catch (const std::invalid_argument &) {
            qWarning("BLE server: characteristic value is not a byte list");
            return;
        }
        emit characteristicValueReceived(message.value(QLatin1String("address")).toString(),
                                         message.value(QLatin1String("serviceId")).toString(),
                                         message.value(QLatin1String("characteristicId")).toString(), value);
    }
}

// Runs once per process end: a set m_exitReason makes repeats return until startServer clears it.
void BleServerClient::onFinished()
{
    if (!m_exitReason.isEmpty())
        return;
    // Ended here, for the reason given then, or on its own.
    QString reason = std::exchange(m_endReason, QString());
    if (reason.isEmpty()) {
        if (m_process.error() == QProcess::FailedToStart)
            reason = QStringLiteral("BLE server could not be started: ") + m_process.errorString();
        else if (m_process.exitStatus() == QProcess::CrashExit)
            reason = QStringLiteral("BLE server crashed");
        else
            reason = QStringLiteral("BLE server exited with code %1").arg(m_process.exitCode());
    }
    m_exitReason = reason;
    qWarning("%s", qPrintable(reason));
    // Ready means the server served requests, up to its end or up to endHungServer. With
    // maxRestarts 1, the first ready server's end restarts it and leaves the budget at 0; the next
    // end is final and emits serverLost.
    const bool wasReady = std::exchange(m_ready, false) || std::exchange(m_endedReady, false);
    const bool restarting = wasReady && m_restartsLeft > 0;
    // A start under way failed; the start that requests wait on stays open for the restart.
    if (m_start && !restarting)
        m_start->settle(std::nullopt, reason);
    failAll(reason);
    // No radio without the server.
    if (m_adapterState != QLatin1String("off")) {
        m_adapterState = QStringLiteral("off");
        emit adapterStateChanged(m_adapterState);
    }
    emit serverExited(reason);
    // A server that never came up would not come up again.
    if (restarting) {
        --m_restartsLeft;
        // Requests wait for the new server; it starts once the old one's end is handled.
        if (!m_start || m_start->isSettled())
            m_start = std::make_shared<BleServerReply>();
        // Queued with this object as context, so the restart never runs once the client is
        // destroyed.
        QTimer::singleShot(0, this, [this] { runDetached(restart(this)); });
        return;
    }
    // Kept for lostReason, so later callers can tell why there is no Bluetooth.
    m_lostReason = reason;
    emit serverLost(reason);
}

// Does nothing when the process is down or an end is already under way, so the first reason stays.
// The new start reply is made on the same condition onFinished uses to restart, so that requests
// made before the end is handled wait instead of failing.
void BleServerClient::endHungServer(const QString &reason)
{
    if (m_process.state() == QProcess::NotRunning || !m_endReason.isEmpty())
        return;
    m_endReason = reason;
    // Not ready from here on: until its end is handled, a request would go
    // to the dying server and fail with this reason. Later requests wait for
    // the server that replaces it, or fail at once when none will.
    m_endedReady = std::exchange(m_ready, false);
    if (m_endedReady && m_restartsLeft > 0 && (!m_start || m_start->isSettled()))
        m_start = std::make_shared<BleServerReply>();
    m_process.kill();
}

// The map is swapped out before settling, because each settle resumes its waiter at once, and that
// waiter may put a new request into m_pending while the loop runs.
void BleServerClient::failAll(const QString &reason)
{
    const auto pending = std::exchange(m_pending, {});
    for (const auto &[id, reply] : pending)
        reply->settle(std::nullopt, reason);
}

// Ids start at 1 and only grow, across restarts too, so no two requests of one client share an id.
qint64 BleServerClient::send(const QString &method, const QJsonObject &params)
{
    const qint64 id = m_nextId;
    const QJsonObject request{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    m_process.write(BleServerProtocol::encodeLine(request));
    ++m_nextId;
    return id;
}

// After any start under way, the server must be running and ready. Otherwise the call fails with
// the best reason known: the exit reason, then this client's own end reason, then a plain
// not-running text.
QCoro::Task<QJsonValue> BleServerClient::call(QString method, QJsonObject params, std::chrono::milliseconds timeout)
{
    // Requests made while the server (re)starts go to it once it is ready.
    if (const std::shared_ptr<BleServerReply> start = m_start; start && !start->isSettled())
        co_await qCoro(start.get(), &BleServerReply::settled);
    if (!isRunning()) {
        const QString reason = !m_exitReason.isEmpty()  ? m_exitReason
                               : !m_endReason.isEmpty() ? m_endReason
                                                        : QStringLiteral("BLE server is not running");
        throw BleServerException(reason);
    }
    // Only the request bound says the server hangs; a shorter one of the caller's says nothing about it.
    const bool requestBound = timeout <= std::chrono::milliseconds::zero();
    const std::chrono::milliseconds bound = requestBound ? m_requestTimeout : timeout;
    const qint64 id = send(method, params);
    auto reply = std::make_shared<BleServerReply>();
    // Registered before waiting, so onLine can find and settle it.
    m_pending[id] = reply;

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply.get(),
                     [self = QPointer(this), id, reply, method, bound, requestBound] {
                         const QString text = QStringLiteral("%1 timeout after %2 ms").arg(method).arg(bound.count());
                         if (self) {
                             // The entry goes first, so a late answer falls into onLine's
                             // unmatched case; self is checked because the timer's context is the
                             // reply, which the lambda keeps alive.
                             self->m_pending.erase(id);
                             if (requestBound)
                                 self->endHungServer(QStringLiteral("BLE server stopped answering (%1)").arg(text));
                         }
                         // Last: the waiter resumes here and ends this timer with its frame.
                         reply->settle(std::nullopt, text);
                     });
    timer.start(bound);
    if (!reply->isSettled())
        co_await qCoro(reply.get(), &BleServerReply::settled);
    if (!reply->result)
        throw BleServerException(reply->error);
    co_return *reply->result;
}

QJsonObject BleServerClient::target(const QString &address, const QString &serviceId, const QString &characteristicId)
{
    return {{QStringLiteral("address"), address},
            {QStringLiteral("serviceId"), serviceId},
            {QStringLiteral("characteristicId"), characteristicId}};
}

QCoro::Task<> BleServerClient::startScan()
{
    co_await call(QStringLiteral("startScan"));
}

QCoro::Task<> BleServerClient::stopScan()
{
    co_await call(QStringLiteral("stopScan"));
}

// Uses the connect time-out rather than the request bound, so a timed-out connect never ends the
// server.
QCoro::Task<> BleServerClient::connect(QString address)
{
    const QJsonObject params{{QStringLiteral("address"), address}};
    try {
        co_await call(QStringLiteral("connect"), params, m_connectTimeout);
    } catch (const BleServerException &) {
        // A connect the server still works on would leave the device held.
        if (isRunning())
            send(QStringLiteral("disconnect"), params);
        // The disconnect's answer finds no pending entry and is dropped by onLine.
        throw;
    }
}

QCoro::Task<> BleServerClient::disconnect(QString address)
{
    const QJsonObject params{{QStringLiteral("address"), address}};
    co_await call(QStringLiteral("disconnect"), params);
}

QCoro::Task<> BleServerClient::discoverServices(QString address)
{
    const QJsonObject params{{QStringLiteral("address"), address}};
    co_await call(QStringLiteral("discoverServices"), params);
}

// An answer that does not decode to bytes fails like the server's own errors.
QCoro::Task<QByteArray> BleServerClient::read(QString address, QString serviceId, QString characteristicId)
{
    const QJsonValue result = co_await call(QStringLiteral("read"), target(address, serviceId, characteristicId));
    try {
        co_return BleServerProtocol::bytesFromJson(result);
    } catch (const std::invalid_argument &) {
        throw BleServerException(QStringLiteral("BLE server answered a read with no byte list"));
    }
}

QCoro::Task<> BleServerClient::write(QString address, QString serviceId, QString characteristicId, QByteArray value,
                                     bool withResponse)
{
    QJsonObject params = target(address, serviceId, characteristicId);
    params.insert(QStringLiteral("value"), BleServerProtocol::bytesToJson(value));
    params.insert(QStringLiteral("withResponse"), withResponse);
    co_await call(QStringLiteral("write"), params);
}

QCoro::Task<> BleServerClient::subscribe(QString address, QString serviceId, QString characteristicId)
{
    co_await call(QStringLiteral("subscribe"), target(address, serviceId, characteristicId));
}

QCoro::Task<> BleServerClient::unsubscribe(QString address, QString serviceId, QString characteristicId)
{
    co_await call(QStringLiteral("unsubscribe"), target(address, serviceId, characteristicId));
}

// Returns the live installed client, else builds one for installedServerPath and installs it
// weakly; no server runs until initialize.
std::shared_ptr<BleServerClient> platformBleServerClient()
{
    if (auto client = installedClient().lock())
        return client;
    auto client = std::make_shared<BleServerClient>();
    installedClient() = client;
    return client;
}

// The previous client is left to its owners; installing null makes the next
// platformBleServerClient call create a new one.
void setPlatformBleServerClient(std::shared_ptr<BleServerClient> client)
{
    installedClient() = client;
}

} // namespace kelvora
