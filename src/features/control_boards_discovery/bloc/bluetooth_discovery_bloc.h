#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"
#include "models/bluetooth/custom_bluetooth_device.h"

namespace kelvora {

class BluetoothService;
class WorkerClock;

enum class BluetoothDiscoveryStatus { initial, scanning, success, failure };

struct BluetoothDiscoveryState {
    BluetoothDiscoveryStatus status = BluetoothDiscoveryStatus::initial;
    FailurePtr exception;
    QList<CustomBluetoothDevice> devices;

    bool operator==(const BluetoothDiscoveryState &) const = default;
};

// The only event: scan for boards.
struct BluetoothDiscoverySubmitted {
    bool operator==(const BluetoothDiscoverySubmitted &) const = default;
};

// Runs a Bluetooth scan and lists each board the probe finds, once. The list
// ends 10 seconds after the last board found, even while the platform still
// scans. A second request ends the first one's listing; closing stops the
// scan and its probes.
class BluetoothDiscoveryBloc final : public Bloc<BluetoothDiscoveryState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BluetoothDiscoveryBloc)
public:
    static constexpr std::chrono::milliseconds idleTimeout{10000};

    // clock null: Qt's timers.
    explicit BluetoothDiscoveryBloc(std::shared_ptr<BluetoothService> bluetooth,
                                    std::shared_ptr<WorkerClock> clock = {}, QObject *parent = nullptr);
    ~BluetoothDiscoveryBloc() override;

    void add(BluetoothDiscoverySubmitted event);

private:
    struct ScanRun;
    using Self = QPointer<BluetoothDiscoveryBloc>;

    template <class Change> void update(Change change)
    {
        State next = state();
        change(next);
        safeEmit(std::move(next));
    }
    void onClosed();
    void armIdleTimer(const std::shared_ptr<ScanRun> &run);

    static QCoro::Task<> onSubmitted(Self self);
    static QCoro::Task<> scan(Self self, std::shared_ptr<ScanRun> run, std::shared_ptr<BluetoothService> bluetooth);

    std::shared_ptr<BluetoothService> m_bluetooth;
    std::shared_ptr<WorkerClock> m_clock;
    std::shared_ptr<ScanRun> m_run;
};

} // namespace kelvora
