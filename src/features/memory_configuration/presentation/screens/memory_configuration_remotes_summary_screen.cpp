/*
 * Lists the physical remotes of the held memory and lets the user open, select and delete them
 * before going on to setup. The shown list is built from the document's physical positions, so
 * each shown row index maps back to a held position, which the edit route needs. A small delete
 * button enters selection mode; there a large one either leaves the mode when nothing is selected
 * or asks for confirmation and removes the selection from the document. render() recomputes
 * everything from the document, the selection and m_selectionMode, and runs on document changes
 * and after each selection or mode change. Going back hands the current list to the bloc's found
 * remotes.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_summary_screen.h"

#include <utility>

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_alert.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/widgets/remotes_list.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.memory_configuration.presentation.screens.remotes.summary.");
const QColor lightRed = kit::argb(0xFFFBCDCD);
const QColor red = kit::argb(0xFFF03738);

QString text(const QString &key)
{
    return kelvora::tr(prefix + key);
}
} // namespace

MemoryConfigurationRemotesSummaryScreen::MemoryConfigurationRemotesSummaryScreen(
    std::shared_ptr<MemoryConfigurationFlow> flow, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.next"))),
                              [this] { back(); }),
                          new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))), new QWidget,
                          new QWidget, true, parent),
      UnwrittenMemory(flow->document()), m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()),
      m_document(m_flow->document())
{
    setObjectName(QStringLiteral("memoryConfigurationRemotesSummaryScreen"));
    setOnBack([this] { back(); });
    m_next = static_cast<CustomActionButton *>(appBar()->trailing());
    m_next->setObjectName(QStringLiteral("remotesSummaryNext"));
    connect(m_next, &QAbstractButton::clicked, this, &MemoryConfigurationRemotesSummaryScreen::next);

    auto *fabs = new QHBoxLayout(floatingActionButton());
    fabs->setContentsMargins(0, 0, 0, 0);
    // Both delete buttons live in the floating area; render shows one at a time by
    // m_selectionMode, and both go to pressDelete.
    m_smallFab = new CustomFAB(CustomFABType::small, AppIcon::Delete, lightRed, red, floatingActionButton());
    m_smallFab->setObjectName(QStringLiteral("remotesSummaryDelete"));
    m_largeFab = new CustomFAB(CustomFABType::large, AppIcon::Delete, lightRed, red, floatingActionButton());
    m_largeFab->setObjectName(QStringLiteral("remotesSummaryDeleteSelected"));
    m_largeFab->setLabel(kelvora::tr(QStringLiteral("miscellaneous.buttons.delete")), TextStyles::bodyHeavy.font(),
                         red);
    fabs->addWidget(m_smallFab);
    fabs->addWidget(m_largeFab);
    connect(m_smallFab, &QAbstractButton::clicked, this, &MemoryConfigurationRemotesSummaryScreen::pressDelete);
    connect(m_largeFab, &QAbstractButton::clicked, this, &MemoryConfigurationRemotesSummaryScreen::pressDelete);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 72); // room for the floating button
    column->setSpacing(16);
    m_alert =
        new CustomAlert(text(QStringLiteral("alerts.warning.memory_full.title")),
                        text(QStringLiteral("alerts.warning.memory_full.subtitle")), CustomAlertType::warning, content);
    m_alert->setObjectName(QStringLiteral("memoryFullAlert"));
    column->addWidget(m_alert);
    m_list = new RemotesList(content);
    m_list->setFitToContents(true);
    // The list reports the whole current selection each time, and it replaces m_selected.
    m_list->setOnSelectionChanged([this](const QList<Remote> &selected) {
        m_selected = selected;
        render();
    });
    m_list->setOnTap([this](const Remote &remote, int shown) {
        // Row index maps to held.at(shown): if the physical positions are [0, 2], tapping the
        // second row opens the remote at position 2. A row beyond the positions opens nothing.
        const QList<int> held = heldPositions();
        if (shown < held.size())
            runDetached(openRemote(this, remote, held.at(shown)));
    });
    column->addWidget(m_list);
    column->addStretch();
    scroll->setWidget(content);
    auto *bodyColumn = new QVBoxLayout(body());
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(scroll);
    connect(m_document.get(), &MemoryConfigurationDocument::changed, this,
            &MemoryConfigurationRemotesSummaryScreen::render);
    render();
}

QList<int> MemoryConfigurationRemotesSummaryScreen::heldPositions() const
{
    return m_document->physicalPositions();
}

// Picks the held remotes at the physical positions, in their order, so this list and
// heldPositions() match index for index.
QList<Remote> MemoryConfigurationRemotesSummaryScreen::remotes() const
{
    const QList<Remote> held = m_document->remotes();
    QList<Remote> physical;
    for (const int position : heldPositions())
        physical.append(held.at(position));
    return physical;
}

bool MemoryConfigurationRemotesSummaryScreen::isMemoryFull() const
{
    return m_document->isFull();
}

void MemoryConfigurationRemotesSummaryScreen::render()
{
    const QList<Remote> shown = remotes();
    m_list->setRemotes(shown);
    m_list->setSelectionMode(m_selectionMode);
    m_alert->setVisible(isMemoryFull());
    // Next and the small delete button need at least one remote.
    m_next->setEnabled(!shown.isEmpty());
    // The delete button changes form in place: the keyboard stays on it.
    const bool fabHadFocus = m_smallFab->hasFocus() || m_largeFab->hasFocus();
    m_smallFab->setVisible(!m_selectionMode);
    m_smallFab->setEnabled(!shown.isEmpty());
    m_largeFab->setVisible(m_selectionMode);
    CustomFAB *shownFab = m_selectionMode ? m_largeFab : m_smallFab;
    // Focus moves only to a button that is enabled.
    if (fabHadFocus && shownFab->isEnabled())
        shownFab->setFocus(Qt::OtherFocusReason);
    floatingActionButton()->adjustSize();
    // The floating button keeps its corner as it changes size.
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
}

void MemoryConfigurationRemotesSummaryScreen::pressDelete()
{
    // The first press enters selection mode with nothing selected.
    if (!m_selectionMode) {
        m_selectionMode = true;
        m_selected.clear();
        render();
        return;
    }
    // A press with nothing selected leaves selection mode.
    if (m_selected.isEmpty()) {
        m_selectionMode = false;
        render();
        return;
    }
    runDetached(confirmDelete(this));
}

QCoro::Task<>
MemoryConfigurationRemotesSummaryScreen::confirmDelete(QPointer<MemoryConfigurationRemotesSummaryScreen> self)
{
    const std::optional<bool> confirmed = co_await ConfirmDialog::show(
        self, QStringLiteral("miscellaneous.dialogs.confirm.title"),
        prefix + QStringLiteral("dialogs.confirm.delete_remotes"), QStringLiteral("miscellaneous.buttons.delete"));
    // Declining, dismissing, or the screen going away during the dialog keeps everything as it is.
    if (!self || confirmed != true)
        co_return;
    self->m_selectionMode = false;
    // The selection is taken and cleared in one step, so it does not outlive the deletion.
    const QList<Remote> removed = std::exchange(self->m_selected, {});
    // Without a held memory nothing is removed, and the explicit render is what shows that
    // selection mode has ended.
    if (self->m_document->memory())
        self->m_document->removeRemotes(removed);
    else
        self->render();
}

QCoro::Task<>
MemoryConfigurationRemotesSummaryScreen::openRemote(QPointer<MemoryConfigurationRemotesSummaryScreen> self,
                                                    Remote remote, int position)
{
    AppRouter *router = AppRouter::of(self);
    // Taps during selection mode open nothing.
    if (!router || self->m_selectionMode)
        co_return;
    // The route's result is not used; edits reach this screen through the document.
    co_await router->pushForResult(
        MemoryConfigurationRemotesEditRoute(self->m_flow->visit(), std::move(remote), position));
}

void MemoryConfigurationRemotesSummaryScreen::next()
{
    // Setup is pushed above this screen, which stays on the stack.
    if (AppRouter *router = AppRouter::of(this))
        router->push(MemoryConfigurationSetupRoute(m_flow->visit()));
}

void MemoryConfigurationRemotesSummaryScreen::back()
{
    // A remote deleted here is not merged back when learning goes on.
    m_bloc->add(RefreshFoundRemotes{remotes()});
    if (AppRouter *router = AppRouter::of(this))
        router->pop();
}

} // namespace kelvora
