#pragma once

#include <memory>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/firmware/firmware_flow.h"

namespace kelvora {

class CustomElevatedButton;

// The firmware a file holds or the board runs, with the button that starts it;
// once started from here it shows the firmware running, with nothing to start.
class FirmwareDetailScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareDetailScreen)
public:
    FirmwareDetailScreen(QString firmware, std::shared_ptr<FirmwareFlow> flow, QWidget *parent = nullptr);

    CustomElevatedButton *updateButton() const { return m_button; }
    const QString &firmware() const { return m_firmware; }

private:
    void showRunning();

    QString m_firmware;
    std::shared_ptr<FirmwareFlow> m_flow;
    CustomElevatedButton *m_button;
};

} // namespace kelvora
