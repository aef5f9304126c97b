/*
 * Uploads one downloaded file through FirmwareOperationScreen. The first show schedules begin()
 * once, request sends UploadFirmwareRequested with the entry's path, and phaseOf reads the bloc's
 * upload status. On success, if this screen is still on top, the router replaces it with the
 * detail route for the flow's board and the entry's name.
 */
#include "features/firmware/presentation/screens/firmware_upload_screen.h"

#include <QTimer>

#include "core/routing/app_router.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "features/firmware/presentation/firmware_routes.h"

namespace kelvora {

FirmwareUploadScreen::FirmwareUploadScreen(FileSystemEntry entry, std::shared_ptr<FirmwareFlow> flow, QWidget *parent)
    : FirmwareOperationScreen(std::move(flow), QStringLiteral("features.firmware.presentation.screens.upload.title"),
                              QStringLiteral("features.firmware.presentation.screens.upload.subtitle"), true, true,
                              parent),
      m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("firmwareUploadScreen"));
}

void FirmwareUploadScreen::showEvent(QShowEvent *event)
{
    FirmwareOperationScreen::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(0, this, [this] { begin(); });
}

void FirmwareUploadScreen::request(FirmwareOrchestratorBloc &bloc)
{
    bloc.add(UploadFirmwareRequested{m_entry.path});
}

FirmwareOperationScreen::Phase FirmwareUploadScreen::phaseOf(const FirmwareOrchestratorState &state) const
{
    return static_cast<Phase>(state.firmwareUploadStatus);
}

void FirmwareUploadScreen::finished(bool success)
{
    AppRouter *router = AppRouter::of(this);
    // On failure, or if another screen is now on top, nothing is routed and this screen stays.
    if (success && router && router->currentScreen() == this)
        router->replace(FirmwareDetailRoute(flow().board(), m_entry.name()));
}

} // namespace kelvora
