#pragma once

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/unsaved_work.h"
#include "features/control_boards_configuration/board_configuration_flow.h"

namespace kelvora {

class CustomActionButton;
class CustomTextField;
class PasswordEyeButton;

// Writes a new six-character password to the board, after a confirmation.
// The write's outcome is announced by the summary below; a success empties
// the field. Closing the window over a typed password asks first.
class ControlBoardsConfigurationSetPasswordScreen final : public BaseSecondaryScreen, public UnsavedWork {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationSetPasswordScreen)
public:
    explicit ControlBoardsConfigurationSetPasswordScreen(std::shared_ptr<BoardConfigurationFlow> flow,
                                                         QWidget *parent = nullptr);

    CustomTextField *passwordField() const { return m_password; }
    PasswordEyeButton *eyeButton() const { return m_eye; }
    CustomActionButton *writeButton() const { return m_write; }
    bool hasUnsavedWork() const override;

private:
    static QCoro::Task<> write(QPointer<ControlBoardsConfigurationSetPasswordScreen> self);
    void onState(const BoardConfigurationOrchestratorBloc::Transition &change);

    std::shared_ptr<BoardConfigurationFlow> m_flow;
    BoardConfigurationOrchestratorBloc *m_bloc;
    CustomTextField *m_password;
    PasswordEyeButton *m_eye;
    CustomActionButton *m_write;
};

} // namespace kelvora
