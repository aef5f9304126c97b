/*
 * Runs the firmware update step on top of FirmwareOperationScreen. The first show schedules
 * begin() once, request sends UpdateFirmwareRequested to the orchestrator bloc, and phaseOf reads
 * the bloc's update status as the operation phase. When finished is called, a detached coroutine
 * shows a success or failure dialog. Once that dialog is dismissed, it pops this screen if the
 * screen is still the router's current one.
 */
#include "features/firmware/presentation/screens/firmware_update_screen.h"

#include <QTimer>

#include "core/presentation/widgets/confirm_dialog.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"

namespace kelvora {

FirmwareUpdateScreen::FirmwareUpdateScreen(std::shared_ptr<FirmwareFlow> flow, QWidget *parent)
    : FirmwareOperationScreen(std::move(flow), QStringLiteral("features.firmware.presentation.screens.update.title"),
                              QStringLiteral("features.firmware.presentation.screens.update.subtitle"), false, false,
                              parent)
{
    setObjectName(QStringLiteral("firmwareUpdateScreen"));
}

void FirmwareUpdateScreen::showEvent(QShowEvent *event)
{
    FirmwareOperationScreen::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Deferred to the next event-loop turn so begin runs after the show has been handled;
    // m_started stops any later show from starting a second update.
    QTimer::singleShot(0, this, [this] { begin(); });
}

void FirmwareUpdateScreen::request(FirmwareOrchestratorBloc &bloc)
{
    bloc.add(UpdateFirmwareRequested{});
}

FirmwareOperationScreen::Phase FirmwareUpdateScreen::phaseOf(const FirmwareOrchestratorState &state) const
{
    // The cast requires firmwareUpdateStatus to use the same numbering as Phase.
    return static_cast<Phase>(state.firmwareUpdateStatus);
}

void FirmwareUpdateScreen::finished(bool success)
{
    runDetached(tell(this, success));
}

QCoro::Task<> FirmwareUpdateScreen::tell(QPointer<FirmwareUpdateScreen> self, bool success)
{
    co_await (success
                  ? ConfirmDialog::show(self, QStringLiteral("miscellaneous.toasts.success.title"),
                                        QStringLiteral("features.firmware.presentation.screens.update.success_message"),
                                        QStringLiteral("miscellaneous.buttons.ok"), std::nullopt, true)
                  : ConfirmDialog::show(self,
                                        QStringLiteral("features.firmware.presentation.screens.update.failure_title"),
                                        QStringLiteral("features.firmware.presentation.screens.update.failure_message"),
                                        QStringLiteral("miscellaneous.buttons.ok"), std::nullopt, true));
    // self is a QPointer, so if the screen was destroyed while the dialog was open it is null and
    // nothing is popped; the current-screen check also avoids popping a screen pushed on top in
    // the meantime.
    AppRouter *router = self ? AppRouter::of(self) : nullptr;
    if (router && router->currentScreen() == self)
        router->pop();
}

} // namespace kelvora
