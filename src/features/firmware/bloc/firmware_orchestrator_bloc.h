#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include "core/presentation/bloc/state_holder.h"
#include "features/firmware/bloc/firmware_orchestrator_event.h"
#include "features/firmware/bloc/firmware_orchestrator_state.h"

namespace kelvora {

class BluetoothService;
class DeviceWriteJournal;
class FirmwareCodec;
class FirmwareService;
class MqttService;
class NotificationPlugin;

struct FirmwareOrchestratorTimings {
    // The board's acknowledgement of one record.
    std::chrono::milliseconds recordAckTimeout{10000};
    // Of the start: the board flashes the image before it answers.
    std::chrono::milliseconds startAckTimeout{300000};
};

// The firmware work on one board, over Bluetooth or through the relay by
// connection type: the name of the running firmware, the download of a file
// from the cloud, its upload and the start of the uploaded image. Each event
// starts its handler at once. A file is checked whole before anything
// reaches the board; whatever connects gives the connection back on every
// path, and the clean-up never replaces an operation's outcome. An upload
// runs on when the bloc goes (its screens closed): its outcome is then told
// through the notifier, when there is one.
class FirmwareOrchestratorBloc final : public Bloc<FirmwareOrchestratorState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareOrchestratorBloc)
public:
    using Timings = FirmwareOrchestratorTimings;
    struct Services {
        std::shared_ptr<BluetoothService> bluetooth;
        std::shared_ptr<MqttService> mqtt;
        std::shared_ptr<FirmwareService> firmware;
        std::shared_ptr<FirmwareCodec> codec;
        // Tells the outcome of an upload that outlives the screens; may be none.
        std::shared_ptr<NotificationPlugin> notifier;
        // Notes each upload while it runs; may be none.
        std::shared_ptr<DeviceWriteJournal> writes;
    };
    // Records sent in one relay command.
    static constexpr int relayRecordsPerItem = 8;

    FirmwareOrchestratorBloc(ConnectionType connectionType, QString deviceId, Services services, Timings timings = {},
                             QObject *parent = nullptr);

    void add(FirmwareOrchestratorEvent event);

private:
    using Self = QPointer<FirmwareOrchestratorBloc>;

    template <class Change> void update(Change change)
    {
        State next = state();
        change(next);
        safeEmit(std::move(next));
    }
    void publishProgress(qint64 done, qint64 total, bool upload);

    QCoro::Task<> onReadFirmwareName();
    QCoro::Task<> onDownloadFirmware(QString path);
    QCoro::Task<> onUploadFirmware(QString path);
    QCoro::Task<> onUpdateFirmware();
    // Holds the screen on while the body runs and publishes its status:
    // loading (with the progress at 0 when given), then success or failure.
    // With a notifier, an outcome the bloc did not live to publish is shown
    // as the notification of its key.
    struct OutcomeKeys {
        QString completed;
        QString failed;
    };
    template <class Status>
    static QCoro::Task<> runHeld(Self self, Status State::*status, int State::*progress,
                                 std::function<QCoro::Task<>()> body,
                                 std::shared_ptr<NotificationPlugin> notifier = nullptr, OutcomeKeys outcome = {});
    static QCoro::Task<> tellOutcome(std::shared_ptr<NotificationPlugin> notifier, QString key);

    static QCoro::Task<> readName(Services services, ConnectionType connection, QString deviceId,
                                  std::shared_ptr<std::optional<QString>> into);
    static QCoro::Task<> download(Self self, std::shared_ptr<FirmwareService> firmware, QString path);
    static QCoro::Task<> upload(Self self, Services services, ConnectionType connection, QString deviceId, QString path,
                                Timings timings);
    static QCoro::Task<> uploadOverBluetooth(Self self, std::shared_ptr<BluetoothService> bluetooth, QString deviceId,
                                             QString path, QStringList records, Timings timings);
    static QCoro::Task<> uploadOverRelay(Self self, std::shared_ptr<MqttService> relay, QString deviceId, QString path,
                                         QStringList records);
    static QCoro::Task<> start(Services services, ConnectionType connection, QString deviceId, Timings timings);

    static State initialState(ConnectionType connectionType, QString deviceId);

    Services m_services;
    Timings m_timings;
};

} // namespace kelvora
