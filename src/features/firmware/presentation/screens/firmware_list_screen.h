#pragma once

#include "features/firmware/presentation/screens/firmware_browser_screen.h"

namespace kelvora {

// The root of the firmware tree and what the board runs.
class FirmwareListScreen final : public FirmwareBrowserScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareListScreen)
public:
    explicit FirmwareListScreen(std::shared_ptr<FirmwareFlow> flow, QWidget *parent = nullptr);

protected:
    void retranslate() override;
};

} // namespace kelvora
