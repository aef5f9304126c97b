#include "core/utils/bluetooth/ble_utils.h"

#include <memory>

#include "core/di/service_locator.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"

namespace kelvora {

QCoro::Task<> BleUtils::writeNotifySemaphore(Operation operation, BluetoothCharacteristicType type, QString deviceId,
                                             std::chrono::milliseconds ackTimeout)
{
    const std::shared_ptr<BluetoothService> service = serviceLocator().getShared<BluetoothService>();
    // The caller's connection, in one turn of the device from the subscribe to
    // the unsubscribe, so that another exchange cannot take its acknowledgements.
    BluetoothExchange exchange = co_await service->openExchange(deviceId, true);
    co_await exchange.writeNotifySemaphore(std::move(operation), type, ackTimeout);
    co_await exchange.close();
}

} // namespace kelvora
