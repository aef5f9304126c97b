/*
 * Opening screen of the memory flow: a create card, only when the connection is not internet, and
 * an edit card. Each restarts the flow and pushes the info or the list route. When given a
 * cut-short write, the first showEvent() consumes it and runs resumeWrite(), which asks the flow
 * to reopen that write. If the write was deleted elsewhere, it asks whether to store it as new or
 * drop it. The write summary is pushed only when the outcome is opened and this screen is still
 * current. The two openInto() helpers turn the flow's two task types into one KeptWrite outcome.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/widgets/operation_choice_card.h"

namespace kelvora {

namespace {
// With translated false, the full key is returned untranslated; the dialog call below passes keys
// in that form.
QString text(const char *key, bool translated = true)
{
    const QString full =
        QStringLiteral("features.memory_configuration.presentation.screens.operation_choice.") + QLatin1String(key);
    return translated ? kelvora::tr(full) : full;
}

// The caller awaits these tasks, so what they fill lives long enough.
QCoro::Task<> openInto(QCoro::Task<MemoryConfigurationFlow::KeptWrite> opening,
                       MemoryConfigurationFlow::KeptWrite *outcome)
{
    *outcome = co_await std::move(opening);
}

// A true result maps to opened; false leaves the outcome as it was, which resumeWrite() has just
// reset to none.
QCoro::Task<> openInto(QCoro::Task<bool> opening, MemoryConfigurationFlow::KeptWrite *outcome)
{
    if (co_await std::move(opening))
        *outcome = MemoryConfigurationFlow::KeptWrite::opened;
}
} // namespace

MemoryConfigurationOperationChoiceScreen::MemoryConfigurationOperationChoiceScreen(
    std::shared_ptr<MemoryConfigurationFlow> flow, std::optional<CutShortWrite> resume, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(text("title"), text("subtitle")), new QWidget,
                          nullptr, true, parent),
      m_flow(std::move(flow)), m_resume(std::move(resume))
{
    setObjectName(QStringLiteral("memoryConfigurationOperationChoiceScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Without this card, m_create stays nullptr, as set in its declaration.
    if (m_flow->orchestrator()->state().connectionType != ConnectionType::internet) {
        m_create = new OperationChoiceCard(
            text("button.create"), AppIcon::Add, [this] { create(); }, body());
        m_create->setObjectName(QStringLiteral("createCard"));
        column->addWidget(m_create);
    }
    m_edit = new OperationChoiceCard(
        text("button.edit"), AppIcon::Edit, [this] { edit(); }, body());
    m_edit->setObjectName(QStringLiteral("editCard"));
    column->addWidget(m_edit);
    column->addStretch(1);
}

void MemoryConfigurationOperationChoiceScreen::create()
{
    // The flow is restarted before visit() is taken, so the pushed route starts from a fresh flow.
    m_flow->restart();
    if (AppRouter *router = AppRouter::of(this))
        router->push(MemoryConfigurationInfoRoute(m_flow->visit()));
}

void MemoryConfigurationOperationChoiceScreen::edit()
{
    m_flow->restart();
    if (AppRouter *router = AppRouter::of(this))
        router->push(MemoryConfigurationListRoute(m_flow->visit()));
}

void MemoryConfigurationOperationChoiceScreen::showEvent(QShowEvent *event)
{
    BaseSecondaryScreen::showEvent(event);
    if (!m_resume)
        return;
    // Once: coming back here later offers the choices.
    const std::optional<qint64> memoryId = m_resume->memoryId;
    // memoryId is copied out first because reset() destroys the optional it lives in.
    m_resume.reset();
    runDetached(resumeWrite(this, memoryId));
}

QCoro::Task<>
MemoryConfigurationOperationChoiceScreen::resumeWrite(QPointer<MemoryConfigurationOperationChoiceScreen> self,
                                                      std::optional<qint64> memoryId)
{
    using KeptWrite = MemoryConfigurationFlow::KeptWrite;
    // The flow is copied into the coroutine so it outlives the screen across the awaits.
    std::shared_ptr<MemoryConfigurationFlow> flow = self->m_flow;
    const auto showFailure = [](const CustomException &failure, const ApiError *) { showFailureToast(failure); };
    // If opening throws, the handler shows a toast and the outcome stays none, so nothing is
    // pushed.
    KeptWrite outcome = KeptWrite::none;
    co_await ErrorUtils::runWithErrorHandling(openInto(flow->openCutShortWrite(memoryId), &outcome), showFailure);
    if (!self)
        co_return;
    if (outcome == KeptWrite::deletedElsewhere) {
        // Nothing is written before the user chooses: the store would fail.
        const std::optional<bool> answer = co_await ConfirmDialog::show(
            self.data(), text("dialogs.deleted_elsewhere.title", false),
            text("dialogs.deleted_elsewhere.subtitle", false), QStringLiteral("miscellaneous.buttons.store_as_new"),
            QStringLiteral("miscellaneous.buttons.drop"), false, {{QStringLiteral("name"), flow->cutShortWriteName()}});
        // A dismissed dialog gives nullopt, and the coroutine stops without storing or dropping
        // anything.
        if (!self || !answer)
            co_return;
        // Reset so that dropping the write never leads to the summary; storing as new leads there
        // only if that reopening reports opened.
        outcome = KeptWrite::none;
        if (*answer) {
            co_await ErrorUtils::runWithErrorHandling(openInto(flow->openCutShortWriteAsNew(), &outcome), showFailure);
        } else {
            co_await ErrorUtils::runWithErrorHandling(flow->dropCutShortWrite(), showFailure);
        }
    }
    if (!self || outcome != KeptWrite::opened)
        co_return;
    // The summary is pushed only if this screen is still on top, so a user who has already
    // navigated away is not moved.
    if (AppRouter *router = AppRouter::of(self); router && router->currentScreen() == self.data())
        router->push(MemoryConfigurationSummaryRoute(flow->visit()));
}

} // namespace kelvora
