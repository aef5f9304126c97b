#pragma once

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/unsaved_work.h"
#include "features/control_boards_configuration/board_configuration_flow.h"

namespace kelvora {

class ControlBoardEntryForm;
class CustomActionButton;

// Stores the configuration the configuration document holds as a new board entry,
// under the name and address the user gives, through the flow's orchestrator.
// Closing the window over a typed name or address asks first.
class ControlBoardsConfigurationSaveScreen final : public BaseSecondaryScreen, public UnsavedWork {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationSaveScreen)
public:
    explicit ControlBoardsConfigurationSaveScreen(std::shared_ptr<BoardConfigurationFlow> flow,
                                                  QWidget *parent = nullptr);

    ControlBoardEntryForm *form() const { return m_form; }
    CustomActionButton *saveButton() const { return m_save; }
    bool hasUnsavedWork() const override;

private:
    void save();
    void onState(const BoardConfigurationOrchestratorBloc::Transition &change);

    std::shared_ptr<BoardConfigurationFlow> m_flow;
    BoardConfigurationOrchestratorBloc *m_bloc;
    ControlBoardEntryForm *m_form;
    CustomActionButton *m_save;
};

} // namespace kelvora
