#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include "core/presentation/bloc/state_holder.h"
#include "core/utils/async_mutex.h"
#include "core/utils/error_utils.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_event.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_state.h"

namespace kelvora {

// The configuration of one connected board, shared by the summary and every
// screen opened from it: reads the block into the HexConfigurationCodec,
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
public:
    BoardConfigurationOrchestratorBloc(std::optional<ControlBoardInfo> boardInfo, std::optional<QString> boardId,
                                       ConnectionType connectionType, QString deviceId, QObject *parent = nullptr);
    ~BoardConfigurationOrchestratorBloc() override;

    void add(BoardConfigurationOrchestratorEvent event);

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

    static QCoro::Task<> readConfiguration(Self self, State board);
    static QCoro::Task<> readDiagnostics(Self self, State board);
    static QCoro::Task<> writeParameters(Self self, State board);
    static QCoro::Task<> writePassword(Self self, State board, QString password);
    static QCoro::Task<> saveConfiguration(Self self, State board, QString name, QString address);

    // The banks as the board last gave or confirmed them, apart from the
    // codec, which holds the edits (and a loaded entry) still to be written.
    struct BoardBanks {
        QStringList first;
        std::optional<QStringList> second;
    };
    // Refuses with StaleConfigurationFailure when the board holds another
    // block than the edits were made on (a firmware update restarts a board
    // with its own block, another technician may have written it).
    static QCoro::Task<> requireUnchanged(State board, BoardBanks read);

    // Shared with the handlers, so one that still waits for its turn when
    // the bloc goes finds the lock alive.
    std::shared_ptr<AsyncMutex> m_boardTurn = std::make_shared<AsyncMutex>();
    std::optional<BoardBanks> m_boardBanks;
};

} // namespace kelvora
