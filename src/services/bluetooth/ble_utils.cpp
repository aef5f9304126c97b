#include "services/bluetooth/ble_utils.h"

#include <memory>

#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"

namespace kelvora {

QCoro::Task<> BleUtils::writeNotifySemaphore(std::shared_ptr<BluetoothService> service, Operation operation,
                                             BluetoothCharacteristicType type, QString deviceId,
                                             std::chrono::milliseconds ackTimeout)
{
    // The caller's connection, in one turn of the device from the subscribe to
    // the unsubscribe, so that another exchange cannot take its acknowledgements.
    BluetoothExchange exchange = co_await service->openExchange(deviceId, true);
    co_await exchange.writeNotifySemaphore(std::move(operation), type, ackTimeout);
    co_await exchange.close();
}

} // namespace kelvora
