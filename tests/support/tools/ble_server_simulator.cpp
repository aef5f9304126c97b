// A BLE server for the tests: speaks the server protocol over simulated
// boards instead of a radio. Besides the standard methods it takes control
// messages (sim.*) that say which devices exist, what they answer, how often
// a scan reports them, whether the adapter is on, and on which request the
// process dies without answering. "--adapter-off" starts with the adapter off.

#include <cstdlib>
#include <map>

#include <QCoreApplication>
#include <QJsonArray>
#include <QTimer>

#include "core/enums/enum_text.h"
#include "core/platform/ble_server_client.h"
#include "core/platform/ble_server_host.h"
#include "core/utils/async.h"
#include "support/simulated_board.h"

namespace kelvora::test {
namespace {

using namespace std::chrono_literals;

// Several simulated boards behind one adapter, each by its address.
class SimulatedRadio final : public BleClient {
public:
    // One simulated device: its board, the name a scan reports, and how many reports a scan sends
    // for it, spaced intervalMs apart.
    struct Device {
        std::shared_ptr<SimulatedBoard> board;
        QString localName;
        int reports = 1;
        int intervalMs = 10;
    };

    // Keyed and ordered by address, so a scan reports the devices in address order.
    std::map<QString, Device> devices;
    bool adapterOn = true;
    bool scanning = false;
    // Counted for sim.scanState; the counters are never reset.
    int scanStarts = 0;
    int scanStops = 0;

    // An unknown address throws BleException, which every forwarding method below passes on to the
    // caller.
    SimulatedBoard &board(const QString &address)
    {
        const auto it = devices.find(address);
        if (it == devices.end())
            throw BleException(QStringLiteral("Device not found: ") + address);
        return *it->second.board;
    }

    Device &add(const QString &address)
    {
        // operator[] makes a default entry the first time. The board is created and wired only
        // once, so adding an address again keeps its board, its values and its connections.
        Device &device = devices[address];
        if (!device.board) {
            device.board = std::make_shared<SimulatedBoard>(address);
            // The board's notifications and disconnects are re-emitted as the radio's own signals.
            connect(device.board.get(), &BleClient::valueReceived, this, &BleClient::valueReceived);
            connect(device.board.get(), &BleClient::deviceDisconnected, this, &BleClient::deviceDisconnected);
        }
        return device;
    }

    void setAdapter(bool on)
    {
        adapterOn = on;
        // Emitted on every call, even when the state does not change.
        emit adapterStateChanged(on);
    }

    QCoro::Task<> initialize() override { co_return; }
    bool isAdapterOn() const override { return adapterOn; }
    bool isScanning() const override { return scanning; }
    // The requested scan duration is ignored; with the adapter off the call throws and the
    // counters stay as they were.
    QCoro::Task<> startScan(std::chrono::milliseconds) override
    {
        if (!adapterOn)
            throw BleClientException(QStringLiteral("Bluetooth adapter is not available"));
        scanning = true;
        ++scanStarts;
        co_return;
    }
    QCoro::Task<> stopScan() override
    {
        scanning = false;
        ++scanStops;
        co_return;
    }
    QCoro::Task<> connectDevice(QString id, std::chrono::milliseconds timeout) override
    {
        co_await board(id).connectDevice(id, timeout);
    }
    QCoro::Task<> disconnectDevice(QString id) override { co_await board(id).disconnectDevice(id); }
    QCoro::Task<QList<BleServiceInfo>> discoverServices(QString id) override
    {
        co_return co_await board(id).discoverServices(id);
    }
    QList<BleServiceInfo> discoveredServices(const QString &id) const override
    {
        const auto it = devices.find(id);
        // Unlike board(), an unknown address gives an empty list and does not throw.
        return it == devices.end() ? QList<BleServiceInfo>() : it->second.board->discoveredServices(id);
    }
    QCoro::Task<QByteArray> read(QString id, QBluetoothUuid service, QBluetoothUuid characteristic) override
    {
        co_return co_await board(id).read(id, service, characteristic);
    }
    QCoro::Task<> write(QString id, QBluetoothUuid service, QBluetoothUuid characteristic, QByteArray value) override
    {
        co_await board(id).write(id, service, characteristic, value);
    }
    QCoro::Task<> setNotifyValue(QString id, QBluetoothUuid service, QBluetoothUuid characteristic,
                                 bool enabled) override
    {
        co_await board(id).setNotifyValue(id, service, characteristic, enabled);
    }
};

BluetoothCharacteristicType characteristicNamed(const QString &name)
{
    return enumFromName<BluetoothCharacteristicType>(name);
}

QJsonValue none()
{
    return QJsonValue();
}

void install(BleServerHost &host, const std::shared_ptr<SimulatedRadio> &radio)
{
    using Params = QJsonObject;
    // {address, name, reports, intervalMs, connectDelayMs, values: {characteristic: [bytes]}}
    host.setMethod("sim.addDevice", [radio](Params p) -> QCoro::Task<QJsonValue> {
        // Calling this again for an existing address overwrites its name, report count, interval
        // and delay but keeps the board and any earlier values.
        SimulatedRadio::Device &device = radio->add(p.value("address").toString());
        device.localName = p.value("name").toString();
        // The fallbacks match the defaults of Device: one report, 10 ms apart, and no connect
        // delay.
        device.reports = p.value("reports").toInt(1);
        device.intervalMs = p.value("intervalMs").toInt(10);
        device.board->setConnectDelay(std::chrono::milliseconds(p.value("connectDelayMs").toInt(0)));
        const QJsonObject values = p.value("values").toObject();
        for (auto it = values.begin(); it != values.end(); ++it)
            device.board->setValue(characteristicNamed(it.key()), BleServerProtocol::bytesFromJson(it.value()));
        co_return none();
    });
    host.setMethod("sim.setValue", [radio](Params p) -> QCoro::Task<QJsonValue> {
        radio->board(p.value("address").toString())
            .setValue(characteristicNamed(p.value("characteristic").toString()),
                      BleServerProtocol::bytesFromJson(p.value("value")));
        co_return none();
    });
    host.setMethod("sim.value", [radio](Params p) -> QCoro::Task<QJsonValue> {
        co_return BleServerProtocol::bytesToJson(radio->board(p.value("address").toString())
                                                     .value(characteristicNamed(p.value("characteristic").toString())));
    });
    // Each request the board served, as the board's journal words it.
    host.setMethod("sim.journal", [radio](Params p) -> QCoro::Task<QJsonValue> {
        co_return QJsonArray::fromStringList(radio->board(p.value("address").toString()).journalText());
    });
    host.setMethod("sim.notify", [radio](Params p) -> QCoro::Task<QJsonValue> {
        radio->board(p.value("address").toString())
            .notify(characteristicNamed(p.value("characteristic").toString()),
                    BleServerProtocol::bytesFromJson(p.value("value")));
        co_return none();
    });
    host.setMethod("sim.notifying", [radio](Params p) -> QCoro::Task<QJsonValue> {
        co_return radio->board(p.value("address").toString())
            .isNotifying(characteristicNamed(p.value("characteristic").toString()));
    });
    host.setMethod("sim.setAdapter", [radio](Params p) -> QCoro::Task<QJsonValue> {
        radio->setAdapter(p.value("on").toBool());
        co_return none();
    });
    host.setMethod("sim.scanState", [radio](Params) -> QCoro::Task<QJsonValue> {
        co_return QJsonObject{
            {"scanning", radio->scanning}, {"starts", radio->scanStarts}, {"stops", radio->scanStops}};
    });
    // The next request of the method ends the process before any answer.
    host.setMethod("sim.dieOn", [&host](Params p) -> QCoro::Task<QJsonValue> {
        // Replaces the named method for good. Its next request calls std::_Exit(3), which ends the
        // process at once with status 3, without running destructors or sending an answer.
        host.setMethod(p.value("method").toString(), [](Params) -> QCoro::Task<QJsonValue> {
            std::_Exit(3);
            co_return none();
        });
        co_return none();
    });

    // A scan reports each device as often as it is told, one advertisement at a time.
    const BleServerHost::Handler startScan = host.method("startScan");
    host.setMethod("startScan", [&host, radio, startScan](Params p) -> QCoro::Task<QJsonValue> {
        QJsonValue result = co_await startScan(p);
        // offset adds 1 ms per device in address order, so devices with the same interval do not
        // report at the same moment. With two devices that each report twice every 10 ms, the
        // first fires at 11 and 21 ms and the second at 12 and 22 ms.
        int offset = 0;
        for (const auto &[address, device] : radio->devices) {
            ++offset;
            for (int i = 1; i <= device.reports; ++i) {
                QTimer::singleShot(
                    offset + i * device.intervalMs, &host, [&host, radio, address = address, name = device.localName] {
                        // Checked when each timer fires, so stopping the scan drops the reports
                        // still pending.
                        if (radio->scanning)
                            host.sendEvent(BleServerProtocol::scanResult, {{"address", address}, {"name", name}});
                    });
            }
        }
        // The reports are only scheduled here; the reply of the wrapped startScan goes back before
        // any of them is sent.
        co_return result;
    });
}

} // namespace
} // namespace kelvora::test

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    auto radio = std::make_shared<kelvora::test::SimulatedRadio>();
    // Must be set before the host is built, so that the host starts out seeing the adapter state
    // from the command line.
    radio->adapterOn = !application.arguments().contains("--adapter-off");
    kelvora::BleServerHost host(radio);
    kelvora::test::install(host, radio);
    // The host's start task runs detached, and the event loop then serves requests and timers
    // until the process ends.
    kelvora::runDetached(host.start());
    return application.exec();
}
