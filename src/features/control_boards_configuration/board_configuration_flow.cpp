/*
 * Builds one visit's flow: a configuration document of its own, a visit named from the device, and
 * an orchestrator given the same services, so the screens and the orchestrator share one document.
 */
#include "features/control_boards_configuration/board_configuration_flow.h"

#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

namespace {

// Replaces whatever document the caller passed with a new, empty one.
BoardConfigurationFlow::Services withDocument(BoardConfigurationFlow::Services services)
{
    services.document = std::make_shared<BoardConfigurationDocument>();
    return services;
}

} // namespace

// Members start in declaration order, so deviceId is still unmoved when the visit is made, and
// m_services already holds the new document when the orchestrator, this flow's child, copies it.
BoardConfigurationFlow::BoardConfigurationFlow(std::optional<ControlBoardInfo> boardInfo,
                                               std::optional<QString> boardId, ConnectionType connectionType,
                                               QString deviceId, Services services, QObject *parent)
    : QObject(parent), m_services(withDocument(std::move(services))), m_visit(DeviceVisit::next(deviceId)),
      m_orchestrator(new BoardConfigurationOrchestratorBloc(std::move(boardInfo), std::move(boardId), connectionType,
                                                            std::move(deviceId), m_services, this))
{
}

BoardConfigurationFlow::~BoardConfigurationFlow()
{
    // Work still waiting for the board ends quietly instead of publishing to
    // screens that are going.
    m_orchestrator->close();
}

} // namespace kelvora
