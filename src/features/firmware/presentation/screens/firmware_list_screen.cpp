#include "features/firmware/presentation/screens/firmware_list_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("features.firmware.presentation.screens.list.title");
const QString subtitleKey = QStringLiteral("features.firmware.presentation.screens.list.subtitle");
} // namespace

FirmwareListScreen::FirmwareListScreen(FirmwareOrchestratorBloc *bloc, FirmwareCubit *cubit, QWidget *parent)
    : FirmwareBrowserScreen(new BaseHeading(kelvora::tr(titleKey), kelvora::tr(subtitleKey)), bloc, cubit, QString(),
                            true, parent)
{
    setObjectName(QStringLiteral("firmwareListScreen"));
    orchestrator()->setParent(this);
    orchestrator()->add(ReadFirmwareNameRequested{});
}

FirmwareListScreen::~FirmwareListScreen()
{
    // The screens above that still hold it see it gone.
    if (FirmwareOrchestratorBloc *bloc = orchestrator())
        bloc->close();
}

void FirmwareListScreen::retranslate()
{
    heading()->setTitle(kelvora::tr(titleKey));
    heading()->setSubtitle(kelvora::tr(subtitleKey));
}

} // namespace kelvora
