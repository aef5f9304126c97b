/*
 * Collects a name and an address in a board entry form and asks the flow's orchestrator to save
 * the configuration under them. The save button sends SaveConfigurationRequested. onState follows
 * only the orchestrator's saveStatus: it shows loading, then either a failure toast, or a success
 * toast and closes this screen.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_save_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/control_board_entry_form.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/toast.h"
#include "core/presentation/widgets/typed_content.h"
#include "core/routing/app_router.h"

namespace kelvora {

namespace {
// Translation keys of this screen begin with this prefix.
const QString prefix = QStringLiteral("features.control_boards_configuration.presentation.screens.save.");
}

ControlBoardsConfigurationSaveScreen::ControlBoardsConfigurationSaveScreen(std::shared_ptr<BoardConfigurationFlow> flow,
                                                                           QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.save")))),
                          new BaseHeading(kelvora::tr(prefix + QStringLiteral("title")),
                                          kelvora::tr(prefix + QStringLiteral("subtitle"))),
                          new ControlBoardEntryForm, nullptr, true, parent),
      m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()), m_form(static_cast<ControlBoardEntryForm *>(body())),
      m_save(static_cast<CustomActionButton *>(appBar()->trailing()))
{
    setObjectName(QStringLiteral("controlBoardsConfigurationSaveScreen"));
    m_save->setObjectName(QStringLiteral("saveConfigurationButton"));
    connect(m_save, &QAbstractButton::clicked, this, &ControlBoardsConfigurationSaveScreen::save);
    setDefaultButton(m_save);
    // Every orchestrator transition reaches onState, which ignores all but changes of saveStatus.
    m_bloc->onTransition(this, [this](const auto &change) { onState(change); });
}

bool ControlBoardsConfigurationSaveScreen::hasUnsavedWork() const
{
    // Any typed content in the form's fields counts as unsaved work.
    return holdsTypedContent(m_form->form().fields());
}

void ControlBoardsConfigurationSaveScreen::save()
{
    // A tap during a running save is ignored, so a double tap sends one request; an invalid form
    // sends nothing.
    if (m_bloc->state().saveStatus == ConfigurationSaveStatus::loading || !m_form->form().validate())
        return;
    m_bloc->add(SaveConfigurationRequested{m_form->nameField()->text(), m_form->addressField()->text()});
}

void ControlBoardsConfigurationSaveScreen::onState(const BoardConfigurationOrchestratorBloc::Transition &change)
{
    // Only a change of the save's own status counts: one that ended before
    // this screen opened, or another operation's news, closes nothing.
    if (!change.moved(&BoardConfigurationOrchestratorState::saveStatus))
        return;
    const BoardConfigurationOrchestratorState &state = change.current;
    const bool busy = state.saveStatus == ConfigurationSaveStatus::loading;
    // The button shows loading for as long as the save runs.
    m_save->setLoading(busy);
    setBusy(busy, {m_save});
    // A failure toast needs an error in the state; a failure without one shows nothing.
    if (state.saveStatus == ConfigurationSaveStatus::failure && state.error) {
        showFailureToast(*state.error, true);
    } else if (state.saveStatus == ConfigurationSaveStatus::success) {
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          kelvora::tr(prefix + QStringLiteral("toasts.success.configuration_saved")));
        AppRouter *router = AppRouter::of(this);
        // Pops only when this screen is on top, so a success arriving after the user moved on does
        // not close another screen.
        if (router && router->currentScreen() == this)
            router->pop();
    }
}

} // namespace kelvora
