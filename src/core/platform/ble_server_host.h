#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>

#include "core/platform/ble_client.h"
#include "core/platform/ble_server_client.h"

class QSocketNotifier;

namespace kelvora {

// The server side of the BLE server protocol (see ble_server_client.h) over
// a Bluetooth LE client: requests from standard input, replies and events on
// standard output. Ends the application when its input closes.
class BleServerHost final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BleServerHost)
public:
    using Handler = std::function<QCoro::Task<QJsonValue>(QJsonObject params)>;

    explicit BleServerHost(std::shared_ptr<BleClient> client, QObject *parent = nullptr);
    ~BleServerHost() override;

    // A server's own methods, or another answer to a standard one.
    void setMethod(const QString &name, Handler handler) { m_methods.insert(name, std::move(handler)); }
    Handler method(const QString &name) const { return m_methods.value(name); }
    void sendEvent(const QString &name, QJsonObject fields = {});

    // Follows the adapter, says it is ready and starts reading requests.
    QCoro::Task<> start();

private:
    void onInput();
    void onLine(const QByteArray &line);
    void onScanResults(const QList<BleScanResult> &results);
    static QCoro::Task<> answer(QPointer<BleServerHost> self, QJsonValue id, Handler handler, QJsonObject params);
    void writeMessage(const QJsonObject &message);

    std::shared_ptr<BleClient> m_client;
    QHash<QString, Handler> m_methods;
    // What this scan reported, so a device is reported again only when it changes.
    QHash<QString, BleScanResult> m_reported;
    QSocketNotifier *m_input = nullptr;
    BleServerProtocol::LineReader m_lines;
};

} // namespace kelvora
