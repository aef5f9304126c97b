#pragma once

#include "features/firmware/presentation/screens/firmware_browser_screen.h"

namespace kelvora {

// One folder of the firmware tree, with the path to it as a breadcrumb.
class FirmwareSubListScreen final : public FirmwareBrowserScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareSubListScreen)
public:
    FirmwareSubListScreen(QString dir, std::shared_ptr<FirmwareFlow> flow, QWidget *parent = nullptr);

    // "Firmware" and the segments of the folder's path.
    static QStringList breadcrumbOf(const QString &dir);

protected:
    void retranslate() override;
};

} // namespace kelvora
