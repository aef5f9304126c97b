#pragma once

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/unsaved_work.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_state.h"
#include "features/control_boards_configuration/board_configuration_flow.h"

namespace kelvora {

class BaseHeading;
class BoardConfigurationDocument;
class CustomPrimaryButton;

// What the board's value editors share: the write button under the content,
// busy while the flow's orchestrator writes, a leave that asks before
// dropping an unwritten change, and the document followed: each change of it
// is rendered, whichever screen made it.
class BoardEditorScreen : public BaseSecondaryScreen, public UnsavedWork {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardEditorScreen)
public:
    BoardEditorScreen(std::shared_ptr<BoardConfigurationFlow> flow, BaseHeading *heading, QWidget *content,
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
    // The block this editor asked for was sent: what is shown becomes the initial value.
    virtual void acceptWritten() = 0;
    // The document changed: show what it holds, keeping an edit not written yet.
    virtual void render() {}
    // The row the user changed last, which takes the keyboard back after a write.
    virtual QWidget *lastChangedRow() const { return nullptr; }
    void refreshWriteButton();
    BoardConfigurationDocument &document() const { return *m_flow->document(); }

private:
    void follow(const BoardConfigurationOrchestratorBloc::Transition &change);
    void followBusy(bool busy);
    void returnFocusToRow();

    std::shared_ptr<BoardConfigurationFlow> m_flow;
    BoardConfigurationOrchestratorBloc *m_bloc;
    QWidget *m_content;
    CustomPrimaryButton *m_write;
    // Another screen's write sends the document, not this editor's value.
    bool m_writing = false;
};

} // namespace kelvora
