#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "core/utils/device_visit.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"

namespace kelvora {

class BoardConfigurationDocument;

// One visit to a connected board's configuration, from its summary to the
// last screen opened from it: the orchestrator those screens share, the
// visit's own configuration document and the services they work with.
// Each screen of the visit holds the flow, so it lives exactly as long as
// one of them is open; the next visit to the summary starts another, with a
// document of its own, even for the same board.
class BoardConfigurationFlow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardConfigurationFlow)
public:
    using Services = BoardConfigurationOrchestratorBloc::Services;

    // services' document is the flow's own, whatever services holds.
    BoardConfigurationFlow(std::optional<ControlBoardInfo> boardInfo, std::optional<QString> boardId,
                           ConnectionType connectionType, QString deviceId, Services services,
                           QObject *parent = nullptr);
    ~BoardConfigurationFlow() override;

    BoardConfigurationOrchestratorBloc *orchestrator() const { return m_orchestrator; }
    const std::shared_ptr<BoardConfigurationDocument> &document() const { return m_services.document; }
    const Services &services() const { return m_services; }
    // The board the visit is for.
    const QString &deviceId() const { return m_visit.deviceId; }
    // The visit, as its later routes name it.
    const DeviceVisit &visit() const { return m_visit; }

private:
    Services m_services;
    DeviceVisit m_visit;
    BoardConfigurationOrchestratorBloc *m_orchestrator;
};

} // namespace kelvora
