#pragma once

#include "features/control_boards_configuration/presentation/screens/board_card_list_screen.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// The functions of one output group and the value each one has now.
class ControlBoardsConfigurationOutputsListScreen final : public BoardCardListScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationOutputsListScreen)
public:
    ControlBoardsConfigurationOutputsListScreen(ControlBoardOutput output, std::shared_ptr<BoardConfigurationFlow> flow,
                                                QWidget *parent = nullptr);

protected:
    QList<ActionListItem> items() const override;

private:
    ControlBoardOutput m_output;
};

} // namespace kelvora
