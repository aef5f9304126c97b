/*
 * Declares the screen that uploads one downloaded file, keeping the entry both for the upload
 * request and for the detail route shown after it.
 */
#pragma once

#include "features/firmware/presentation/screens/firmware_operation_screen.h"
#include "models/entities/file_system_entry.h"

namespace kelvora {

// Uploads a downloaded file to the board, then shows it.
class FirmwareUploadScreen final : public FirmwareOperationScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareUploadScreen)
public:
    FirmwareUploadScreen(FileSystemEntry entry, std::shared_ptr<FirmwareFlow> flow, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void request(FirmwareOrchestratorBloc &bloc) override;
    Phase phaseOf(const FirmwareOrchestratorState &state) const override;
    // Progress is read from the state's uploadProgress rather than left to the base class.
    int progressOf(const FirmwareOrchestratorState &state) const override { return state.uploadProgress; }
    void finished(bool success) override;

private:
    FileSystemEntry m_entry;
    // Set on the first show, so later shows do not upload again.
    bool m_started = false;
};

} // namespace kelvora
