/*
 * Drives the board connection page: a ConnectionOrchestratorBloc does the connecting, and render
 * maps each of its states onto the page. A stacked layout switches between the connecting body and
 * a retry panel whose button re-sends ConnectionRequested; the first show sends the first request.
 * When the bloc asks for a password, the screen opens the PIN sheet once and feeds its outcome
 * back to the bloc as an event. On connected it calls onConnected a single time.
 */
#include "features/control_boards_connection/presentation/screens/control_boards_connection_screen.h"

#include <QEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/utils/failure_message.h"
#include "features/control_boards_connection/presentation/widgets/connection_body.h"

namespace kelvora {

namespace {
const QString sheetPrefix = QStringLiteral("core.presentation.widgets.password_bottom_sheet.");

// Builds keys under the shared PIN sheet's prefix, for example "error" becomes
// "core.presentation.widgets.password_bottom_sheet.error".
QString sheetText(const char *key)
{
    return kelvora::tr(sheetPrefix + QLatin1String(key));
}
} // namespace

ControlBoardsConnectionScreen::ControlBoardsConnectionScreen(const ControlBoardsConnectionRouteArgs &args,
                                                             ConnectionOrchestratorBloc::Services services,
                                                             QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), nullptr, new QWidget, nullptr, true, parent),
      m_onConnected(args.onConnected),
      m_bloc(new ConnectionOrchestratorBloc(args.connectionType, args.deviceId, args.isBoardConnected,
                                            std::move(services), this))
{
    setObjectName(QStringLiteral("connectionScreen"));
    m_pages = new QStackedLayout(body());
    m_body = new ConnectionBody(args.deviceName, body());
    m_pages->addWidget(m_body);
    // The message stays empty until a failure is rendered. The button asks the bloc to connect
    // again.
    m_retry = new RetryError(
        QString(), [this] { m_bloc->add(ConnectionOrchestratorEvent::ConnectionRequested); }, body());
    m_retry->setObjectName(QStringLiteral("connectionRetryError"));
    m_pages->addWidget(m_retry);
    connect(m_bloc, &ConnectionOrchestratorBloc::stateChanged, this, &ControlBoardsConnectionScreen::render);
    // Renders once so the page matches the bloc's starting state before any change arrives.
    render();
}

ControlBoardsConnectionScreen::~ControlBoardsConnectionScreen()
{
    // Closes the bloc while the screen is still whole; the bloc is a child, so Qt deletes it
    // afterwards.
    m_bloc->close();
}

void ControlBoardsConnectionScreen::showEvent(QShowEvent *event)
{
    BaseSecondaryScreen::showEvent(event);
    // m_started keeps a hide-and-show from starting a second connection.
    if (m_started)
        return;
    m_started = true;
    // Deferred until the show event has returned. Tied to this screen, so it is dropped if the
    // screen is destroyed first.
    QTimer::singleShot(0, this, [this] { m_bloc->add(ConnectionOrchestratorEvent::ConnectionRequested); });
}

void ControlBoardsConnectionScreen::render()
{
    const ConnectionOrchestratorState &state = m_bloc->state();
    const bool connecting = state.status == ConnectionStatus::connecting;
    // No way back while connecting.
    appBar()->setShowBack(!connecting);
    setBusy(connecting);
    if (state.status == ConnectionStatus::failure) {
        m_retry->setMessage(failureMessage(state.error));
        m_pages->setCurrentWidget(m_retry);
    } else {
        m_pages->setCurrentWidget(m_body);
    }
    // m_pinShown keeps each re-render from stacking another sheet. left() keeps the first
    // passwordLength characters, or the whole string when it is shorter.
    if (state.status == ConnectionStatus::passwordRequested && !state.password.isEmpty() && !m_pinShown)
        askForPin(state.password.left(ConnectionOrchestratorBloc::passwordLength));
    // render runs on every state change and on every language change; m_handedOver limits the
    // hand-over to one call.
    if (state.status == ConnectionStatus::connected && !m_handedOver) {
        m_handedOver = true;
        if (m_onConnected)
            m_onConnected(this);
    }
}

void ControlBoardsConnectionScreen::askForPin(const QString &expected)
{
    m_pinShown = true;
    // The sheet's callbacks can fire after the screen is gone; the QPointer then reads null and
    // the outcome is dropped.
    QPointer<ControlBoardsConnectionScreen> self(this);
    const auto closed = [self](ConnectionOrchestratorEvent event) {
        if (!self)
            return;
        // Cleared before the event goes out, so a new passwordRequested state can open the sheet
        // again.
        self->m_pinShown = false;
        self->m_bloc->add(event);
    };
    PasswordBottomSheet::show(
        this, sheetText("error"), [closed] { closed(ConnectionOrchestratorEvent::PasswordVerificationSucceeded); },
        expected, sheetText("subtitle"), sheetText("title"),
        [closed] { closed(ConnectionOrchestratorEvent::PasswordVerificationFailed); });
}

void ControlBoardsConnectionScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_body->retranslate();
        // Re-renders so the retry message is rebuilt in the new language.
        render();
    }
}

} // namespace kelvora
