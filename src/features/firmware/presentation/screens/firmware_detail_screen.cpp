/*
 * Shows one firmware name in a summary card, with a button that pushes the update route for the
 * visit's board. It also watches the shared orchestrator. When the update status turns to success,
 * it replaces the subtitle with the running text and removes the button, which also stops it being
 * the default button.
 */
#include "features/firmware/presentation/screens/firmware_detail_screen.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/summary_card.h"
#include "core/routing/app_router.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "features/firmware/presentation/firmware_routes.h"

namespace kelvora {

FirmwareDetailScreen::FirmwareDetailScreen(QString firmware, std::shared_ptr<FirmwareFlow> flow, QWidget *parent)
    : BaseSecondaryScreen(
          new BaseSecondaryAppBar(true),
          new BaseHeading(kelvora::tr(QStringLiteral("features.firmware.presentation.screens.detail.title")),
                          kelvora::tr(QStringLiteral("features.firmware.presentation.screens.detail.subtitle"))),
          new QWidget, nullptr, true, parent),
      m_firmware(std::move(firmware)), m_flow(std::move(flow))
{
    setObjectName(QStringLiteral("firmwareDetailScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *card =
        new SummaryCard({SummaryRow{kelvora::tr(QStringLiteral("models.firmware.name")), m_firmware, {}}}, body());
    card->setObjectName(QStringLiteral("firmwareSummary"));
    column->addWidget(card);
    column->addStretch(1);
    m_button =
        new CustomElevatedButton(kelvora::tr(QStringLiteral("features.firmware.presentation.screens.detail.button")),
                                 kit::argb(0xFFCEEFCE), kit::argb(0xFF2D912C), std::nullopt, body());
    m_button->setObjectName(QStringLiteral("firmwareUpdateButton"));
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_button);
    // The router is looked up at click time; if none is found, the click does nothing.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this))
            router->push(FirmwareUpdateRoute(m_flow->board()));
    });
    setDefaultButton(m_button);
    // The start runs on the update screen above this one.
    m_flow->orchestrator()->onTransition(this, [this](const auto &change) {
        // The update screen is pushed from here, so its success is seen while this screen is still
        // below it in the stack.
        if (change.became(&FirmwareOrchestratorState::firmwareUpdateStatus, FirmwareUpdateStatus::success))
            showRunning();
    });
}

void FirmwareDetailScreen::showRunning()
{
    heading()->setSubtitle(kelvora::tr(QStringLiteral("features.firmware.presentation.screens.detail.running")));
    m_button->hide();
    // The hidden button stops being the screen's default button.
    setDefaultButton(nullptr);
}

} // namespace kelvora
