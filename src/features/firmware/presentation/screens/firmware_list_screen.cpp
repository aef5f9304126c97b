/*
 * The root list screen: the browser over the empty folder path with the status card shown. Its
 * heading texts come from two keys that both the constructor and retranslate read.
 */
#include "features/firmware/presentation/screens/firmware_list_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("features.firmware.presentation.screens.list.title");
const QString subtitleKey = QStringLiteral("features.firmware.presentation.screens.list.subtitle");
} // namespace

FirmwareListScreen::FirmwareListScreen(std::shared_ptr<FirmwareFlow> flow, QWidget *parent)
    : FirmwareBrowserScreen(new BaseHeading(kelvora::tr(titleKey), kelvora::tr(subtitleKey)), std::move(flow),
                            QString(), true, parent)
{
    setObjectName(QStringLiteral("firmwareListScreen"));
}

void FirmwareListScreen::retranslate()
{
    heading()->setTitle(kelvora::tr(titleKey));
    heading()->setSubtitle(kelvora::tr(subtitleKey));
}

} // namespace kelvora
