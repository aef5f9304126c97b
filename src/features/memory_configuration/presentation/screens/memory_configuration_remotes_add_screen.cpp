/*
 * Runs the step where remotes are gathered for the memory: the orchestrator bloc learns remotes by
 * radio or imports them from the receiver, and the cubit saves the found list when Next is
 * pressed. Clicks only post events to the bloc. Every transition of the bloc or the cubit, and
 * every change of the shared document, ends in render(), which recomputes the counter, the list
 * and every button's state from those states alone. Bloc transitions also raise failure toasts and
 * the password sheet before an import, and a cubit success opens the remotes summary. The is*
 * queries read the current states and are the guards shared by clicks, render and navigation.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_add_screen.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_connection/exceptions/failures/password_failures.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/widgets/found_remotes_counter.h"
#include "features/memory_configuration/presentation/widgets/found_remotes_list.h"

namespace kelvora {

namespace {

// Builds a translation key under this screen's prefix, so text("title") looks up that prefix
// followed by title.
QString text(const QString &key)
{
    return kelvora::tr(QStringLiteral("features.memory_configuration.presentation.screens.remotes.add.") + key);
}

// Same for the password sheet's strings, which sit under the shared widget's own prefix.
QString sheetText(const char *key)
{
    return kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.") + QLatin1String(key));
}

} // namespace

// Base classes are built before members, so UnwrittenMemory reads flow->document() before m_flow
// takes the pointer by move; m_bloc and m_document then read through m_flow, which is declared
// ahead of them.
MemoryConfigurationRemotesAddScreen::MemoryConfigurationRemotesAddScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                                         bool showImportButton, RemotesAddCubit *cubit,
                                                                         QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.next"))),
                              [this] { requestBack(); }),
                          new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))), new QWidget,
                          nullptr, true, parent),
      UnwrittenMemory(flow->document()), m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()),
      m_document(m_flow->document()), m_cubit(cubit)
{
    setObjectName(QStringLiteral("memoryConfigurationRemotesAddScreen"));
    // The screen takes ownership of the cubit, so the cubit is deleted with the screen.
    m_cubit->setParent(this);
    // System back runs goBack, with its guard against leaving while work runs; the app bar's arrow
    // goes through requestBack.
    setOnBack([this] { goBack(); });
    // The cast holds because the app bar was given a CustomActionButton as its trailing widget
    // just above.
    m_next = static_cast<CustomActionButton *>(appBar()->trailing());
    m_next->setObjectName(QStringLiteral("nextButton"));
    connect(m_next, &QAbstractButton::clicked, this, &MemoryConfigurationRemotesAddScreen::next);

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_counter = new FoundRemotesCounter(QStringLiteral("0"), body());
    column->addWidget(m_counter);
    m_found = new FoundRemotesList(body());
    column->addWidget(m_found, 1);
    if (showImportButton) {
        m_import = new CustomElevatedButton(text(QStringLiteral("button.import_remotes")), kit::argb(0xFFF0F2F3),
                                            kit::argb(0xFF3C4650), std::nullopt, body());
        m_import->setObjectName(QStringLiteral("importButton"));
        connect(m_import, &QAbstractButton::clicked, this, [this] {
            // The import button stays enabled while importing and only shows loading, so a second
            // click is dropped here.
            if (!isImporting())
                m_bloc->add(PrepareMemoryImportOperation{});
        });
        column->addWidget(m_import);
    }
    // Learning starts with one button and ends with the other, in its place.
    m_add = new CustomElevatedButton(text(QStringLiteral("button.add_remotes")), kit::argb(0xFFE3F6EA),
                                     kit::argb(0xFF1B8A4B), std::nullopt, body());
    m_add->setObjectName(QStringLiteral("addButton"));
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // Checked again here rather than relying only on the button being hidden while adding or
        // connecting.
        if (!isAdding() && !isConnecting())
            m_bloc->add(StartAddRemotesOperation{});
    });
    column->addWidget(m_add);
    m_stop = new CustomElevatedButton(text(QStringLiteral("button.add_remotes.stop")), kit::argb(0xFFFDE3E6),
                                      kit::argb(0xFFA3031F), std::nullopt, body());
    m_stop->setObjectName(QStringLiteral("stopButton"));
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_bloc->add(StopAddRemotesOperation{}); });
    column->addWidget(m_stop);

    // Both subscriptions use this screen as their context, and every transition re-renders.
    m_bloc->onTransition(this, [this](const auto &change) { onBlocChanged(change); });
    m_cubit->onTransition(this, [this](const auto &change) { onCubitChanged(change); });
    connect(m_document.get(), &MemoryConfigurationDocument::changed, this,
            &MemoryConfigurationRemotesAddScreen::render);
    // Draws the current state before any transition arrives.
    render();
}

bool MemoryConfigurationRemotesAddScreen::isAdding() const
{
    const AddRemoteStatus status = m_bloc->state().addRemoteStatus;
    // A warning still counts as adding, so stop stays shown and Next stays off until the status
    // leaves both values.
    return status == AddRemoteStatus::inProgress || status == AddRemoteStatus::warning;
}

bool MemoryConfigurationRemotesAddScreen::isConnecting() const
{
    return m_bloc->state().addRemoteStatus == AddRemoteStatus::connecting;
}

bool MemoryConfigurationRemotesAddScreen::isImporting() const
{
    return m_bloc->state().importMemoryStatus == ImportMemoryStatus::inProgress;
}

bool MemoryConfigurationRemotesAddScreen::isSaving() const
{
    return m_cubit->state().status == RemotesAddStatus::loading;
}

bool MemoryConfigurationRemotesAddScreen::isNew() const
{
    return m_document->isNew();
}

bool MemoryConfigurationRemotesAddScreen::canProceed() const
{
    if (isWorking())
        return false;
    // A memory that is not new may go on with nothing found; a new one needs at least one found
    // remote. E.g. a new memory with 0 found gives false, with 2 found gives true.
    return !isNew() || !m_bloc->state().foundRemotes.isEmpty();
}

void MemoryConfigurationRemotesAddScreen::render()
{
    const QList<Remote> found = m_bloc->state().foundRemotes;
    m_counter->setCount(QString::number(found.size()));
    m_found->setState(isAdding(), isConnecting(), found);

    m_next->setLoading(isSaving());
    m_next->setEnabled(canProceed());

    if (m_import) {
        const int total = m_bloc->state().importMemoryTotal;
        const int progress = m_bloc->state().importMemoryProgress;
        // While an import runs with a known total the label shows progress, e.g. progress 3 of
        // total 12 gives "3/12"; with a total of 0 the plain label stays.
        m_import->setLabel(isImporting() && total > 0 ? QStringLiteral("%1/%2").arg(progress).arg(total)
                                                      : text(QStringLiteral("button.import_remotes")));
        m_import->setLoading(isImporting());
        // Import is blocked while learning, connecting or saving, but not while importing, which
        // the click handler guards instead.
        m_import->setEnabled(!isAdding() && !isConnecting() && !isSaving());
    }

    // Add and stop share one spot: stop shows while adding or connecting. Both are disabled during
    // an import or a save.
    const bool stop = isAdding() || isConnecting();
    m_add->setVisible(!stop);
    m_stop->setVisible(stop);
    m_add->setEnabled(!isImporting() && !isSaving());
    m_stop->setEnabled(!isImporting() && !isSaving());
}

void MemoryConfigurationRemotesAddScreen::onBlocChanged(
    const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change)
{
    const MemoryConfigurationOrchestratorState &state = change.current;
    const MemoryConfigurationOrchestratorState &previous = change.previous;
    render();
    // A toast needs both a move of the add or import status and an error that differs from the
    // previous one, so unrelated transitions carrying the same error do not repeat it.
    const bool workChanged =
        state.addRemoteStatus != previous.addRemoteStatus || state.importMemoryStatus != previous.importMemoryStatus;
    if (workChanged && state.error && state.error != previous.error)
        showFailureToast(*state.error);
    // The sheet opens once, on the transition into success, and only with a password present.
    if (state.requestPasswordStatus != previous.requestPasswordStatus &&
        state.requestPasswordStatus == RequestPasswordStatus::success && state.retrievedPassword) {
        AppRouter *router = AppRouter::of(this);
        // Only the screen on top asks: another screen of the flow may be above.
        if (router && router->currentRouteName() == MemoryConfigurationRemotesAddRoute::name &&
            router->currentScreen() == this)
            askPassword(*state.retrievedPassword);
    }
}

void MemoryConfigurationRemotesAddScreen::askPassword(const QString &password)
{
    // An empty or unreadable password, or an administrator's, asks nothing.
    if (password.size() != 6) {
        m_bloc->add(StartMemoryImportOperation{});
        return;
    }
    // The sheet's callbacks can run after this screen is gone; the guarded pointer turns their
    // bloc events into no-ops then.
    QPointer<MemoryConfigurationRemotesAddScreen> self(this);
    // The first callback starts the import; the second reports the failure to the bloc and shows a
    // toast, and the toast appears even when the screen is gone.
    PasswordBottomSheet::show(
        this, sheetText("error"),
        [self] {
            if (self)
                self->m_bloc->add(StartMemoryImportOperation{});
        },
        password, sheetText("subtitle"), sheetText("title"),
        [self] {
            if (self)
                self->m_bloc->add(PasswordVerificationFailed{});
            showFailureToast(PasswordVerificationFailedFailure(QStringLiteral("Wrong password")), true);
        });
}

void MemoryConfigurationRemotesAddScreen::onCubitChanged(const RemotesAddCubit::Transition &change)
{
    const RemotesAddState &state = change.current;
    const RemotesAddState &previous = change.previous;
    render();
    // A failure toast needs a new error, so re-renders of the same failure stay quiet.
    if (state.status == RemotesAddStatus::failure && state.error && state.error != previous.error)
        showFailureToast(*state.error);
    // The summary is pushed once, on entering success; later transitions that stay in success push
    // nothing.
    if (state.status == RemotesAddStatus::success && previous.status != RemotesAddStatus::success) {
        if (AppRouter *router = AppRouter::of(this))
            router->push(MemoryConfigurationRemotesSummaryRoute(m_flow->visit()));
    }
}

void MemoryConfigurationRemotesAddScreen::next()
{
    // next is public, so the guard is repeated here instead of relying on the disabled button.
    if (!canProceed())
        return;
    // Saving runs detached; its progress and result come back through onCubitChanged.
    runDetached(m_cubit->saveRemotes(m_bloc->state().foundRemotes));
}

void MemoryConfigurationRemotesAddScreen::goBack()
{
    // Back is ignored while anything runs.
    if (isWorking())
        return;
    // The bloc's found remotes are reset before the screen is popped.
    m_bloc->add(ResetFoundRemotes{});
    if (AppRouter *router = AppRouter::of(this))
        router->pop();
}

} // namespace kelvora
