/*
 * Turns a Bluetooth scan into a list state. Each request starts a ScanRun: the stream's
 * deviceFound and errorOccurred signals push into the run's queue, and the scan coroutine drains
 * that queue in order. It adds boards not yet listed by id and marks failures, while the idle
 * timer, re-armed on each board, closes the queue to end the listing. A newer request, or closing
 * the bloc, ends the current run; closing also sends a stop to the service. Coroutines hold the
 * bloc through a QPointer and check it after each await.
 */
#include "features/control_boards_discovery/bloc/bluetooth_discovery_bloc.h"

#include <variant>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/utils/async.h"
#include "core/utils/async_queue.h"
#include "core/utils/error_utils.h"
#include "repositories/bluetooth_repository/scan_result_stream.h"
#include "services/bluetooth_service.h"
#include "services/sync_worker.h"

namespace kelvora {

namespace {
// Longer than any scan: the idle timer ends the list well before.
constexpr std::chrono::hours backstop{1};

// Holds the service until the stop has gone out.
QCoro::Task<> stopScanning(std::shared_ptr<BluetoothService> bluetooth)
{
    // The service comes in by value, so it stays alive across the await.
    co_await bluetooth->stopScan();
}
} // namespace

// One listing: the stream's boards and errors in arrival order, until the
// idle timer or a later request ends it.
struct BluetoothDiscoveryBloc::ScanRun {
    // A board or an error message, kept in arrival order.
    AsyncQueue<std::variant<CustomBluetoothDevice, QString>> events;
    QList<QMetaObject::Connection> connections;
    // Raised on each arming; only the timer that holds the latest value acts.
    quint64 idleToken = 0;
    bool ended = false;

    void end()
    {
        // Set first, so coroutines that resume later see that the run is over.
        ended = true;
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            QObject::disconnect(connection);
        connections.clear();
        events.close();
    }
};

BluetoothDiscoveryBloc::BluetoothDiscoveryBloc(std::shared_ptr<BluetoothService> bluetooth,
                                               std::shared_ptr<WorkerClock> clock, QObject *parent)
    : Bloc<BluetoothDiscoveryState>(BluetoothDiscoveryState{}, parent), m_bluetooth(std::move(bluetooth)),
      m_clock(clock ? std::move(clock) : WorkerClock::system())
{
    connect(this, &StateHolderBase::closed, this, &BluetoothDiscoveryBloc::onClosed);
}

BluetoothDiscoveryBloc::~BluetoothDiscoveryBloc()
{
    close();
}

void BluetoothDiscoveryBloc::onClosed()
{
    if (m_run)
        m_run->end();
    m_run.reset();
    // The stop goes out even when no run is active. It runs detached because a slot cannot await.
    runDetached(stopScanning(m_bluetooth));
}

void BluetoothDiscoveryBloc::add(BluetoothDiscoverySubmitted)
{
    // A closed bloc ignores requests.
    if (isClosed())
        return;
    runDetached(onSubmitted(this));
}

void BluetoothDiscoveryBloc::armIdleTimer(const std::shared_ptr<ScanRun> &run)
{
    // Example: arming at start gives token 1, and a board found 4 s later gives token 2. The first
    // timer then sees 1 ≠ 2 and does nothing, so the listing ends 10 s after the last board. The
    // weak_ptr keeps the timer from holding the run alive.
    const quint64 token = ++run->idleToken;
    m_clock->singleShot(idleTimeout, [weak = std::weak_ptr<ScanRun>(run), token] {
        if (const std::shared_ptr<ScanRun> current = weak.lock(); current && current->idleToken == token)
            current->events.close();
    });
}

QCoro::Task<> BluetoothDiscoveryBloc::onSubmitted(Self self)
{
    // One listing at a time: a new request ends the one under way.
    if (self->m_run)
        self->m_run->end();
    auto run = std::make_shared<ScanRun>();
    self->m_run = run;
    // Only the status changes; boards listed by an earlier run stay in the list.
    self->update([](State &s) { s.status = BluetoothDiscoveryStatus::scanning; });

    co_await ErrorUtils::runWithErrorHandling(scan(self, run, self->m_bluetooth),
                                              [self, run](const CustomException &error, const ApiError *) {
                                                  // A run that was already ended or superseded reports
                                                  // no failure.
                                                  if (!self || run->ended)
                                                      return;
                                                  self->update([&error](State &s) {
                                                      s.status = BluetoothDiscoveryStatus::failure;
                                                      s.exception = error.clone();
                                                  });
                                              });
    // A newer request may already have replaced m_run; only this run's own slot is cleared.
    if (self && self->m_run == run)
        self->m_run.reset();
    // Disconnects the signals on every way out, including after an error.
    run->end();
}

QCoro::Task<> BluetoothDiscoveryBloc::scan(Self self, std::shared_ptr<ScanRun> run,
                                           std::shared_ptr<BluetoothService> bluetooth)
{
    // Said plainly rather than as a failed operation.
    if (!bluetooth->isBluetoothAvailable())
        throw BluetoothNotAvailableFailure(QStringLiteral("Bluetooth is not available"));

    ScanResultStream *stream = bluetooth->scanResultStream();
    // Each connection is kept so end() can cut it. The stream is the context, so the connections
    // also drop with the stream.
    run->connections.append(QObject::connect(stream, &ScanResultStream::deviceFound, stream,
                                             [run](const CustomBluetoothDevice &device) { run->events.push(device); }));
    run->connections.append(QObject::connect(stream, &ScanResultStream::errorOccurred, stream,
                                             [run](const QString &message) { run->events.push(message); }));
    co_await bluetooth->startScan();
    // The bloc may be gone, or the run ended, while the scan was starting.
    if (!self || run->ended)
        co_return;
    self->armIdleTimer(run);

    for (;;) {
        std::optional<std::variant<CustomBluetoothDevice, QString>> event;
        QCoro::Task<std::optional<std::variant<CustomBluetoothDevice, QString>>> next = run->events.next(backstop);
        try {
            // Waits up to the one-hour backstop; on TimeoutError the event stays empty and the
            // loop stops.
            event = co_await std::move(next);
        } catch (const TimeoutError &) {
        }
        if (!event || !self || run->ended)
            break;
        if (const auto *device = std::get_if<CustomBluetoothDevice>(&*event)) {
            // Only boards re-arm the idle timer; errors do not.
            self->armIdleTimer(run);
            self->update([device](State &s) {
                // Boards are matched by id; the first one seen for an id is kept.
                const bool known = std::any_of(s.devices.cbegin(), s.devices.cend(),
                                               [device](const CustomBluetoothDevice &d) { return d.id == device->id; });
                if (!known)
                    s.devices.append(*device);
            });
        } else {
            // The scan goes on after a failure of its stream.
            const QString message = std::get<QString>(*event);
            // Marks failure but keeps reading. If the loop later ends unsuperseded, the status
            // becomes success while the exception stays set.
            self->update([&message](State &s) {
                s.status = BluetoothDiscoveryStatus::failure;
                s.exception = std::make_shared<UnknownFailure>(message);
            });
        }
    }
    if (self && !run->ended)
        self->update([](State &s) { s.status = BluetoothDiscoveryStatus::success; });
}

} // namespace kelvora
