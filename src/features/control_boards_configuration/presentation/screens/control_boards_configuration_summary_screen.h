#pragma once

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/control_boards_configuration/board_configuration_flow.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"

class QScrollArea;
class QStackedWidget;

namespace kelvora {

class ActionList;
class CustomElevatedButton;
class CustomPopupMenu;
class RetryError;

// The hub of a connected board: what it is, the editor groups of its model
// and the ways to the board's other features. It is the first screen of the
// board's configuration flow: the screens it opens join the same flow, and
// it announces the result of every write made from them.
class ControlBoardsConfigurationSummaryScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationSummaryScreen)
public:
    ControlBoardsConfigurationSummaryScreen(ControlBoardsConfigurationSummaryRouteArgs args,
                                            std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent = nullptr);
    ~ControlBoardsConfigurationSummaryScreen() override;

    const std::shared_ptr<BoardConfigurationFlow> &flow() const { return m_flow; }
    BoardConfigurationOrchestratorBloc *bloc() const { return m_bloc; }
    ActionList *menu() const { return m_menu; }
    CustomPopupMenu *popupMenu() const { return m_popup; }
    QList<CustomElevatedButton *> buttons() const;

    // The overflow menu's entry: asks for the advanced-mode PIN.
    void openAdvancedMode();

private:
    static CustomPopupMenu *overflowMenu(ControlBoardsConfigurationSummaryScreen *screen);
    void render();
    void announceWrite(const BoardConfigurationOrchestratorBloc::Transition &change);
    void openMenuEntry(int position);
    void push(PageRouteInfo route);
    // A firmware update restarts the board, which may then hold another
    // block: back on the summary, the block is read again.
    void readAgainOnReturn();

    static QCoro::Task<> openParameters(QPointer<ControlBoardsConfigurationSummaryScreen> self, int index);
    static QCoro::Task<> askAdvancedModePin(QPointer<ControlBoardsConfigurationSummaryScreen> self);

    ControlBoardsConfigurationSummaryRouteArgs m_args;
    std::shared_ptr<BoardConfigurationFlow> m_flow;
    BoardConfigurationOrchestratorBloc *m_bloc;
    bool m_readOnReturn = false;
    QMetaObject::Connection m_returnWatch;
    QStackedWidget *m_pages = nullptr;
    RetryError *m_retry = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The card and menu of the current model, above the buttons in the scrolled column.
    QWidget *m_shownModel = nullptr;
    ActionList *m_menu = nullptr;
    CustomPopupMenu *m_popup = nullptr;
    CustomElevatedButton *m_setPassword = nullptr;
    CustomElevatedButton *m_diagnostics = nullptr;
    CustomElevatedButton *m_load = nullptr;
    CustomElevatedButton *m_save = nullptr;
};

} // namespace kelvora
