#pragma once

#include <memory>

#include "features/control_boards_configuration/presentation/screens/board_editor_screen.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

class DipSwitchesList;
class BoardConfigurationDocument;

// The bits of one configurable DIP switch group. The whole word is written:
// hidden bits go back as they were read.
class ControlBoardsConfigurationDipSwitchesScreen final : public BoardEditorScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationDipSwitchesScreen)
public:
    ControlBoardsConfigurationDipSwitchesScreen(ControlBoardDipSwitch dipSwitch,
                                                BoardConfigurationOrchestratorBloc *bloc,
                                                std::shared_ptr<BoardConfigurationDocument> document,
                                                QWidget *parent = nullptr);

    DipSwitchesList *list() const { return m_list; }
    QList<int> values() const { return m_values; }

protected:
    bool hasChanges() const override { return m_values != m_initial; }
    bool writeToCodec() override;
    void acceptWritten() override { m_initial = m_values; }

private:
    ControlBoardDipSwitch m_dipSwitch;
    std::shared_ptr<BoardConfigurationDocument> m_document;
    QList<int> m_values;
    QList<int> m_initial;
    DipSwitchesList *m_list = nullptr;
};

} // namespace kelvora
