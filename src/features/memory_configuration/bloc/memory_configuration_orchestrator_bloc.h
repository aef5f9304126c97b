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
class BluetoothService;
class DeviceWriteJournal;
class MemoryCodec;
class MemoryConfigurationDocument;
class MemoryService;
class MqttService;
class RemoteCodec;
class RemoteService;
class SettingsService;
class UserService;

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
// gives the connection back on every path. Each operation lives in its own
// file (memory_orchestrator_*.cpp); all of them fail through attempt().
class MemoryConfigurationOrchestratorBloc final : public Bloc<MemoryConfigurationOrchestratorState> {
public:
    using Timings = MemoryConfigurationTimings;
    struct Services {
        std::shared_ptr<BluetoothService> bluetooth;
        std::shared_ptr<MqttService> mqtt;
        std::shared_ptr<MemoryService> memories;
        std::shared_ptr<RemoteService> remotes;
        std::shared_ptr<SettingsService> settings;
        std::shared_ptr<UserService> users;
        std::shared_ptr<const MemoryCodec> memoryCodec;
        std::shared_ptr<const RemoteCodec> remoteCodec;
        // Read for the memory's id while learning and its lock change on a write.
        std::shared_ptr<const MemoryConfigurationDocument> document;
        // Notes each memory write while it runs; may be none.
        std::shared_ptr<DeviceWriteJournal> writes;
    };

    MemoryConfigurationOrchestratorBloc(QString deviceId, ConnectionType connectionType, bool isConnected,
                                        Services services, Timings timings = {}, QObject *parent = nullptr);
    ~MemoryConfigurationOrchestratorBloc() override;

    void add(MemoryConfigurationOrchestratorEvent event);
    // The receiver's kept write is one this visit kept of the memory it
    // writes: writing that memory again settles it, whatever was changed since.
    bool keptWriteHere() const { return m_keptHere; }

private:
    struct Listening;
    using Self = QPointer<MemoryConfigurationOrchestratorBloc>;
    using MarkFailed = std::function<void(State &)>;

    template <class Change> void update(Change change)
    {
        State next = state();
        change(next);
        safeEmit(std::move(next));
    }
    void endListening();
    // The one failure path: awaits the work; a failure marks the operation's
    // status, keeps the failure in the state and gives false. A run that
    // `silenced` says is over reports nothing.
    static QCoro::Task<bool> attempt(Self self, QCoro::Task<> work, MarkFailed markFailed,
                                     std::function<bool()> silenced = {});

    // Radio learning and search (memory_orchestrator_listening.cpp).
    QCoro::Task<> onStartAddRemotes();
    QCoro::Task<> onStartFindRemote();
    void onStopAddRemotes();
    void onRefreshFoundRemotes(const QList<Remote> &remotes);
    static QCoro::Task<> listenOnExchange(Self self, Services services, std::shared_ptr<Listening> run, bool learning);
    static QCoro::Task<> learnFrames(Self self, Services services, std::shared_ptr<Listening> learning);
    static QCoro::Task<> findRemote(Self self, Services services, std::shared_ptr<Listening> search);
    static QCoro::Task<> listenIn(Self self, Services services, std::shared_ptr<Listening> run,
                                  BluetoothExchange *exchange, bool *subscribed, bool learning);
    static QCoro::Task<std::optional<QByteArray>> nextFrame(std::shared_ptr<Listening> run,
                                                            std::chrono::milliseconds timeout);
    static QCoro::Task<> decodeFrame(Services services, QByteArray frame, std::optional<Remote> *remote,
                                     std::exception_ptr *error);

    // Import, the memory password and status bytes (memory_orchestrator_import.cpp).
    QCoro::Task<> onPrepareMemoryImport();
    QCoro::Task<> onStartMemoryImport();
    QCoro::Task<> onRequestPassword();
    QCoro::Task<> onFetchEeType();
    static QCoro::Task<QList<QByteArray>> readMemoryOverBluetooth(Self self, Services services, QString deviceId,
                                                                  std::chrono::milliseconds ackTimeout);
    static QCoro::Task<QList<QByteArray>> readMemoryOverRelay(Self self, Services services, QString deviceId);
    static QCoro::Task<QList<Remote>> decodeImported(Services services, QList<Remote> found, QList<QByteArray> records);
    static QCoro::Task<> prepareImport(Self self, Services services, ConnectionType path, QString deviceId);
    static QCoro::Task<QByteArray> readStatusBytes(Services services, ConnectionType path, QString deviceId);
    static QCoro::Task<QString> readPassword(Services services, ConnectionType path, QString deviceId,
                                             bool isConnected);
    static QCoro::Task<> importMemory(Self self, Services services, ConnectionType path, QString deviceId,
                                      std::chrono::milliseconds ackTimeout);

    // Virtual-remote linking (memory_orchestrator_linking.cpp).
    QCoro::Task<> onStartVirtualRemoteLinking(QString code);
    static QCoro::Task<> linkVirtualRemote(Services services, QString deviceId, QString code,
                                           std::chrono::milliseconds ackTimeout);

    // Saving (memory_orchestrator_save.cpp).
    QCoro::Task<> onSaveMemoryConfiguration(Memory memory, std::optional<QString> password);
    // `reached` is set once a slot may have reached the receiver.
    static QCoro::Task<> writeMemory(Self self, Services services, State board, Memory memory,
                                     std::optional<QString> password, std::chrono::milliseconds ackTimeout,
                                     bool *reached);
    static QCoro::Task<> saveMemory(Self self, Services services, State board, Memory memory,
                                    std::optional<QString> password, std::chrono::milliseconds ackTimeout);

    Services m_services;
    Timings m_timings;
    // The running radio learning and search, ended by stop and by close.
    std::shared_ptr<Listening> m_learning;
    std::shared_ptr<Listening> m_search;
    // One save at a time: a second one beside it would write the receiver
    // twice over and store a new memory twice.
    bool m_saving = false;
    bool m_keptHere = false;
};

} // namespace kelvora
