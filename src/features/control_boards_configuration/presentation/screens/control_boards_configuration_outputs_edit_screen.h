#pragma once

#include <memory>

#include "features/control_boards_configuration/presentation/screens/board_editor_screen.h"
#include "models/entities/control_board_model_settings.h"

class QRadioButton;

namespace kelvora {

class BoardConfigurationDocument;

// The choice of one output function's value. The word is written with the
// other three nibbles as they were when the editor opened.
class ControlBoardsConfigurationOutputsEditScreen final : public BoardEditorScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationOutputsEditScreen)
public:
    ControlBoardsConfigurationOutputsEditScreen(BoardConfigurationOrchestratorBloc *bloc, ControlBoardOutput output,
                                                int outputFunctionIndex,
                                                std::shared_ptr<BoardConfigurationDocument> document,
                                                QWidget *parent = nullptr);

    int currentValue() const { return m_current; }
    // One per value of the function, in order.
    QList<QRadioButton *> radios() const { return m_radios; }
    void choose(int value);

protected:
    bool hasChanges() const override { return m_nibbles && m_current != m_initial; }
    bool writeToCodec() override;
    void acceptWritten() override { m_initial = m_current; }

private:
    ControlBoardOutput m_output;
    int m_function;
    std::shared_ptr<BoardConfigurationDocument> m_document;
    std::optional<QList<int>> m_nibbles;
    int m_initial = -1;
    int m_current = -1;
    QList<QRadioButton *> m_radios;
};

} // namespace kelvora
