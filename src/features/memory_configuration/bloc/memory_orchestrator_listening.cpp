// Radio learning and radio search of the memory orchestrator.

#include <QHash>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/error_hooks.h"
#include "features/memory_configuration/bloc/memory_orchestrator_support.h"
#include "features/memory_configuration/exceptions/warnings/remote_warnings.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"
#include "services/remote_service.h"

namespace kelvora {

using namespace memory_orchestrator;
using Type = BluetoothCharacteristicType;

namespace {

// Waiting for a frame with no end of its own: a stop closes the queue.
constexpr std::chrono::hours idleWait{1};

// Pushes each notified frame into the run's queue and closes the queue when the stream ends. The
// queue lives in the Listening run, which also holds this subscription.
std::shared_ptr<ByteStreamSubscription> listen(const ByteStreamPtr &stream, AsyncQueue<QByteArray> *frames)
{
    return std::make_shared<ByteStreamSubscription>(
        stream, [frames](const QByteArray &frame) { frames->push(frame); }, [frames] { frames->close(); });
}

} // namespace

// Stops any earlier learning run before starting a new one. Passing `stopped` as the silence check
// keeps a stopped run from reporting a failure.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::onStartAddRemotes()
{
    Self self(this);
    if (m_learning)
        m_learning->stop();
    auto learning = std::make_shared<Listening>();
    learning->deviceId = state().deviceId;
    learning->timings = m_timings;
    m_learning = learning;
    update([](State &s) { s.addRemoteStatus = AddRemoteStatus::connecting; });
    // A stopped run reports nothing: its status is already back to initial.
    co_await attempt(
        self, listenOnExchange(self, m_services, learning, true),
        [](State &s) { s.addRemoteStatus = AddRemoteStatus::failure; }, [learning] { return learning->stopped; });
    // Clears the pointer only if it still names this run, so a newer run started meanwhile keeps
    // its own.
    if (self && self->m_learning == learning)
        self->m_learning.reset();
}

// One run on its own exchange: subscribed, listened to, and given back
// whatever happened.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::listenOnExchange(Self self, Services services,
                                                                    std::shared_ptr<Listening> run, bool learning)
{
    BluetoothExchange exchange = co_await services.bluetooth->openExchange(run->deviceId);
    bool subscribed = false;
    std::exception_ptr error;
    // Every error is caught so that the subscription is cancelled and the exchange released before
    // the error is rethrown.
    try {
        co_await listenIn(self, services, run, &exchange, &subscribed, learning);
    } catch (...) {
        error = std::current_exception();
    }
    if (run->subscription)
        run->subscription->cancel();
    // `subscribed` tells release whether a subscription on rcTransmission was made and must be
    // undone.
    co_await release(&exchange, subscribed, Type::rcTransmission);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> MemoryConfigurationOrchestratorBloc::listenIn(Self self, Services services,
                                                            std::shared_ptr<Listening> run, BluetoothExchange *exchange,
                                                            bool *subscribed, bool learning)
{
    // A stop that arrived while the exchange was opening ends the run before any subscription is
    // made.
    if (run->stopped)
        co_return;
    ByteStreamPtr stream = co_await exchange->subscribeToNotifications(Type::rcTransmission);
    *subscribed = true;
    run->subscription = listen(stream, &run->frames);
    // A stop that arrived during the subscribe await is honoured at once.
    if (run->stopped) {
        run->subscription->cancel();
        co_return;
    }
    if (learning) {
        co_await learnFrames(self, services, run);
        co_return;
    }
    if (!self)
        co_return;
    self->update([](State &s) { s.findRemoteStatus = FindRemoteStatus::inProgress; });
    // A search waits for a single frame, up to searchTimeout. A decode error propagates and fails
    // the search, and no frame leaves `found` empty.
    std::optional<QByteArray> frame = co_await nextFrame(run, run->timings.searchTimeout);
    if (frame && self && !run->stopped)
        run->found = co_await decodeRemote(services, *frame);
}

QCoro::Task<> MemoryConfigurationOrchestratorBloc::learnFrames(Self self, Services services,
                                                               std::shared_ptr<Listening> learning)
{
    const Timings &timings = learning->timings;
    self->update([](State &s) { s.addRemoteStatus = AddRemoteStatus::inProgress; });
    // The codes already found are seeded as taken, so repeated frames from them are ignored during
    // the first learnWindow.
    QList<Remote> working = self->state().foundRemotes;
    QHash<QString, std::chrono::steady_clock::time_point> taken;
    for (const Remote &remote : working)
        taken.insert(remote.code, timings.now());

    for (;;) {
        // With the hour-long wait, a timeout only loops again; the loop ends on a closed queue, a
        // stop, or a closed bloc.
        std::optional<QByteArray> frame = co_await nextFrame(learning, idleWait);
        if (!self || learning->stopped)
            break;
        if (!frame) {
            if (learning->frames.isClosed())
                break;
            continue;
        }

        std::optional<Remote> remote;
        std::exception_ptr undecodable;
        // An undecodable frame is reported and skipped, and learning goes on.
        co_await decodeFrame(services, *frame, &remote, &undecodable);
        if (undecodable) {
            // A key outside the table: listening goes on.
            ErrorHooks::reportUncaught(undecodable);
            continue;
        }
        if (!self || learning->stopped)
            break;

        const auto now = timings.now();
        for (auto it = taken.begin(); it != taken.end();)
            it = now - it.value() > timings.learnWindow ? taken.erase(it) : std::next(it);
        if (taken.contains(remote->code))
            continue;
        taken.insert(remote->code, now);

        bool linked = false;
        const std::optional<qint64> memoryId =
            services.document->memory() ? services.document->memory()->id : std::nullopt;
        if (memoryId)
            linked = co_await services.remotes->existsInMemory(remote->code, *memoryId);
        if (!self || learning->stopped)
            break;

        // Compared against this run's own list, which started from foundRemotes at the start of
        // the run.
        const bool known = std::any_of(working.cbegin(), working.cend(),
                                       [&remote](const Remote &r) { return r.code == remote->code; });
        if (!linked && !known) {
            working.append(*remote);
            // Replaces foundRemotes with the whole working list.
            self->update([&working](State &s) { s.foundRemotes = working; });
        } else {
            self->update([](State &s) {
                s.addRemoteStatus = AddRemoteStatus::warning;
                s.error = std::make_shared<RemoteAlreadyLinked>(
                    QStringLiteral("Remote is already linked to the current memory."));
            });
            // The warning and the error are emitted first, then the status returns to inProgress;
            // the error stays set.
            self->update([](State &s) { s.addRemoteStatus = AddRemoteStatus::inProgress; });
        }
    }
    // Ending without a stop while the bloc still lives means the frame stream closed, which is
    // reported as a failure.
    if (!learning->stopped && self)
        throw BluetoothOperationFailure(QStringLiteral("The board stopped sending radio frames"));
}

// Catches a decode error into `error` instead of throwing, so the learning loop can skip the frame
// and continue.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::decodeFrame(Services services, QByteArray frame,
                                                               std::optional<Remote> *remote, std::exception_ptr *error)
{
    QCoro::Task<Remote> decoding = decodeRemote(std::move(services), std::move(frame));
    try {
        remote->emplace(co_await std::move(decoding));
    } catch (...) {
        *error = std::current_exception();
    }
}

void MemoryConfigurationOrchestratorBloc::onStopAddRemotes()
{
    // The learning run unsubscribes and closes its own exchange: a request of
    // ours on the device would wait behind that exchange.
    if (m_learning) {
        m_learning->stop();
        m_learning.reset();
    }
    // The status returns to initial even when no learning run exists.
    update([](State &s) { s.addRemoteStatus = AddRemoteStatus::initial; });
}

// Same start sequence as learning, but without a silence check. findRemote returns without a
// result once its run is stopped.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::onStartFindRemote()
{
    Self self(this);
    if (m_search)
        m_search->stop();
    auto search = std::make_shared<Listening>();
    search->deviceId = state().deviceId;
    search->timings = m_timings;
    m_search = search;
    update([](State &s) {
        s.findRemoteStatus = FindRemoteStatus::connecting;
        s.foundRemote.reset();
    });
    co_await attempt(self, findRemote(self, m_services, search),
                     [](State &s) { s.findRemoteStatus = FindRemoteStatus::failure; });
    if (self && self->m_search == search)
        self->m_search.reset();
}

QCoro::Task<> MemoryConfigurationOrchestratorBloc::findRemote(Self self, Services services,
                                                              std::shared_ptr<Listening> search)
{
    co_await listenOnExchange(self, services, search, false);
    if (!self || search->stopped)
        co_return;
    // No frame within searchTimeout (15 s by default) fails the search with a timeout.
    if (!search->found)
        throw BluetoothOperationFailure(QStringLiteral("Timeout while finding remote"));
    self->update([&search](State &s) {
        s.foundRemote = search->found;
        s.findRemoteStatus = FindRemoteStatus::success;
    });
}

// The next frame; none once the run ended or the time ran out.
QCoro::Task<std::optional<QByteArray>> MemoryConfigurationOrchestratorBloc::nextFrame(std::shared_ptr<Listening> run,
                                                                                      std::chrono::milliseconds timeout)
{
    QCoro::Task<std::optional<QByteArray>> next = run->frames.next(timeout);
    std::optional<QByteArray> frame;
    try {
        frame = co_await std::move(next);
    } catch (const TimeoutError &) {
    }
    co_return frame;
}

// Keeps, in their current order, the found remotes whose code matches a non-virtual remote in
// `remotes`. For example, if A and B were found and the list holds only a non-virtual A, only A
// remains.
void MemoryConfigurationOrchestratorBloc::onRefreshFoundRemotes(const QList<Remote> &remotes)
{
    QList<Remote> kept;
    for (const Remote &found : state().foundRemotes) {
        const bool present = std::any_of(remotes.cbegin(), remotes.cend(), [&found](const Remote &r) {
            return r.type != RemoteType::virtual_ && r.code == found.code;
        });
        if (present)
            kept.append(found);
    }
    update([&kept](State &s) { s.foundRemotes = kept; });
}

} // namespace kelvora
