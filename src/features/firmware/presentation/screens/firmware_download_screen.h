#pragma once

#include "features/firmware/presentation/screens/firmware_operation_screen.h"
#include "models/entities/file_system_entry.h"

namespace kelvora {

class FirmwareCubit;

// Downloads a file; then shows it as installed when the board runs it, else
// uploads it.
class FirmwareDownloadScreen final : public FirmwareOperationScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareDownloadScreen)
public:
    // level lists the file's folder once the download is done.
    FirmwareDownloadScreen(FileSystemEntry entry, FirmwareOrchestratorBloc *bloc, FirmwareCubit *level,
                           QWidget *parent = nullptr);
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
    // The file's level, to tell it from files whose names the board cuts alike.
    FirmwareCubit *m_level;
    bool m_started = false;
};

} // namespace kelvora
