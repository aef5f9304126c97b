#include "core/platform/ble_server_client.h"

#include <dlfcn.h>

#include <QCoroSignal>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace kelvora {

namespace BleServerProtocol {
QJsonValue bytesToJson(const QByteArray &bytes)
{
    QJsonArray array;
    for (const char byte : bytes)
        array.append(static_cast<int>(static_cast<quint8>(byte)));
    return array;
}

QByteArray bytesFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        throw std::invalid_argument("byte list expected");
    QByteArray bytes;
    const QJsonArray array = value.toArray();
    bytes.reserve(array.size());
    for (const QJsonValue &item : array) {
        const double number = item.toDouble(-1);
        if (!item.isDouble() || number < 0 || number > 255 || number != static_cast<int>(number))
            throw std::invalid_argument("byte value expected");
        bytes.append(static_cast<char>(static_cast<int>(number)));
    }
    return bytes;
}

void takeLines(QByteArray &buffer, const std::function<void(const QByteArray &)> &onLine)
{
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        if (!line.trimmed().isEmpty())
            onLine(line);
    }
}
} // namespace BleServerProtocol

namespace {
const QString serverName = QStringLiteral("kelvora_ble_server");

std::weak_ptr<BleServerClient> &installedClient()
{
    static std::weak_ptr<BleServerClient> client;
    return client;
}
} // namespace

QString BleServerClient::installedServerPath()
{
    // The library (or executable) this code was linked into, wherever the
    // installation put it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&BleServerClient::installedServerPath), &info) == 0 || !info.dli_fname)
        return serverName;
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/') + serverName;
}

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

BleServerClient::~BleServerClient()
{
    QObject::disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        // Its input closing ends the server; it is killed when it lingers.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(1000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
}

QCoro::Task<> BleServerClient::initialize(QString serverPath)
{
    m_serverPath = std::move(serverPath);
    const QFileInfo file(m_serverPath);
    if (!file.isFile() || !file.isExecutable())
        throw BleServerException(QStringLiteral("BLE server not found at ") + m_serverPath);
    m_exitReason.clear();
    m_ready = false;
    auto start = std::make_shared<BleServerReply>();
    m_start = start;
    m_process.start(m_serverPath, m_arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, start.get(),
                     [start] { start->settle(std::nullopt, QStringLiteral("BLE server start timeout")); });
    timer.start(readyTimeout);
    if (!start->isSettled())
        co_await qCoro(start.get(), &BleServerReply::settled);
    if (!start->result) {
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
        throw BleServerException(start->error);
    }
}

void BleServerClient::onOutput()
{
    m_buffer += m_process.readAllStandardOutput();
    BleServerProtocol::takeLines(m_buffer, [this](const QByteArray &line) { onLine(line); });
}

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

void BleServerClient::onEvent(const QString &name, const QJsonObject &message)
{
    namespace protocol = BleServerProtocol;
    if (name == protocol::ready) {
        m_ready = true;
        if (m_start)
            m_start->settle(QJsonValue());
    } else if (name == protocol::adapterState) {
        m_adapterState = message.value(QLatin1String("state")).toString();
        emit adapterStateChanged(m_adapterState);
    } else if (name == protocol::scanResult) {
        emit scanResultReceived(message.value(QLatin1String("address")).toString(),
                                message.value(QLatin1String("name")).toString());
    } else if (name == protocol::scanError) {
        emit scanFailed(message.value(QLatin1String("message")).toString());
    } else if (name == protocol::characteristicValue) {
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

void BleServerClient::onFinished()
{
    if (!m_exitReason.isEmpty())
        return;
    if (m_process.error() == QProcess::FailedToStart)
        m_exitReason = QStringLiteral("BLE server could not be started: ") + m_process.errorString();
    else if (m_process.exitStatus() == QProcess::CrashExit)
        m_exitReason = QStringLiteral("BLE server crashed");
    else
        m_exitReason = QStringLiteral("BLE server exited with code %1").arg(m_process.exitCode());
    qWarning("%s", qPrintable(m_exitReason));
    m_ready = false;
    failAll(m_exitReason);
    // No radio without the server.
    if (m_adapterState != QLatin1String("off")) {
        m_adapterState = QStringLiteral("off");
        emit adapterStateChanged(m_adapterState);
    }
    emit serverExited(m_exitReason);
}

void BleServerClient::failAll(const QString &reason)
{
    auto pending = std::exchange(m_pending, {});
    if (m_start)
        pending.emplace(0, m_start);
    for (const auto &[id, reply] : pending)
        reply->settle(std::nullopt, reason);
}

qint64 BleServerClient::send(const QString &method, const QJsonObject &params)
{
    const qint64 id = m_nextId++;
    const QJsonObject request{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    return id;
}

QCoro::Task<QJsonValue> BleServerClient::call(QString method, QJsonObject params, std::chrono::milliseconds timeout)
{
    if (!isRunning())
        throw BleServerException(m_exitReason.isEmpty() ? QStringLiteral("BLE server is not running") : m_exitReason);
    const qint64 id = send(method, params);
    auto reply = std::make_shared<BleServerReply>();
    m_pending[id] = reply;

    QTimer timer;
    if (timeout > std::chrono::milliseconds::zero()) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, reply.get(), [this, id, reply, method, timeout] {
            m_pending.erase(id);
            reply->settle(std::nullopt, QStringLiteral("%1 timeout after %2 ms").arg(method).arg(timeout.count()));
        });
        timer.start(timeout);
    }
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

QCoro::Task<> BleServerClient::connect(QString address)
{
    const QJsonObject params{{QStringLiteral("address"), address}};
    try {
        co_await call(QStringLiteral("connect"), params, m_connectTimeout);
    } catch (const BleServerException &) {
        // A connect the server still works on would leave the device held.
        if (isRunning())
            send(QStringLiteral("disconnect"), params);
        throw;
    }
}

QCoro::Task<> BleServerClient::disconnect(QString address)
{
    // Named first: g++ 12 cannot keep a literal's array in a co_await expression.
    const QJsonObject params{{QStringLiteral("address"), address}};
    co_await call(QStringLiteral("disconnect"), params);
}

QCoro::Task<> BleServerClient::discoverServices(QString address)
{
    // Named first: g++ 12 cannot keep a literal's array in a co_await expression.
    const QJsonObject params{{QStringLiteral("address"), address}};
    co_await call(QStringLiteral("discoverServices"), params);
}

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

std::shared_ptr<BleServerClient> platformBleServerClient()
{
    if (auto client = installedClient().lock())
        return client;
    auto client = std::make_shared<BleServerClient>();
    installedClient() = client;
    return client;
}

void setPlatformBleServerClient(std::shared_ptr<BleServerClient> client)
{
    installedClient() = client;
}

} // namespace kelvora
