#pragma once

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"

namespace kelvora {

class CustomElevatedButton;

// The firmware a file holds or the board runs, with the button that starts it.
class FirmwareDetailScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareDetailScreen)
public:
    FirmwareDetailScreen(QString firmware, FirmwareOrchestratorBloc *bloc, QWidget *parent = nullptr);

    CustomElevatedButton *updateButton() const { return m_button; }
    const QString &firmware() const { return m_firmware; }

private:
    QString m_firmware;
    QPointer<FirmwareOrchestratorBloc> m_bloc;
    CustomElevatedButton *m_button;
};

} // namespace kelvora
