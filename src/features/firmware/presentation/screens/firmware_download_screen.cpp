/*
 * Downloads one file through the shared orchestrator. The screen then replaces itself with the
 * detail screen if the board already runs that file, or with the upload screen otherwise. The run
 * starts on the first show. After a successful download, a private cubit loads the file's folder,
 * and that cubit's success or failure calls leave. A failed download shows the retry page and does
 * not leave.
 */
#include "features/firmware/presentation/screens/firmware_download_screen.h"

#include <QTimer>

#include "core/routing/app_router.h"
#include "features/firmware/bloc/firmware_cubit.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/firmware/utils/installed_firmware.h"

namespace kelvora {

FirmwareDownloadScreen::FirmwareDownloadScreen(FileSystemEntry entry, std::shared_ptr<FirmwareFlow> flow,
                                               QWidget *parent)
    : FirmwareOperationScreen(std::move(flow), QStringLiteral("features.firmware.presentation.screens.download.title"),
                              QStringLiteral("features.firmware.presentation.screens.download.subtitle"), true, true,
                              parent),
      m_entry(std::move(entry)), m_level(this->flow().newLevel(this))
{
    setObjectName(QStringLiteral("firmwareDownloadScreen"));
    connect(m_level, &FirmwareCubit::stateChanged, this, [this] {
        const FirmwareStatus status = m_level->state().status;
        if (status == FirmwareStatus::success || status == FirmwareStatus::failure)
            leave();
    });
}

FirmwareDownloadScreen::~FirmwareDownloadScreen()
{
    m_level->close();
}

void FirmwareDownloadScreen::showEvent(QShowEvent *event)
{
    FirmwareOperationScreen::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The zero-delay timer runs begin after showEvent has returned. m_started limits this to the
    // first show.
    QTimer::singleShot(0, this, [this] { begin(); });
}

void FirmwareDownloadScreen::request(FirmwareOrchestratorBloc &bloc)
{
    bloc.add(DownloadFirmwareRequested{m_entry.path});
}

FirmwareOperationScreen::Phase FirmwareDownloadScreen::phaseOf(const FirmwareOrchestratorState &state) const
{
    // The status is cast to Phase, so the two enums must list initial, loading, success and
    // failure in the same order.
    return static_cast<Phase>(state.firmwareDownloadStatus);
}

void FirmwareDownloadScreen::finished(bool success)
{
    // Drops the last path segment: "a/b/f.bin" gives "a/b", and "f.bin" gives an empty string,
    // which is the root.
    if (success)
        m_level->findAll(m_entry.path.section(QLatin1Char('/'), 0, -2));
}

void FirmwareDownloadScreen::leave()
{
    AppRouter *router = AppRouter::of(this);
    // Does nothing unless this screen is on top, for example when it has already been replaced.
    if (!router || router->currentScreen() != this)
        return;
    // Without the level the board's name cannot be told apart: the upload is offered.
    const FirmwareState &level = m_level->state();
    const bool installed = level.status == FirmwareStatus::success &&
                           isInstalledFirmware(orchestrator()->state().firmwareName, m_entry, level.entries);
    // replace rather than push, so going back skips this finished screen.
    if (installed)
        router->replace(FirmwareDetailRoute(flow().board(), m_entry.name()));
    else
        router->replace(FirmwareUploadRoute(flow().board(), m_entry));
}

} // namespace kelvora
