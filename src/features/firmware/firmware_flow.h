#pragma once

#include <memory>

#include <QObject>

#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "features/firmware/firmware_board.h"

namespace kelvora {

class FirmwareCubit;

// One visit of a board's firmware: the orchestrator its screens share and
// what they build their own holders with. The screens hold it shared, so it
// goes with the last of them; an upload still running then finishes on its
// own and tells its outcome through the notifier.
class FirmwareFlow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareFlow)
public:
    using Services = FirmwareOrchestratorBloc::Services;

    // Asks the board what it runs at once: every screen of the visit shows
    // or decides by it.
    FirmwareFlow(FirmwareBoard board, Services services, FirmwareOrchestratorTimings timings = {});
    ~FirmwareFlow() override;

    const FirmwareBoard &board() const { return m_board; }
    FirmwareOrchestratorBloc *orchestrator() const { return m_orchestrator; }
    // A new list of one level of the firmware tree, owned by `owner`.
    FirmwareCubit *newLevel(QObject *owner) const;

private:
    FirmwareBoard m_board;
    std::shared_ptr<FirmwareService> m_firmware;
    FirmwareOrchestratorBloc *m_orchestrator;
};

} // namespace kelvora
