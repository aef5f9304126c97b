/*
 * Shows one folder of the firmware tree through FirmwareBrowserScreen, with a heading whose
 * breadcrumb is "Firmware" followed by the folder's path segments. On retranslate only the title
 * is set again, and the breadcrumb keeps the segments it was built with.
 */
#include "features/firmware/presentation/screens/firmware_sub_list_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/breadcrumb.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("features.firmware.presentation.screens.sub_list.title");
} // namespace

FirmwareSubListScreen::FirmwareSubListScreen(QString dir, std::shared_ptr<FirmwareFlow> flow, QWidget *parent)
    : FirmwareBrowserScreen(new BaseHeading(kelvora::tr(titleKey), std::nullopt, new Breadcrumb(breadcrumbOf(dir))),
                            std::move(flow), dir, false, parent)
{
    setObjectName(QStringLiteral("firmwareSubListScreen"));
}

QStringList FirmwareSubListScreen::breadcrumbOf(const QString &dir)
{
    // For "a//b/" this gives Firmware, a, b, because empty segments from doubled or trailing
    // slashes are dropped.
    return QStringList{QStringLiteral("Firmware")} + dir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void FirmwareSubListScreen::retranslate()
{
    heading()->setTitle(kelvora::tr(titleKey));
}

} // namespace kelvora
