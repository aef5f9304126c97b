#pragma once

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"

namespace kelvora {

class ControlBoardEntryForm;
class CustomActionButton;

// Stores the configuration the configuration document holds as a new board entry,
// under the name and address the user gives. Works on the summary's
// orchestrator without owning it.
class ControlBoardsConfigurationSaveScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationSaveScreen)
public:
    explicit ControlBoardsConfigurationSaveScreen(BoardConfigurationOrchestratorBloc *bloc, QWidget *parent = nullptr);

    ControlBoardEntryForm *form() const { return m_form; }
    CustomActionButton *saveButton() const { return m_save; }

private:
    void save();
    void onState(const BoardConfigurationOrchestratorBloc::Transition &change);

    QPointer<BoardConfigurationOrchestratorBloc> m_bloc;
    ControlBoardEntryForm *m_form;
    CustomActionButton *m_save;
};

} // namespace kelvora
