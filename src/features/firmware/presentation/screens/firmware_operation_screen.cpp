/*
 * Runs one orchestrator operation chosen by a subclass and shows it as a progress indicator, plus
 * a retry page when failures are shown. begin resets the run flags, renders, and has the subclass
 * add its event. Each orchestrator state change then renders again. A run counts as this screen's
 * only after render sees the loading phase while awaiting. That way a success or failure left in
 * the state by an earlier screen does not end it. When the run ends, render records the outcome
 * and calls finished.
 */
#include "features/firmware/presentation/screens/firmware_operation_screen.h"

#include <QEvent>
#include <QStackedLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_circular_progress_indicator.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/utils/failure_message.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"

namespace kelvora {

FirmwareOperationScreen::FirmwareOperationScreen(std::shared_ptr<FirmwareFlow> flow, QString titleKey,
                                                 QString subtitleKey, bool determinate, bool showsFailure,
                                                 QWidget *parent)
    : BaseLoadingScreen(new BaseSecondaryAppBar(true),
                        new BaseHeading(kelvora::tr(titleKey), kelvora::tr(subtitleKey), nullptr, Qt::AlignHCenter),
                        new QWidget, parent),
      m_flow(std::move(flow)), m_titleKey(std::move(titleKey)), m_subtitleKey(std::move(subtitleKey)),
      m_determinate(determinate), m_showsFailure(showsFailure)
{
    // Looks up the heading that was handed to the base constructor, which keeps it itself.
    m_heading = findChild<BaseHeading *>();
    m_pages = new QStackedLayout(content());
    // A determinate indicator starts at 0%; otherwise it spins with no value.
    m_indicator = new CustomCircularProgressIndicator(!determinate, 0,
                                                      determinate ? std::optional<int>(0) : std::nullopt, content());
    m_indicator->setObjectName(QStringLiteral("firmwareProgress"));
    m_pages->addWidget(m_indicator);
    if (showsFailure) {
        m_retry = new RetryError(
            QString(), [this] { begin(); }, content());
        m_retry->setObjectName(QStringLiteral("firmwareRetryError"));
        m_pages->addWidget(m_retry);
    }
    connect(orchestrator(), &FirmwareOrchestratorBloc::stateChanged, this, &FirmwareOperationScreen::render);
}

bool FirmwareOperationScreen::isShowingFailure() const
{
    return m_retry && m_pages->currentWidget() == m_retry;
}

void FirmwareOperationScreen::begin()
{
    m_awaiting = true;
    m_running = false;
    m_outcome.reset();
    render();
    request(*orchestrator());
}

void FirmwareOperationScreen::render()
{
    const FirmwareOrchestratorState &state = orchestrator()->state();
    const Phase phase = phaseOf(state);
    // Example: the state still holds success from an earlier run. After begin, that phase leaves
    // m_running false, so nothing ends until the phase has been loading and then success or
    // failure.
    if (m_awaiting && phase == Phase::loading)
        m_running = true;
    const bool ended = m_running && (phase == Phase::success || phase == Phase::failure);
    // From the request until its run ends, also while the wake lock is taken.
    setBusy(m_awaiting && !ended);

    if (ended) {
        m_outcome = phase;
        if (m_retry && phase == Phase::failure)
            m_retry->setMessage(failureMessage(state.error));
    }
    // The failure page stays until the next begin clears m_outcome.
    const bool failed = m_showsFailure && m_outcome == Phase::failure;
    m_pages->setCurrentWidget(failed ? static_cast<QWidget *>(m_retry) : m_indicator);
    m_heading->setVisible(!failed);
    if (m_determinate) {
        // Until this run is seen loading, the indicator shows 0 rather than the last run's
        // progress.
        const int percent = m_running ? progressOf(state) : 0;
        m_indicator->update(false, percent / 100.0, percent);
    }
    // The flags are cleared before finished, so later renders do not report the same end again,
    // and a begin made from finished starts from clean flags.
    if (ended) {
        m_awaiting = false;
        m_running = false;
        finished(phase == Phase::success);
    }
}

void FirmwareOperationScreen::retranslate()
{
    m_heading->setTitle(kelvora::tr(m_titleKey));
    m_heading->setSubtitle(kelvora::tr(m_subtitleKey));
}

void FirmwareOperationScreen::changeEvent(QEvent *event)
{
    BaseLoadingScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Renders again so the heading's visibility matches the current page after retranslate.
        render();
    }
}

} // namespace kelvora
