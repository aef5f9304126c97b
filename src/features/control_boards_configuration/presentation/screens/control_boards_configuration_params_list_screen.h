#pragma once

#include "features/control_boards_configuration/presentation/screens/board_card_list_screen.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// The parameters of one group with their values, on the bank the summary chose.
class ControlBoardsConfigurationParamsListScreen final : public BoardCardListScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationParamsListScreen)
public:
    ControlBoardsConfigurationParamsListScreen(QList<ControlBoardParameter> params,
                                               std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent = nullptr);

protected:
    QList<ActionListItem> items() const override;

private:
    QList<ControlBoardParameter> m_params;
};

} // namespace kelvora
