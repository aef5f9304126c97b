/*
 * Builds one visit's orchestrator for the board, asks it for the board's firmware name right away,
 * closes it on destruction, and makes level cubits over the same firmware service.
 */
#include "features/firmware/firmware_flow.h"

#include "features/firmware/bloc/firmware_cubit.h"

namespace kelvora {

// The members are initialised in declaration order. m_firmware copies the service from `services`
// before the orchestrator's initialiser moves `services` away, and the orchestrator reads m_board
// after it is set.
FirmwareFlow::FirmwareFlow(FirmwareBoard board, Services services, FirmwareOrchestratorTimings timings)
    : m_board(std::move(board)), m_firmware(services.firmware),
      m_orchestrator(
          new FirmwareOrchestratorBloc(m_board.connectionType, m_board.deviceId, std::move(services), timings, this))
{
    m_orchestrator->add(ReadFirmwareNameRequested{});
}

FirmwareFlow::~FirmwareFlow()
{
    // Work still running finishes without publishing.
    m_orchestrator->close();
}

FirmwareCubit *FirmwareFlow::newLevel(QObject *owner) const
{
    return new FirmwareCubit(m_firmware, owner);
}

} // namespace kelvora
