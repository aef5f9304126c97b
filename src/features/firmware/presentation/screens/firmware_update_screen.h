#pragma once

#include <QPointer>

#include "features/firmware/presentation/screens/firmware_operation_screen.h"

namespace kelvora {

// Starts the uploaded firmware, tells how it went and goes back to the detail.
class FirmwareUpdateScreen final : public FirmwareOperationScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareUpdateScreen)
public:
    explicit FirmwareUpdateScreen(std::shared_ptr<FirmwareFlow> flow, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void request(FirmwareOrchestratorBloc &bloc) override;
    Phase phaseOf(const FirmwareOrchestratorState &state) const override;
    void finished(bool success) override;

private:
    static QCoro::Task<> tell(QPointer<FirmwareUpdateScreen> self, bool success);

    bool m_started = false;
};

} // namespace kelvora
