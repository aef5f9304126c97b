#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "core/di/service_locator.h"
#include "core/platform/ble_client.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "services/bluetooth_service.h"
#include "support/run_task.h"
#include "support/simulated_board.h"

namespace kelvora::test {

// The device link over a simulated board: the board stands in for the
// platform client, BluetoothService is created as at start-up and put in the
// service container, and retry pauses are recorded instead of slept.
class SimulatedBluetooth final {
public:
    SimulatedBluetooth() : board(std::make_shared<SimulatedBoard>())
    {
        setPlatformBleClient(board);
        BleTiming::setSleeper([this](std::chrono::milliseconds duration) { return recordWait(this, duration); });
        service = runTask(BluetoothService::initialize());
        serviceLocator().registerLazySingleton<BluetoothService>([shared = service] { return shared; });
    }
    ~SimulatedBluetooth()
    {
        // Requests started without waiting finish before the board goes.
        waitUntil([this] { return !board->isBusy(); }, std::chrono::seconds(5));
        BleTiming::reset();
        setPlatformBleClient(nullptr);
    }
    SimulatedBluetooth(const SimulatedBluetooth &) = delete;
    SimulatedBluetooth &operator=(const SimulatedBluetooth &) = delete;

    QString deviceId() const { return board->deviceId(); }

    std::shared_ptr<SimulatedBoard> board;
    std::shared_ptr<BluetoothService> service;
    std::vector<std::chrono::milliseconds> waits;

private:
    static QCoro::Task<> recordWait(SimulatedBluetooth *self, std::chrono::milliseconds duration)
    {
        self->waits.push_back(duration);
        co_return;
    }
};

} // namespace kelvora::test
