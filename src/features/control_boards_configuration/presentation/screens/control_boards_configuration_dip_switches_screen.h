#pragma once

#include "features/control_boards_configuration/presentation/screens/board_editor_screen.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

class DipSwitchesList;

// The bits of one configurable DIP switch group. The whole word is written:
// hidden bits go back as the document holds them. Follows the document
// while no switch is changed.
class ControlBoardsConfigurationDipSwitchesScreen final : public BoardEditorScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationDipSwitchesScreen)
public:
    ControlBoardsConfigurationDipSwitchesScreen(ControlBoardDipSwitch dipSwitch,
                                                std::shared_ptr<BoardConfigurationFlow> flow,
                                                QWidget *parent = nullptr);

    DipSwitchesList *list() const { return m_list; }
    QList<int> values() const { return m_values; }

protected:
    bool hasChanges() const override { return m_values != m_initial; }
    bool writeToCodec() override;
    void acceptWritten() override { m_initial = m_values; }
    void render() override;
    QWidget *lastChangedRow() const override;

private:
    ControlBoardDipSwitch m_dipSwitch;
    QList<int> m_values;
    QList<int> m_initial;
    DipSwitchesList *m_list = nullptr;
    int m_lastChanged = -1;
};

} // namespace kelvora
