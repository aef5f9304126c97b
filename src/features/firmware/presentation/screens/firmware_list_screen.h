#pragma once

#include <memory>

#include "core/enums/connection_type.h"
#include "features/firmware/presentation/screens/firmware_browser_screen.h"

namespace kelvora {

class NotificationPlugin;

// The root of the firmware tree and what the board runs. It owns the
// visit's orchestrator, which every firmware screen opened from it shares,
// and closes it when it goes.
class FirmwareListScreen final : public FirmwareBrowserScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareListScreen)
public:
    // notifier tells the outcome of an upload that outlives the screens.
    FirmwareListScreen(ConnectionType connectionType, QString deviceId,
                       std::shared_ptr<NotificationPlugin> notifier = nullptr, QWidget *parent = nullptr);
    ~FirmwareListScreen() override;

protected:
    void retranslate() override;
};

} // namespace kelvora
