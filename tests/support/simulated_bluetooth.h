#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "core/di/service_locator.h"
#include "core/platform/ble_client.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "services/bluetooth_service.h"
#include "services/control_board_model_service.h"
#include "support/run_task.h"
#include "support/simulated_board.h"

namespace kelvora::test {

// The device link over a simulated board: the board stands in for the
// platform client, BluetoothService is created as at start-up and put in the
// service container (unless the application's list takes it: registered
// false), and retry pauses are recorded instead of slept. The scan's probe
// finds models through findModel, else through the container's
// ControlBoardModelService at each probe.
class SimulatedBluetooth final {
public:
    explicit SimulatedBluetooth(BoardModelLookup findModel = {}, bool registered = true)
        : board(std::make_shared<SimulatedBoard>())
    {
        setPlatformBleClient(board);
        BleTiming::setSleeper([this](std::chrono::milliseconds duration) { return recordWait(this, duration); });
        if (!findModel)
            findModel = [](QString boardId) {
                return serviceLocator().get<ControlBoardModelService>().findOneByBoardId(std::move(boardId));
            };
        service = runTask(BluetoothService::initialize(std::move(findModel)));
        if (registered)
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
