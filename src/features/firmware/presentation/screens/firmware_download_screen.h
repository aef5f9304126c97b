#pragma once

#include "features/firmware/presentation/screens/firmware_operation_screen.h"
#include "models/entities/file_system_entry.h"

namespace kelvora {

// Downloads a file; then shows it as installed when the board runs it, else
// uploads it.
class FirmwareDownloadScreen final : public FirmwareOperationScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareDownloadScreen)
public:
    FirmwareDownloadScreen(FileSystemEntry entry, std::shared_ptr<FirmwareFlow> flow, QWidget *parent = nullptr);
    ~FirmwareDownloadScreen() override;

protected:
    void showEvent(QShowEvent *event) override;
    void request(FirmwareOrchestratorBloc &bloc) override;
    Phase phaseOf(const FirmwareOrchestratorState &state) const override;
    int progressOf(const FirmwareOrchestratorState &state) const override { return state.downloadProgress; }
    void finished(bool success) override;

private:
    void leave();

    FileSystemEntry m_entry;
    // The file's level once the download is done, to tell it from files whose
    // names the board cuts alike.
    FirmwareCubit *m_level;
    bool m_started = false;
};

} // namespace kelvora
