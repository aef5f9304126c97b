#pragma once

#include "core/enums/connection_type.h"
#include "features/firmware/presentation/screens/firmware_browser_screen.h"

namespace kelvora {

// The root of the firmware tree and what the board runs. It owns the
// visit's orchestrator, which every firmware screen opened from it shares,
// and closes it when it goes.
class FirmwareListScreen final : public FirmwareBrowserScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareListScreen)
public:
    FirmwareListScreen(ConnectionType connectionType, QString deviceId, QWidget *parent = nullptr);
    ~FirmwareListScreen() override;

protected:
    void retranslate() override;
};

} // namespace kelvora
