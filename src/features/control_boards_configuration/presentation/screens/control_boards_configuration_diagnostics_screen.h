#pragma once

#include <memory>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/control_boards_configuration/board_configuration_flow.h"

class QScrollArea;

namespace kelvora {

class CustomPrimaryButton;

// What a connected board reports about itself, read through the flow's
// orchestrator, with a reload. While a reload runs the screen cannot be left.
class ControlBoardsConfigurationDiagnosticsScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationDiagnosticsScreen)
public:
    explicit ControlBoardsConfigurationDiagnosticsScreen(std::shared_ptr<BoardConfigurationFlow> flow,
                                                         QWidget *parent = nullptr);

    CustomPrimaryButton *reloadButton() const { return m_reload; }
    QWidget *content() const;
    // Pops the screen unless a reload runs.
    void guardedBack();

    // One translated line per value of a warning or error list, "N/A" for none.
    static QString listText(const QList<int> &numbers, const QString &keyPrefix);

private:
    void render();
    void follow(const BoardConfigurationOrchestratorBloc::Transition &change);

    std::shared_ptr<BoardConfigurationFlow> m_flow;
    BoardConfigurationOrchestratorBloc *m_bloc;
    QScrollArea *m_scroll = nullptr;
    CustomPrimaryButton *m_reload = nullptr;
};

} // namespace kelvora
