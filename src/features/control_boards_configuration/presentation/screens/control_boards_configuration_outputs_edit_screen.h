#pragma once

#include <optional>

#include "features/control_boards_configuration/presentation/screens/board_editor_screen.h"
#include "models/entities/control_board_model_settings.h"

class QRadioButton;

namespace kelvora {

// The choice of one output function's value. The word is written with the
// other three nibbles as the document holds them; the choice follows the
// document while the user has not changed it.
class ControlBoardsConfigurationOutputsEditScreen final : public BoardEditorScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationOutputsEditScreen)
public:
    ControlBoardsConfigurationOutputsEditScreen(std::shared_ptr<BoardConfigurationFlow> flow, ControlBoardOutput output,
                                                int outputFunctionIndex, QWidget *parent = nullptr);

    int currentValue() const { return m_current; }
    // One per value of the function, in order.
    QList<QRadioButton *> radios() const { return m_radios; }
    void choose(int value);

protected:
    bool hasChanges() const override { return m_nibbles && m_current != m_initial; }
    bool writeToCodec() override;
    void acceptWritten() override { m_initial = m_current; }
    void render() override;
    QWidget *lastChangedRow() const override;

private:
    // The output's nibbles, none when the block lacks the word or the function.
    std::optional<QList<int>> read(bool announce) const;
    void showChoice();

    ControlBoardOutput m_output;
    int m_function;
    std::optional<QList<int>> m_nibbles;
    int m_initial = -1;
    int m_current = -1;
    std::optional<int> m_lastChosen;
    QList<QRadioButton *> m_radios;
    // Above them when the board's value is none of them: shown chosen, never choosable.
    QRadioButton *m_unknown = nullptr;
};

} // namespace kelvora
