#pragma once

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/unsaved_work.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_state.h"

namespace kelvora {

class BaseHeading;
class CustomPrimaryButton;

// What the board's value editors share: the write button under the content,
// busy while the orchestrator writes, and a leave that asks before dropping
// an unwritten change. The orchestrator belongs to the summary.
class BoardEditorScreen : public BaseSecondaryScreen, public UnsavedWork {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardEditorScreen)
public:
    BoardEditorScreen(BoardConfigurationOrchestratorBloc *bloc, BaseHeading *heading, QWidget *content,
                      QWidget *parent = nullptr);

    BoardConfigurationOrchestratorBloc *bloc() const { return m_bloc; }
    CustomPrimaryButton *writeButton() const { return m_write; }
    QWidget *content() const { return m_content; }

    // Puts the value into the document and asks the orchestrator to send the block.
    void write();
    // Back: refused while busy, asks when there is an unwritten change.
    void leave();
    bool hasUnsavedWork() const override { return hasChanges(); }

protected:
    virtual bool hasChanges() const = 0;
    // Whether the current value may be written now.
    virtual bool canWrite() const { return hasChanges(); }
    // False when the document refused the value (already announced).
    virtual bool writeToCodec() = 0;
    // The block was sent: what is shown becomes the initial value.
    virtual void acceptWritten() = 0;
    void refreshWriteButton();

private:
    static QCoro::Task<> confirmLeave(QPointer<BoardEditorScreen> self);
    void follow(const BoardConfigurationOrchestratorBloc::Transition &change);
    void followBusy(bool busy);

    QPointer<BoardConfigurationOrchestratorBloc> m_bloc;
    QWidget *m_content;
    CustomPrimaryButton *m_write;
    bool m_asking = false;
};

} // namespace kelvora
