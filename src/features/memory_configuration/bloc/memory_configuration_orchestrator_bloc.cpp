/*
 * Drives the memory configuration flow. add() sends each event variant to a handler, running the
 * async ones detached and applying the rest to the state at once. The memory_orchestrator helpers
 * decode remote data with the stored default channels, judge a device ack, release a Bluetooth
 * exchange and send a slot run's requests one by one. The learning and search listeners are
 * stopped when the bloc closes or is destroyed, and attempt() turns a failed step into a failure
 * state.
 */
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"

#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/memory_configuration/bloc/memory_orchestrator_support.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/settings_service.h"

namespace kelvora {

// Off by default, as every category; codes never go into it: they open gates.
Q_LOGGING_CATEGORY(lcMemoryConfiguration, "kelvora.memory_configuration", QtFatalMsg)

namespace memory_orchestrator {

QCoro::Task<Remote> decodeRemote(Services services, QByteArray data, RemoteParseOptions options)
{
    QMap<int, int> channels;
    // Channels come from the settings only when the record channel is not kept; otherwise the
    // parser gets an empty map.
    if (!options.keepRecordChannel) {
        channels = co_await services.settings->getRemotesDefaultConfiguration();
    }
    co_return services.remoteCodec->parseRemoteData(data, options, channels);
}

bool accepted(const QByteArray &ack)
{
    // An empty ack is never accepted; otherwise only a first byte of zero is.
    return !ack.isEmpty() && ack.at(0) == 0;
}

QCoro::Task<> release(BluetoothExchange *exchange, bool subscribed, BluetoothCharacteristicType type)
{
    if (subscribed) {
        // Unsubscribe failures are swallowed so the exchange is still closed; a failure of close
        // itself propagates.
        QCoro::Task<> unsubscribing = exchange->unsubscribeFromNotifications(type);
        try {
            co_await std::move(unsubscribing);
        } catch (...) {
        }
    }
    co_await exchange->close();
}

namespace {
QCoro::Task<> sendAll(std::shared_ptr<SlotRun> run, BleUtils::Send send)
{
    // Requests go out strictly in order, each awaited before the next, so replies line up with
    // requests by index and onReply gets that index with its reply.
    for (qsizetype i = 0; i < run->requests.size(); ++i) {
        run->replies.append(co_await send(run->requests.at(i)));
        if (run->onReply)
            run->onReply(i, run->replies.last());
    }
}
} // namespace

BleUtils::Operation sendingAll(std::shared_ptr<SlotRun> run)
{
    // The lambda holds the shared run, so its requests and replies stay alive while the operation
    // runs.
    return [run](BleUtils::Send send) { return sendAll(run, std::move(send)); };
}

} // namespace memory_orchestrator

MemoryConfigurationOrchestratorBloc::MemoryConfigurationOrchestratorBloc(QString deviceId,
                                                                         ConnectionType connectionType,
                                                                         bool isConnected, Services services,
                                                                         Timings timings, QObject *parent)
    : Bloc<State>(State::initial(std::move(deviceId), isConnected, connectionType), parent),
      m_services(std::move(services)), m_timings(std::move(timings))
{
    // Closing stops the listeners, so none keeps running on a closed bloc.
    QObject::connect(this, &StateHolderBase::closed, this, [this] { endListening(); });
}

MemoryConfigurationOrchestratorBloc::~MemoryConfigurationOrchestratorBloc()
{
    // The base closes on destruction, after these members are gone.
    QObject::disconnect(this, &StateHolderBase::closed, this, nullptr);
    endListening();
}

void MemoryConfigurationOrchestratorBloc::endListening()
{
    // Each listener is stopped before it is released; once both are null, a second call does
    // nothing.
    if (m_learning)
        m_learning->stop();
    if (m_search)
        m_search->stop();
    m_learning.reset();
    m_search.reset();
}

QCoro::Task<bool> MemoryConfigurationOrchestratorBloc::attempt(Self self, QCoro::Task<> work, MarkFailed markFailed,
                                                               std::function<bool()> silenced)
{
    // Stays true unless the handler runs. When self tests false or silenced returns true, the step
    // still reports failure but the state is left as it was; otherwise markFailed marks the step
    // and the error is copied in.
    bool succeeded = true;
    co_await ErrorUtils::runWithErrorHandling(std::move(work), [&](const CustomException &error, const ApiError *) {
        succeeded = false;
        if (!self || (silenced && silenced()))
            return;
        self->update([&](State &s) {
            markFailed(s);
            s.error = error.clone();
        });
    });
    co_return succeeded;
}

void MemoryConfigurationOrchestratorBloc::add(MemoryConfigurationOrchestratorEvent event)
{
    // Events that arrive after close are dropped.
    if (isClosed())
        return;
    std::visit(
        [this](auto &&e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, StartAddRemotesOperation>)
                runDetached(onStartAddRemotes());
            else if constexpr (std::is_same_v<E, StartFindRemoteOperation>)
                runDetached(onStartFindRemote());
            else if constexpr (std::is_same_v<E, StopAddRemotesOperation>)
                onStopAddRemotes();
            else if constexpr (std::is_same_v<E, ResetFoundRemotes>)
                update([](State &s) { s.foundRemotes = {}; });
            else if constexpr (std::is_same_v<E, PrepareMemoryImportOperation>)
                runDetached(onPrepareMemoryImport());
            else if constexpr (std::is_same_v<E, StartMemoryImportOperation>)
                runDetached(onStartMemoryImport());
            else if constexpr (std::is_same_v<E, StartVirtualRemoteLinkingOperation>)
                runDetached(onStartVirtualRemoteLinking(e.code));
            else if constexpr (std::is_same_v<E, SaveMemoryConfigurationRequested>)
                runDetached(onSaveMemoryConfiguration(e.memory, e.password));
            else if constexpr (std::is_same_v<E, RequestPasswordForLockedMemory>)
                runDetached(onRequestPassword());
            else if constexpr (std::is_same_v<E, ResetOrchestratorState>) {
                m_keptHere = false;
                safeEmit(state().reset());
            } else if constexpr (std::is_same_v<E, FetchEeTypeRequested>)
                runDetached(onFetchEeType());
            else if constexpr (std::is_same_v<E, RefreshFoundRemotes>)
                onRefreshFoundRemotes(e.remotes);
            else if constexpr (std::is_same_v<E, PasswordVerificationFailed>)
                update([](State &s) {
                    // A rejected password fails both import and save and drops the retrieved
                    // password.
                    s.importMemoryStatus = ImportMemoryStatus::failure;
                    s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::failure;
                    s.retrievedPassword.reset();
                });
        },
        event);
}

} // namespace kelvora
