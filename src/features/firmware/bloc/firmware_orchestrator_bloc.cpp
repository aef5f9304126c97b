/*
 * Runs the firmware operations on one board. Each event starts a detached coroutine that publishes
 * only its own status field in the state. Download, upload and start go through runHeld: it keeps
 * the screen awake, sets loading, runs the body under the error handler and publishes success or
 * failure. The name read calls the handler itself. The bodies are static and reach the bloc only
 * through a QPointer, so they keep running after the bloc is destroyed and simply stop publishing.
 * Bluetooth paths open an exchange and close it after the work; relay paths send MQTT commands and
 * check each reply's success flag.
 */
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"

#include <cmath>
#include <exception>
#include <memory>

#include <QLoggingCategory>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/failures/firmware_failures.h"
#include "core/extensions/string_extensions.h"
#include "core/platform/notification_plugin.h"
#include "core/platform/screen_wake_lock.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/firmware/utils/firmware_codec.h"
#include "models/mqtt/requests/get_firmware_mqtt_request.h"
#include "models/mqtt/requests/load_firmware_mqtt_request.h"
#include "models/mqtt/requests/set_firmware_mqtt_request.h"
#include "models/mqtt/requests/start_firmware_mqtt_request.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"
#include "services/device_write_journal.h"
#include "services/firmware_service.h"
#include "services/mqtt_service.h"

namespace kelvora {

// With QtFatalMsg as the default threshold, the warning below is disabled unless logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcFirmwareOrchestrator, "kelvora.firmware.orchestrator", QtFatalMsg)

using Type = BluetoothCharacteristicType;

namespace {

// Percent of the work done, halves rounded up.
int percent(qint64 done, qint64 total)
{
    // For example, 1 of 8 is 12.5, which rounds to 13, and 1 of 3 gives 33. Every caller passes a
    // positive total: download checks for it, and the upload callbacks run only for a record or
    // item that exists.
    return static_cast<int>(std::lround(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
}

void requireAcknowledged(const QByteArray &ack)
{
    // The first byte of the reply must be zero. An empty reply counts as a refusal too.
    if (ack.isEmpty() || ack.at(0) != 0)
        throw BluetoothOperationFailure(QStringLiteral("Invalid ACK"));
}

// The records of one acknowledged upload; onAccepted sees the count so far.
struct RecordRun {
    QStringList records;
    std::function<void(int accepted)> onAccepted;
};

QCoro::Task<> sendRecords(std::shared_ptr<RecordRun> run, BleUtils::Send send)
{
    // Records go one at a time, each waiting for its acknowledgement, so the count passed on is
    // the number the board has accepted. The first refusal throws and ends the run.
    for (qsizetype i = 0; i < run->records.size(); ++i) {
        // Checked records are ASCII: one byte a character.
        requireAcknowledged(co_await send(run->records.at(i).toLatin1()));
        run->onAccepted(static_cast<int>(i) + 1);
    }
}

QCoro::Task<> sendStart(BleUtils::Send send)
{
    // The start command is the single byte 0x01, acknowledged in the same way as a record.
    requireAcknowledged(co_await send(QByteArray(1, 0x01)));
}

QCoro::Task<> writeImage(BluetoothExchange *exchange, QString path, std::shared_ptr<RecordRun> run,
                         std::chrono::milliseconds ackTimeout)
{
    // The name goes first: a board left with part of an image reports none.
    co_await exchange->writeCharacteristic(Type::fwName, QByteArray(FirmwareCodec::nameFieldSize, '\0'));
    // The lambda captures the shared run, so the records and the progress callback live as long as
    // the semaphore exchange holds the operation.
    BleUtils::Operation sending = [run](BleUtils::Send send) { return sendRecords(run, std::move(send)); };
    co_await exchange->writeNotifySemaphore(std::move(sending), Type::fwLoad, ackTimeout);
    // The real name is written only after every record has been acknowledged. A throw before this
    // point leaves the blank name that was written first.
    QByteArray name = FirmwareCodec::encodeFirmwareName(FirmwareCodec::firmwareName(path));
    co_await exchange->writeCharacteristic(Type::fwName, std::move(name));
}

QCoro::Task<> startImage(BluetoothExchange *exchange, std::chrono::milliseconds ackTimeout)
{
    BleUtils::Operation sending = &sendStart;
    co_await exchange->writeNotifySemaphore(std::move(sending), Type::fwStart, ackTimeout);
}

} // namespace

FirmwareOrchestratorBloc::FirmwareOrchestratorBloc(ConnectionType connectionType, QString deviceId, Services services,
                                                   Timings timings, QObject *parent)
    : Bloc<State>(initialState(connectionType, std::move(deviceId)), parent), m_services(std::move(services)),
      m_timings(timings)
{
}

FirmwareOrchestratorState FirmwareOrchestratorBloc::initialState(ConnectionType connectionType, QString deviceId)
{
    State state;
    state.connectionType = connectionType;
    state.deviceId = std::move(deviceId);
    return state;
}

void FirmwareOrchestratorBloc::add(FirmwareOrchestratorEvent event)
{
    // Events that arrive after close are dropped, so no handler ever starts on a closed bloc.
    if (isClosed())
        return;
    // Each event type starts its own detached handler. Nothing here queues them, so two events of
    // the same kind can run at the same time.
    std::visit(
        [this](auto &&e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ReadFirmwareNameRequested>)
                runDetached(onReadFirmwareName());
            else if constexpr (std::is_same_v<E, DownloadFirmwareRequested>)
                runDetached(onDownloadFirmware(e.path));
            else if constexpr (std::is_same_v<E, UploadFirmwareRequested>)
                runDetached(onUploadFirmware(e.path));
            else if constexpr (std::is_same_v<E, UpdateFirmwareRequested>)
                runDetached(onUpdateFirmware());
        },
        event);
}

void FirmwareOrchestratorBloc::publishProgress(qint64 done, qint64 total, bool upload)
{
    const int value = percent(done, total);
    // The percentage goes into the upload or the download field. For example, 3 of 8 records gives
    // 37.5, which is stored as 38 in uploadProgress.
    update([value, upload](State &s) { (upload ? s.uploadProgress : s.downloadProgress) = value; });
}

// The long operations

template <class Status>
QCoro::Task<> FirmwareOrchestratorBloc::runHeld(Self self, Status State::*status, int State::*progress,
                                                std::function<QCoro::Task<>()> body,
                                                std::shared_ptr<NotificationPlugin> notifier, OutcomeKeys outcome)
{
    // The wake lock is taken before the closed check and released at the end, so a bloc that is
    // already closed still gets it back.
    co_await ScreenWakeLock::instance().enable();
    // A bloc closed meanwhile starts nothing.
    if (self && !self->isClosed()) {
        // progress is null for the start, which has no percentage.
        self->update([status, progress](State &s) {
            s.*status = Status::loading;
            if (progress)
                s.*progress = 0;
        });
        // The handler sets this local by reference. That is valid because the handler's task is
        // awaited right here.
        bool failed = false;
        co_await ErrorUtils::runWithErrorHandling(
            std::move(body), [self, status, &failed](const CustomException &error, const ApiError *) {
                failed = true;
                if (self) {
                    self->update([status, &error](State &s) {
                        s.*status = Status::failure;
                        s.error = error.clone();
                    });
                }
            });
        // Success is published only when the handler never ran and the bloc still lives.
        if (self && !failed)
            self->update([status](State &s) { s.*status = Status::success; });
        // When the bloc was destroyed during the body, its outcome was never published. With a
        // notifier, the outcome is shown instead under the completed or failed key. Only the
        // upload passes a notifier.
        if (!self && notifier) {
            co_await tellOutcome(notifier, failed ? outcome.failed : outcome.completed);
        }
    }
    co_await ScreenWakeLock::instance().disable();
}

QCoro::Task<> FirmwareOrchestratorBloc::tellOutcome(std::shared_ptr<NotificationPlugin> notifier, QString key)
{
    // A failure to show the notification is only logged, so it never becomes the operation's
    // outcome.
    QCoro::Task<> showing = notifier->show(kelvora::tr(key));
    try {
        co_await std::move(showing);
    } catch (const std::exception &error) {
        qCWarning(lcFirmwareOrchestrator) << "The outcome of a firmware operation could not be shown:" << error.what();
    }
}

// Name read

QCoro::Task<> FirmwareOrchestratorBloc::onReadFirmwareName()
{
    // The name read bypasses runHeld, so it takes no wake lock and has no progress field.
    Self self(this);
    update([](State &s) { s.firmwareNameReadStatus = FirmwareNameReadStatus::loading; });
    // The shared optional stays empty when readName throws, which tells failure from success once
    // the handler is done.
    auto name = std::make_shared<std::optional<QString>>();
    co_await ErrorUtils::runWithErrorHandling(readName(m_services, state().connectionType, state().deviceId, name),
                                              [self](const CustomException &error, const ApiError *) {
                                                  if (self) {
                                                      self->update([&error](State &s) {
                                                          s.firmwareNameReadStatus = FirmwareNameReadStatus::failure;
                                                          s.error = error.clone();
                                                      });
                                                  }
                                              });
    // Success needs both a living bloc and a value written by readName.
    if (self && name->has_value()) {
        self->update([&name](State &s) {
            s.firmwareNameReadStatus = FirmwareNameReadStatus::success;
            s.firmwareName = **name;
        });
    }
}

QCoro::Task<> FirmwareOrchestratorBloc::readName(Services services, ConnectionType connection, QString deviceId,
                                                 std::shared_ptr<std::optional<QString>> into)
{
    if (connection == ConnectionType::bluetooth) {
        // Over Bluetooth, the name is read straight from the name characteristic.
        const QByteArray field = co_await services.bluetooth->readCharacteristic(deviceId, Type::fwName);
        *into = FirmwareCodec::decodeFirmwareName(field);
        co_return;
    }
    const GetFirmwareMqttResponse reply = co_await services.mqtt->sendCommand(GetFirmwareMqttRequest(deviceId));
    // The relay sends the name as a string. Its UTF-16 code units are passed as integers to the
    // decoder that is also used for the Bluetooth field.
    QList<int> codes;
    codes.reserve(reply.name.size());
    for (const QChar unit : reply.name)
        codes.append(unit.unicode());
    *into = FirmwareCodec::decodeFirmwareName(codes);
}

// Download

QCoro::Task<> FirmwareOrchestratorBloc::onDownloadFirmware(QString path)
{
    Self self(this);
    // The body captures copies and self, never this, so it can run after the bloc is gone.
    std::function<QCoro::Task<>()> body = [self, firmware = m_services.firmware, path]() {
        return download(self, firmware, path);
    };
    co_await runHeld(self, &State::firmwareDownloadStatus, &State::downloadProgress, std::move(body));
}

QCoro::Task<> FirmwareOrchestratorBloc::download(Self self, std::shared_ptr<FirmwareService> firmware, QString path)
{
    // Each progress callback checks self, since the download may outlive the bloc.
    ProgressCallback onProgress = [self](qint64 received, qint64 total) {
        // An unknown length shows no progress.
        if (self && total > 0)
            self->publishProgress(received, total, false);
    };
    co_await firmware->download(std::move(path), std::move(onProgress));
}

// Upload

QCoro::Task<> FirmwareOrchestratorBloc::onUploadFirmware(QString path)
{
    Self self(this);
    // Connection, board and timings are copied when the event arrives, so a later change to the
    // state does not redirect an upload that is already running.
    std::function<QCoro::Task<>()> body = [self, services = m_services, connection = state().connectionType,
                                           deviceId = state().deviceId, path, timings = m_timings]() {
        return upload(self, services, connection, deviceId, path, timings);
    };
    co_await runHeld(self, &State::firmwareUploadStatus, &State::uploadProgress, std::move(body), m_services.notifier,
                     {QStringLiteral("notifications.firmware.upload_completed"),
                      QStringLiteral("notifications.firmware.upload_failed")});
}

QCoro::Task<> FirmwareOrchestratorBloc::upload(Self self, Services services, ConnectionType connection,
                                               QString deviceId, QString path, Timings timings)
{
    // The whole file is read and checked before the board hears of it: a
    // damaged image never replaces a working one.
    const QStringList records = co_await services.codec->getFirmwareData(path);
    // The records are checked before the journal mark and before anything is sent, so a bad file
    // throws without touching the board.
    FirmwareCodec::checkRecords(records);
    // The journal entry is begun only for a checked file, and the mark stays in scope for the
    // whole transfer.
    const DeviceWriteJournal::Mark writing =
        DeviceWriteJournal::begin(services.writes.get(), {.kind = DeviceWrite::Kind::firmware,
                                                          .connectionType = connection,
                                                          .deviceId = deviceId,
                                                          .name = FirmwareCodec::firmwareName(path)});
    // Bluetooth receives the records one by one; the relay receives them in groups.
    co_await (
        connection == ConnectionType::bluetooth
            ? uploadOverBluetooth(self, services.bluetooth, std::move(deviceId), std::move(path), records, timings)
            : uploadOverRelay(self, services.mqtt, std::move(deviceId), std::move(path), records));
}

QCoro::Task<> FirmwareOrchestratorBloc::uploadOverBluetooth(Self self, std::shared_ptr<BluetoothService> bluetooth,
                                                            QString deviceId, QString path, QStringList records,
                                                            Timings timings)
{
    // The run sits on the heap because the operation lambda in writeImage shares it.
    auto run = std::make_shared<RecordRun>();
    run->records = std::move(records);
    // total is fixed from the record count before the transfer starts. With 200 records, the 50th
    // acceptance publishes 25.
    run->onAccepted = [self, total = static_cast<int>(run->records.size())](int accepted) {
        if (self)
            self->publishProgress(accepted, total, true);
    };
    BluetoothExchange exchange = co_await bluetooth->openExchange(deviceId);
    QCoro::Task<> work = writeImage(&exchange, std::move(path), run, timings.recordAckTimeout);
    // The work is awaited through the exchange, which gives the connection back whether the work
    // succeeds or throws.
    co_await exchange.closeAfter(std::move(work));
}

QCoro::Task<> FirmwareOrchestratorBloc::uploadOverRelay(Self self, std::shared_ptr<MqttService> relay, QString deviceId,
                                                        QString path, QStringList records)
{
    // Records are packed relayRecordsPerItem to a command. For 20 records that makes 3 items, so
    // progress moves 33, 67, 100.
    const QStringList items = FirmwareCodec::groupRecords(records, relayRecordsPerItem);
    // An empty name is set before any data is sent, so a board left holding part of an image
    // reports no firmware.
    co_await relay->sendCommand(SetFirmwareMqttRequest{.id = deviceId, .name = QString()});
    for (qsizetype i = 0; i < items.size(); ++i) {
        const LoadFirmwareMqttResponse reply =
            co_await relay->sendCommand(LoadFirmwareMqttRequest{.id = deviceId, .load = items.at(i)});
        // A refused item stops the upload before any name is set.
        if (!reply.success)
            throw BluetoothOperationFailure(QStringLiteral("Invalid ACK"));
        if (self)
            self->publishProgress(static_cast<int>(i) + 1, static_cast<int>(items.size()), true);
    }
    const QString name = FirmwareCodec::firmwareName(path);
    co_await relay->sendCommand(SetFirmwareMqttRequest{.id = deviceId, .name = name});
    // A publish has no outcome: a lost name would leave the board naming no
    // firmware for the image it holds.
    auto held = std::make_shared<std::optional<QString>>();
    // The name is read back along the same path the name read uses, with a Services that holds
    // only the relay.
    co_await readName(Services{.mqtt = relay}, ConnectionType::internet, deviceId, held);
    // The expected name goes through an encode and decode round trip, so whatever the encoding
    // does to the name applies to both sides. A missing name compares as an empty string.
    if (held->value_or(QString()) != FirmwareCodec::decodeFirmwareName(FirmwareCodec::encodeFirmwareName(name)))
        throw UnconfirmedFirmwareNameFailure(QStringLiteral("The board does not report the firmware's name"));
}

// Start

QCoro::Task<> FirmwareOrchestratorBloc::onUpdateFirmware()
{
    Self self(this);
    std::function<QCoro::Task<>()> body = [services = m_services, connection = state().connectionType,
                                           deviceId = state().deviceId, timings = m_timings]() {
        return start(services, connection, deviceId, timings);
    };
    // The start has no progress field, so a null member pointer is passed. Its outcome is
    // published but never notified.
    co_await runHeld(self, &State::firmwareUpdateStatus, static_cast<int State::*>(nullptr), std::move(body));
}

QCoro::Task<> FirmwareOrchestratorBloc::start(Services services, ConnectionType connection, QString deviceId,
                                              Timings timings)
{
    // Over Bluetooth, the start waits up to startAckTimeout, far longer than a record, because the
    // board flashes the image before it answers.
    if (connection == ConnectionType::bluetooth) {
        BluetoothExchange exchange = co_await services.bluetooth->openExchange(deviceId);
        QCoro::Task<> work = startImage(&exchange, timings.startAckTimeout);
        co_await exchange.closeAfter(std::move(work));
        co_return;
    }
    const StartFirmwareMqttResponse reply = co_await services.mqtt->sendCommand(StartFirmwareMqttRequest(deviceId));
    // The relay reports a refusal through the reply's success flag, which becomes the same failure
    // as a refusal over Bluetooth.
    if (!reply.success)
        throw BluetoothOperationFailure(QStringLiteral("Invalid ACK"));
}

} // namespace kelvora
