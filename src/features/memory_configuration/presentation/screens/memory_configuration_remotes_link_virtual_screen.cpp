/*
 * Drives the linking of virtual remotes: start() sends the last virtual remote's code to the
 * orchestrator bloc, whose linking status sets the start button's loading state. When linking
 * succeeds and a memory is held, the linked virtual is removed from the document and a success
 * toast shows. The count and list are read from the document on every render, which runs on
 * document changes and after each move of the linking status. Back is ignored while linking.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_link_virtual_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/widgets/remotes_list.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.memory_configuration.presentation.screens.remotes.link_virtual.");

// Builds a translation key under this screen's prefix.
QString text(const QString &key)
{
    return kelvora::tr(prefix + key);
}
} // namespace

MemoryConfigurationRemotesLinkVirtualScreen::MemoryConfigurationRemotesLinkVirtualScreen(
    std::shared_ptr<MemoryConfigurationFlow> flow, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true, nullptr, {}, text(QStringLiteral("button.back"))),
                          new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))), new QWidget,
                          nullptr, true, parent),
      UnwrittenMemory(flow->document()), m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()),
      m_document(m_flow->document())
{
    setObjectName(QStringLiteral("memoryConfigurationRemotesLinkVirtualScreen"));
    m_bloc->onTransition(this, [this](const auto &change) { onBlocChanged(change); });
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(16);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(text(QStringLiteral("subtitle.virtual_remotes_count")), content);
    label->setFont(TextStyles::bodyHeavy.font());
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("virtualRemotesCount"));
    m_count->setFont(TextStyles::bodyHeavy.font());
    row->addWidget(label, 1);
    row->addWidget(m_count);
    inner->addLayout(row);
    m_list = new RemotesList(content);
    m_list->setFitToContents(true);
    inner->addWidget(m_list);
    inner->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    m_start = new CustomElevatedButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.start_procedure")),
                                       kit::argb(0xFFCEEFCE), kit::argb(0xFF2D912C), std::nullopt, body());
    m_start->setObjectName(QStringLiteral("startLinking"));
    connect(m_start, &QAbstractButton::clicked, this, &MemoryConfigurationRemotesLinkVirtualScreen::start);
    column->addWidget(m_start);
    setOnBack([this] {
        AppRouter *router = AppRouter::of(this);
        if (router && !isLinking())
            router->pop();
    });
    connect(m_document.get(), &MemoryConfigurationDocument::changed, this,
            &MemoryConfigurationRemotesLinkVirtualScreen::render);
    render();
}

QList<Remote> MemoryConfigurationRemotesLinkVirtualScreen::virtualRemotes() const
{
    return m_document->virtualRemotes();
}

bool MemoryConfigurationRemotesLinkVirtualScreen::isLinking() const
{
    return m_bloc->state().virtualRemoteLinkingStatus == VirtualRemoteLinkingStatus::inProgress;
}

void MemoryConfigurationRemotesLinkVirtualScreen::start()
{
    const QList<Remote> virtuals = virtualRemotes();
    // With nothing to link, or a link already running, the bloc is left untouched.
    if (isLinking() || virtuals.isEmpty())
        return;
    // The last virtual remote goes first: with virtuals [A, B, C], the code of C is sent.
    m_bloc->add(StartVirtualRemoteLinkingOperation{virtuals.last().code});
}

void MemoryConfigurationRemotesLinkVirtualScreen::onBlocChanged(
    const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change)
{
    // Only moves of the linking status matter here; other orchestrator changes are ignored, their
    // errors included.
    if (!change.moved(&MemoryConfigurationOrchestratorState::virtualRemoteLinkingStatus))
        return;
    const MemoryConfigurationOrchestratorState &state = change.current;
    // Shows an error only when it is a new one.
    if (state.error && state.error != change.previous.error)
        showFailureToast(*state.error);
    // Removal happens once, on the move into success, and only when the document holds a memory.
    if (change.became(&MemoryConfigurationOrchestratorState::virtualRemoteLinkingStatus,
                      VirtualRemoteLinkingStatus::success) &&
        m_document->memory()) {
        m_document->removeLinkedVirtual();
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          text(QStringLiteral("toasts.success.remote_linked")));
    }
    // Renders last, after the document may have lost a remote.
    render();
}

void MemoryConfigurationRemotesLinkVirtualScreen::render()
{
    const QList<Remote> virtuals = virtualRemotes();
    m_count->setText(QString::number(virtuals.size()));
    m_list->setRemotes(virtuals);
    m_start->setLoading(isLinking());
    // The button stays enabled while linking; start() drops that click.
    m_start->setEnabled(!virtuals.isEmpty());
}

} // namespace kelvora
