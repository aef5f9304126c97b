/*
 * Lists the saved entries for one board and, when the user picks one and confirms, loads it into
 * the flow's configuration document and asks the orchestrator to save the parameters. choose shows
 * the confirmation, marks the entry loading and awaits load, which fetches the entry, loads it
 * into the document and adds the save request. Both coroutines hold only a QPointer to the screen
 * and recheck it after each await. onState watches the write status: once it settles the loading
 * mark clears and, on success for an entry this screen started, the screen pops.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_load_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"
#include "models/entities/control_board_entry.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.control_boards_configuration.presentation.screens.load.");
}

ControlBoardsConfigurationLoadScreen::ControlBoardsConfigurationLoadScreen(std::shared_ptr<BoardConfigurationFlow> flow,
                                                                           QString boardId, Services services,
                                                                           QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(kelvora::tr(prefix + QStringLiteral("title"))),
                          new ControlBoardEntryList([pages = services.pages, boardId](int pageKey, QString search) {
                              return ControlBoardEntryPages::load(pages, pageKey, std::move(search), boardId);
                          }),
                          nullptr, true, parent),
      m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()), m_boardId(std::move(boardId)),
      m_services(std::move(services)), m_list(static_cast<ControlBoardEntryList *>(body()))
{
    setObjectName(QStringLiteral("controlBoardsConfigurationLoadScreen"));
    // Within the screen's insets the cards need room for their shadows only.
    m_list->setHorizontalPadding(4);
    connect(m_list, &ControlBoardEntryList::entryTapped, this,
            [this](const ControlBoardEntrySimple &entry) { runDetached(choose(this, entry.id)); });
    m_bloc->onTransition(this, [this](const auto &change) { onState(change); });
}

bool ControlBoardsConfigurationLoadScreen::isShown() const
{
    // True only while the router has this screen on top.
    AppRouter *router = AppRouter::of(this);
    return router && router->currentScreen() == this;
}

void ControlBoardsConfigurationLoadScreen::setLoadingEntry(std::optional<qint64> id)
{
    // The loading mark and the busy flag move together: an id sets both, nullopt clears both.
    m_list->setLoadingEntry(id);
    setBusy(id.has_value());
}

QCoro::Task<> ControlBoardsConfigurationLoadScreen::choose(QPointer<ControlBoardsConfigurationLoadScreen> self,
                                                           qint64 id)
{
    // A tap while another entry is loading does nothing.
    if (self->m_list->loadingEntry())
        co_return;
    const std::optional<bool> confirmed = co_await ConfirmDialog::show(
        self, QStringLiteral("miscellaneous.dialogs.confirm.title"),
        prefix + QStringLiteral("dialogs.confirm.write_configuration"), QStringLiteral("miscellaneous.buttons.write"));
    // After the dialog the screen may be gone or covered, or another entry may have started
    // loading; any of these, or anything but a confirmation, ends here.
    if (!self || confirmed != true || !self->isShown() || self->m_list->loadingEntry())
        co_return;
    self->setLoadingEntry(id);
    co_await load(self->m_services, self, id);
}

QCoro::Task<> ControlBoardsConfigurationLoadScreen::load(Services services,
                                                         QPointer<ControlBoardsConfigurationLoadScreen> self, qint64 id)
{
    std::optional<ControlBoardEntry> entry;
    FailurePtr failure;
    // A failed fetch is kept as a cloned failure instead of propagating, so the checks below run
    // either way.
    co_await ErrorUtils::runWithErrorHandling(
        [findEntry = services.findEntry, id, &entry]() -> QCoro::Task<> { entry = co_await findEntry(id); },
        [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
    // If the screen was destroyed or covered during the fetch, nothing is loaded or announced and
    // the loading mark stays as set.
    if (!self || !self->isShown())
        co_return;
    if (!failure) {
        try {
            // Loading the saved configuration into the document can throw; that failure joins the
            // fetch failure path.
            self->m_flow->document()->loadSaved(entry->configuration);
        } catch (const CustomException &error) {
            failure = error.clone();
        }
    }
    if (failure) {
        // On failure the toast shows, the mark clears and no save is requested.
        showFailureToast(*failure, true);
        self->setLoadingEntry(std::nullopt);
        co_return;
    }
    // Leaving the screen waits for onState to see the write status settle.
    self->m_bloc->add(SaveParametersRequested{});
}

void ControlBoardsConfigurationLoadScreen::onState(const BoardConfigurationOrchestratorBloc::Transition &change)
{
    // Only transitions that change writeStatus matter, and loading is an intermediate step.
    if (!change.moved(&BoardConfigurationOrchestratorState::writeStatus))
        return;
    const ConfigurationWriteStatus status = change.current.writeStatus;
    if (status == ConfigurationWriteStatus::loading)
        return;
    // wasLoading separates a write this screen started from one begun elsewhere; either clears the
    // mark, but only the first pops.
    const bool wasLoading = m_list->loadingEntry().has_value();
    setLoadingEntry(std::nullopt);
    if (status == ConfigurationWriteStatus::success && wasLoading && isShown())
        AppRouter::of(this)->pop();
}

} // namespace kelvora
