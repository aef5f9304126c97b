#pragma once

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_state.h"

class QScrollArea;

namespace kelvora {

class BoardConfigurationOrchestratorBloc;
class CustomPrimaryButton;

// What a connected board reports about itself, read from the summary's
// orchestrator, with a reload. While a reload runs the screen cannot be left.
class ControlBoardsConfigurationDiagnosticsScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationDiagnosticsScreen)
public:
    // Does not take the orchestrator over: the summary owns it.
    explicit ControlBoardsConfigurationDiagnosticsScreen(BoardConfigurationOrchestratorBloc *bloc,
                                                         QWidget *parent = nullptr);

    CustomPrimaryButton *reloadButton() const { return m_reload; }
    QWidget *content() const;
    // Pops the screen unless a reload runs.
    void guardedBack();

    // One translated line per value of a warning or error list, "N/A" for none.
    static QString listText(const QList<int> &numbers, const QString &keyPrefix);

private:
    void render();
    void onStateChanged();

    QPointer<BoardConfigurationOrchestratorBloc> m_bloc;
    ConfigurationReadStatus m_shownRead;
    QScrollArea *m_scroll = nullptr;
    CustomPrimaryButton *m_reload = nullptr;
};

} // namespace kelvora
