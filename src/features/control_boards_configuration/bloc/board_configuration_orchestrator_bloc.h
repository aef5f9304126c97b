#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include "core/config/build_variant.h"
#include "core/presentation/bloc/state_holder.h"
#include "core/utils/async_mutex.h"
#include "core/utils/error_utils.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_event.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_state.h"

namespace kelvora {

class AppService;
class BluetoothService;
class BoardConfigurationDocument;
class ControlBoardEntryService;
class ControlBoardModelService;
class DeviceWriteJournal;
class GatewayService;
class MqttService;
class UserService;

// The configuration of one connected board, shared by the summary and every
// screen opened from it: reads the block into the configuration document,
// reads diagnostics, writes the block and the board password back and saves
// the block as a board entry. Bluetooth or the relay, by connection type.
// Writes and saves need this board's complete block: before a block write
// the banks are read again and must be as they were read, and a write through
// the relay, which a publish cannot tell, is read back and compared.
//
// Events are taken at once, but the board exchanges of this session run one
// after the other: a request that arrives while another runs publishes its
// loading status and waits for its turn.
class BoardConfigurationOrchestratorBloc final : public Bloc<BoardConfigurationOrchestratorState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardConfigurationOrchestratorBloc)
public:
    struct Services {
        std::shared_ptr<BluetoothService> bluetooth;
        std::shared_ptr<MqttService> mqtt;
        std::shared_ptr<ControlBoardModelService> models;
        std::shared_ptr<UserService> users;
        std::shared_ptr<GatewayService> gateways;
        std::shared_ptr<ControlBoardEntryService> entries;
        std::shared_ptr<AppService> app;
        std::shared_ptr<BoardConfigurationDocument> document;
        // The earlier build saves over the internet only through a known gateway.
        BuildVariant variant = BuildVariant::current;
        // Notes each board write while it runs; may be none.
        std::shared_ptr<DeviceWriteJournal> writes;
    };

    BoardConfigurationOrchestratorBloc(std::optional<ControlBoardInfo> boardInfo, std::optional<QString> boardId,
                                       ConnectionType connectionType, QString deviceId, Services services,
                                       QObject *parent = nullptr);
    ~BoardConfigurationOrchestratorBloc() override;

    void add(BoardConfigurationOrchestratorEvent event);

    // The code that opens the advanced mode, from the application's
    // properties: its first six characters, none when it is shorter or absent.
    QCoro::Task<std::optional<QString>> advancedModeCode() const;

private:
    using Self = QPointer<BoardConfigurationOrchestratorBloc>;
    using Mark = std::function<void(State &)>;

    template <class Change> void update(Change change)
    {
        State next = state();
        change(next);
        safeEmit(std::move(next));
    }
    // Publishes the failure with the status that mark sets.
    static ErrorUtils::FailureHandler failingWith(Self self, Mark mark);

    QCoro::Task<> onConfigurationRequested();
    QCoro::Task<> onDiagnosticsRequested();
    QCoro::Task<> onSaveParametersRequested();
    QCoro::Task<> onSavePasswordRequested(QString password);
    QCoro::Task<> onSaveConfigurationRequested(QString name, QString address);

    static QCoro::Task<> readConfiguration(Self self, Services services, State board);
    static QCoro::Task<> readDiagnostics(Self self, Services services, State board);
    static QCoro::Task<> writeParameters(Self self, Services services, State board);
    static QCoro::Task<> writePassword(Self self, Services services, State board, QString password);
    static QCoro::Task<> saveConfiguration(Self self, Services services, State board, QString name, QString address);
    static QCoro::Task<std::optional<QString>> readAdvancedModeCode(std::shared_ptr<AppService> app);

    // The banks as the board last gave or confirmed them, apart from the
    // document, which holds the edits (and a loaded entry) still to be written.
    struct BoardBanks {
        QStringList first;
        std::optional<QStringList> second;
    };
    // The banks this session last sent, whether or not the board confirmed them.
    struct SentBanks {
        std::optional<QStringList> first;
        std::optional<QStringList> second;
    };
    // Refuses with StaleConfigurationFailure when the board holds another
    // block than the edits were made on (a firmware update restarts a board
    // with its own block, another technician may have written it). A bank
    // this session sent itself is no one else's change: a write that reached
    // the board unconfirmed can be repeated.
    static QCoro::Task<> requireUnchanged(Services services, State board, BoardBanks read, SentBanks sent);

    Services m_services;

    // Shared with the handlers, so one that still waits for its turn when
    // the bloc goes finds the lock alive.
    std::shared_ptr<AsyncMutex> m_boardTurn = std::make_shared<AsyncMutex>();
    std::optional<BoardBanks> m_boardBanks;
    SentBanks m_sentBanks;
};

} // namespace kelvora
