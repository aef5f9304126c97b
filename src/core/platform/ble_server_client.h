#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "core/platform/ble_server_protocol.h"

namespace kelvora {

// One request's answer, settled once: its waiter resumes exactly once.
class BleServerReply final : public QObject {
    Q_OBJECT
public:
    std::optional<QJsonValue> result;
    QString error;
    bool isSettled() const { return m_settled; }
    void settle(std::optional<QJsonValue> value, QString text = {})
    {
        if (m_settled)
            return;
        m_settled = true;
        result = std::move(value);
        error = std::move(text);
        emit settled();
    }
signals:
    void settled();

private:
    bool m_settled = false;
};

// Runs the BLE server process and speaks its protocol. The server is started
// where it is installed, never from a copy in a shared folder another user
// could replace. Every request is bounded: past its bound it fails with a
// time-out, and a server that let a request go unanswered for the request
// bound is taken for hung and ended. A server that ends after it was ready
// fails every pending request and is started again, once; when that one ends
// too, every later request fails and serverLost says why.
class BleServerClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BleServerClient)
public:
    static constexpr std::chrono::milliseconds defaultConnectTimeout{10000};
    // Beyond the server's own 30-second limits on the radio's operations.
    static constexpr std::chrono::milliseconds defaultRequestTimeout{45000};
    static constexpr std::chrono::milliseconds readyTimeout{10000};
    static constexpr int maxRestarts = 1;

    // Beside the application library that holds this code.
    static QString installedServerPath();

    explicit BleServerClient(QString serverPath = installedServerPath(), QStringList arguments = {},
                             QObject *parent = nullptr);
    ~BleServerClient() override;

    QString serverPath() const { return m_serverPath; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

    // Starts the server at the path and waits for it to be ready.
    QCoro::Task<> initialize(QString serverPath);
    bool isRunning() const { return m_process.state() == QProcess::Running && m_ready; }
    qint64 serverProcessId() const { return m_process.processId(); }
    // The last adapter state the server reported; empty before any.
    QString adapterState() const { return m_adapterState; }
    // Why the server is gone for good; empty while it runs or can be restarted.
    QString lostReason() const { return m_lostReason; }

    QCoro::Task<> startScan();
    QCoro::Task<> stopScan();
    // Fails with a text that contains "timeout" when the server has not
    // connected within the connect time-out; the server goes on.
    QCoro::Task<> connect(QString address);
    QCoro::Task<> disconnect(QString address);
    QCoro::Task<> discoverServices(QString address);
    QCoro::Task<QByteArray> read(QString address, QString serviceId, QString characteristicId);
    QCoro::Task<> write(QString address, QString serviceId, QString characteristicId, QByteArray value,
                        bool withResponse);
    QCoro::Task<> subscribe(QString address, QString serviceId, QString characteristicId);
    QCoro::Task<> unsubscribe(QString address, QString serviceId, QString characteristicId);

    // Any method, for a server's own ones. A time-out of zero means the
    // request bound, past which the server is taken for hung; a request
    // made while the server restarts waits for it.
    QCoro::Task<QJsonValue> call(QString method, QJsonObject params = {},
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

signals:
    void adapterStateChanged(const QString &state);
    void scanResultReceived(const QString &address, const QString &localName);
    void scanFailed(const QString &message);
    void characteristicValueReceived(const QString &address, const QString &serviceId, const QString &characteristicId,
                                     const QByteArray &value);
    // Each end of a server process, restarted or not.
    void serverExited(const QString &reason);
    // The server ended and will not be started again: no Bluetooth for this run.
    void serverLost(const QString &reason);

private:
    QCoro::Task<> startServer();
    static QCoro::Task<> restart(QPointer<BleServerClient> self);
    void onOutput();
    void onLine(const QByteArray &line);
    void onEvent(const QString &name, const QJsonObject &message);
    void onFinished();
    void endHungServer(const QString &reason);
    void failAll(const QString &reason);
    // Writes the request; its answer is not waited for.
    qint64 send(const QString &method, const QJsonObject &params);
    static QJsonObject target(const QString &address, const QString &serviceId, const QString &characteristicId);

    QString m_serverPath;
    QStringList m_arguments;
    QProcess m_process;
    BleServerProtocol::LineReader m_lines;
    bool m_ready = false;
    // It was ready when this client ended it: its end starts it again.
    bool m_endedReady = false;
    QString m_exitReason;
    // Why this client ended the server itself, when it did.
    QString m_endReason;
    QString m_lostReason;
    int m_restartsLeft = maxRestarts;
    QString m_adapterState;
    qint64 m_nextId = 1;
    std::map<qint64, std::shared_ptr<BleServerReply>> m_pending;
    std::shared_ptr<BleServerReply> m_start;
    std::chrono::milliseconds m_connectTimeout = defaultConnectTimeout;
    std::chrono::milliseconds m_requestTimeout = defaultRequestTimeout;
};

// The earlier build's server client: the one installed and still alive,
// else one for the installed server. The caller keeps it alive.
std::shared_ptr<BleServerClient> platformBleServerClient();
void setPlatformBleServerClient(std::shared_ptr<BleServerClient> client);

} // namespace kelvora
