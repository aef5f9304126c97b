#include <csignal>

#include <QCoreApplication>

#include "core/platform/ble_server_host.h"
#include "core/platform/qt_ble_client.h"
#include "core/utils/async.h"

// The earlier build's BLE server: the radio work over Qt Bluetooth, for the
// application process that starts it.
int main(int argc, char *argv[])
{
    // A client that goes away closes our output; its input's end stops us.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    kelvora::BleServerHost host(std::make_shared<kelvora::QtBleClient>());
    kelvora::runDetached(host.start());
    return application.exec();
}
