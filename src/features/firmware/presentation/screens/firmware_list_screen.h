#pragma once

#include "features/firmware/presentation/screens/firmware_browser_screen.h"

namespace kelvora {

// The root of the firmware tree and what the board runs. It takes the
// visit's orchestrator, which every firmware screen opened from it shares,
// and closes it when it goes.
class FirmwareListScreen final : public FirmwareBrowserScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareListScreen)
public:
    FirmwareListScreen(FirmwareOrchestratorBloc *bloc, FirmwareCubit *cubit, QWidget *parent = nullptr);
    ~FirmwareListScreen() override;

protected:
    void retranslate() override;
};

} // namespace kelvora
