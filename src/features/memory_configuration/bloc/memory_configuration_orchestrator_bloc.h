#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/bloc/state_holder.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_event.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_state.h"

namespace kelvora {

class BluetoothExchange;

struct MemoryConfigurationTimings {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    Clock now = [] { return std::chrono::steady_clock::now(); };
    // A code is taken at most once in this window while learning.
    std::chrono::milliseconds learnWindow{2000};
    std::chrono::milliseconds searchTimeout{15000};
    std::chrono::milliseconds linkAckTimeout{30000};
    std::chrono::milliseconds slotAckTimeout{10000};
};

// The work on one board's receiver memory: import, radio learning and search,
// virtual-remote linking, the memory password and status bytes, and writing
// the memory back before it is stored. Events are handled at once, also
// while another handler runs; radio learning runs until it is stopped or the
// bloc closes. Every operation that connects holds one BluetoothExchange and
// gives the connection back on every path.
class MemoryConfigurationOrchestratorBloc final : public Bloc<MemoryConfigurationOrchestratorState> {
public:
    using Timings = MemoryConfigurationTimings;

    MemoryConfigurationOrchestratorBloc(QString deviceId, ConnectionType connectionType, bool isConnected,
                                        Timings timings = {}, QObject *parent = nullptr);
    ~MemoryConfigurationOrchestratorBloc() override;

    void add(MemoryConfigurationOrchestratorEvent event);

private:
    struct Listening;
    using Self = QPointer<MemoryConfigurationOrchestratorBloc>;

    template <class Change> void update(Change change)
    {
        State next = state();
        change(next);
        safeEmit(std::move(next));
    }
    void endListening();

    QCoro::Task<> onStartAddRemotes();
    QCoro::Task<> onStartFindRemote();
    void onStopAddRemotes();
    QCoro::Task<> onPrepareMemoryImport();
    QCoro::Task<> onStartMemoryImport();
    QCoro::Task<> onStartVirtualRemoteLinking(QString code);
    QCoro::Task<> onSaveMemoryConfiguration(Memory memory, std::optional<QString> password);
    QCoro::Task<> onRequestPassword();
    QCoro::Task<> onFetchEeType();
    void onRefreshFoundRemotes(const QList<Remote> &remotes);

    static QCoro::Task<> learn(Self self, std::shared_ptr<Listening> learning);
    static QCoro::Task<> learnFrames(Self self, std::shared_ptr<Listening> learning);
    static QCoro::Task<> findRemote(Self self, std::shared_ptr<Listening> search);
    static QCoro::Task<> listenIn(Self self, std::shared_ptr<Listening> run, BluetoothExchange *exchange,
                                  bool *subscribed, bool learning);
    static QCoro::Task<std::optional<QByteArray>> nextFrame(std::shared_ptr<Listening> run,
                                                            std::chrono::milliseconds timeout);
    static QCoro::Task<> decodeFrame(QByteArray frame, std::optional<Remote> *remote, std::exception_ptr *error);
    static QCoro::Task<QList<QByteArray>> readMemoryOverBluetooth(Self self, QString deviceId,
                                                                  std::chrono::milliseconds ackTimeout);
    static QCoro::Task<QList<QByteArray>> readMemoryOverRelay(Self self, QString deviceId);
    static QCoro::Task<QList<Remote>> decodeImported(QList<Remote> found, QList<QByteArray> records);
    static QCoro::Task<> prepareImport(Self self, ConnectionType path, QString deviceId);
    static QCoro::Task<QByteArray> readStatusBytes(ConnectionType path, QString deviceId);
    static QCoro::Task<QString> readPassword(ConnectionType path, QString deviceId, bool isConnected);
    static QCoro::Task<> importMemory(Self self, ConnectionType path, QString deviceId,
                                      std::chrono::milliseconds ackTimeout);
    static QCoro::Task<bool> linkVirtualRemote(QString deviceId, QString code, std::chrono::milliseconds ackTimeout);
    static QCoro::Task<> writeMemory(Self self, State board, Memory memory, std::optional<QString> password,
                                     std::chrono::milliseconds ackTimeout);
    static QCoro::Task<bool> saveMemory(Self self, State board, Memory memory, std::optional<QString> password,
                                        std::chrono::milliseconds ackTimeout);

    Timings m_timings;
    // The running radio learning and search, ended by stop and by close.
    std::shared_ptr<Listening> m_learning;
    std::shared_ptr<Listening> m_search;
};

} // namespace kelvora
