#pragma once

#include "core/presentation/base/base_secondary_screen.h"
#include "features/control_boards_connection/bloc/connection_orchestrator_bloc.h"
#include "features/control_boards_connection/presentation/control_boards_connection_routes.h"

class QStackedLayout;

namespace kelvora {

class ConnectionBody;
class RetryError;

// Connects to a chosen board: asks it for its password and, for a user who
// is not an administrator, lets them in once they typed it. Once connected it
// hands over to onConnected, once.
class ControlBoardsConnectionScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConnectionScreen)
public:
    ControlBoardsConnectionScreen(const ControlBoardsConnectionRouteArgs &args,
                                  ConnectionOrchestratorBloc::Services services, QWidget *parent = nullptr);
    ~ControlBoardsConnectionScreen() override;

    ConnectionOrchestratorBloc *bloc() const { return m_bloc; }
    RetryError *retryError() const { return m_retry; }
    ConnectionBody *connectionBody() const { return m_body; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void askForPin(const QString &expected);

    ControlBoardsConnectionRouteArgs::OnConnected m_onConnected;
    ConnectionOrchestratorBloc *m_bloc;
    QStackedLayout *m_pages = nullptr;
    ConnectionBody *m_body = nullptr;
    RetryError *m_retry = nullptr;
    bool m_started = false;
    bool m_pinShown = false;
    bool m_handedOver = false;
};

} // namespace kelvora
