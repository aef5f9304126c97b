/*
 * Drives the setup step of a memory's configuration: the memory type, how full the memory is,
 * virtual remotes, and deleting remotes from the list. Every edit goes into the document shared
 * through the flow (chooseType, replaceRemotes, removeRemotes), and the document's changed signal
 * and each cubit transition both lead to render(), which resets the widgets from the document and
 * the cubit state. Selection mode and the selected remotes are the only state the screen keeps
 * itself. Creating virtual remotes, confirming a delete and opening the linking screen run as
 * detached coroutines on a QPointer, which is checked after each await because the screen can be
 * destroyed while one waits.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_setup_screen.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/network/network_info.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_small_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/widgets/add_virtual_remotes_dialog.h"
#include "features/memory_configuration/presentation/widgets/memory_type_selector.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"
#include "features/memory_configuration/presentation/widgets/remotes_list.h"

namespace kelvora {

namespace {
// Prefix for this screen's translation keys; text() appends the key to it.
const QString prefix = QStringLiteral("features.memory_configuration.presentation.screens.setup.");
const QColor grey = kit::argb(0xFFE8E8E8);
const QColor ink = kit::argb(0xFF1E1D1C);

// Looks up a translation under the setup prefix, so "title" is read as prefix + "title"; args fill
// named placeholders, as "number" does for the virtual remotes count.
QString text(const QString &key, const QHash<QString, QString> &args = {})
{
    return kelvora::tr(prefix + key, args);
}

// A word-wrapped label in the heavy body font, created with a parent so that its owner deletes it.
QLabel *boldText(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(TextStyles::bodyHeavy.font());
    label->setWordWrap(true);
    return label;
}
} // namespace

// Base classes are built before members, so UnwrittenMemory reads flow->document() while flow
// still holds the pointer, before m_flow moves it. The app bar's trailing widget is the Next
// button created here.
MemoryConfigurationSetupScreen::MemoryConfigurationSetupScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                               MemorySetupCubit *cubit, MemoryTypeSelectorCubit *types,
                                                               QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.next")))),
                          new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))), new QWidget,
                          nullptr, true, parent),
      UnwrittenMemory(flow->document()), m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()),
      m_document(m_flow->document()), m_cubit(cubit)
{
    setObjectName(QStringLiteral("memoryConfigurationSetupScreen"));
    // Reparenting makes the screen own the cubit, as the header's constructor comment says.
    m_cubit->setParent(this);
    // The trailing widget is the CustomActionButton passed to the app bar in the initializer list,
    // so the cast matches its real type.
    m_next = static_cast<CustomActionButton *>(appBar()->trailing());
    m_next->setObjectName(QStringLiteral("setupNext"));
    connect(m_next, &QAbstractButton::clicked, this, &MemoryConfigurationSetupScreen::next);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(24);

    // With no memory loaded yet, the selector starts from a default MemoryType; render() puts the
    // memory's type in once there is one.
    const MemoryType type = m_document->memory() ? m_document->memory()->memoryType : MemoryType();
    // A choice goes to the document and not to the screen; the document's changed signal then runs
    // render(), which sets the selector's value back.
    m_selector = new MemoryTypeSelector(
        type, types, [this](const MemoryType &chosen) { m_document->chooseType(chosen); }, content);
    column->addWidget(new LabeledField(text(QStringLiteral("subtitle.memory_type")), m_selector, content, 8));

    auto *storage = new QWidget(content);
    auto *storageColumn = new QVBoxLayout(storage);
    storageColumn->setContentsMargins(0, 0, 0, 0);
    auto *storageRow = new QHBoxLayout;
    storageRow->addWidget(boldText(text(QStringLiteral("subtitle.used_storage")), storage), 1);
    // Shown or hidden by render(), only while the memory is full.
    m_fullIcon = new IconView(AppIcon::Warning, 20, kit::argb(0xFFF3BB1C), storage);
    m_fullIcon->setObjectName(QStringLiteral("memoryFullIcon"));
    storageRow->addWidget(m_fullIcon);
    storageColumn->addLayout(storageRow);
    m_storage = new StorageProgress(storage);
    storageColumn->addWidget(m_storage);
    column->addWidget(storage);

    auto *virtuals = new QHBoxLayout;
    virtuals->setSpacing(8);
    // Empty here; render() writes the count into it each time.
    m_virtualCount = boldText(QString(), content);
    m_virtualCount->setObjectName(QStringLiteral("virtualRemotesCount"));
    virtuals->addWidget(m_virtualCount, 1);
    m_link = new CustomSmallButton(AppIcon::Link, grey, ink, kelvora::tr(QStringLiteral("miscellaneous.buttons.link")),
                                   content);
    m_link->setObjectName(QStringLiteral("linkVirtualRemotes"));
    // Linking runs detached and is awaited inside openLinking, so the click handler returns at
    // once.
    connect(m_link, &QAbstractButton::clicked, this, [this] { runDetached(openLinking(this)); });
    virtuals->addWidget(m_link);
    m_add = new CustomSmallButton(AppIcon::Add, kit::argb(0x1ADD052B), kit::argb(0xFFDD052B), QString(), content);
    m_add->setObjectName(QStringLiteral("addVirtualRemotes"));
    connect(m_add, &QAbstractButton::clicked, this, &MemoryConfigurationSetupScreen::addVirtuals);
    virtuals->addWidget(m_add);
    column->addLayout(virtuals);

    auto *listSection = new QVBoxLayout;
    listSection->setSpacing(8);
    auto *listRow = new QHBoxLayout;
    listRow->setSpacing(8);
    listRow->addWidget(boldText(text(QStringLiteral("subtitle.remotes_list")), content), 1);
    m_delete = new CustomSmallButton(AppIcon::Delete, kit::argb(0xFFFBCDCD), kit::argb(0xFFF03738),
                                     kelvora::tr(QStringLiteral("miscellaneous.buttons.delete")), content);
    m_delete->setObjectName(QStringLiteral("setupDelete"));
    m_cancelSelection = new CustomSmallButton(AppIcon::Close, grey, ink, QString(), content);
    m_cancelSelection->setObjectName(QStringLiteral("setupCancelSelection"));
    m_confirmDelete = new CustomSmallButton(AppIcon::Check, kit::argb(0xFFFBCDCD), kit::argb(0xFFF03738),
                                            kelvora::tr(QStringLiteral("miscellaneous.buttons.confirm")), content);
    m_confirmDelete->setObjectName(QStringLiteral("setupConfirmDelete"));
    listRow->addWidget(m_delete);
    listRow->addWidget(m_cancelSelection);
    listRow->addWidget(m_confirmDelete);
    listSection->addLayout(listRow);
    // Entering selection mode starts from an empty selection. Focus is read before render(),
    // because render() hides this button and its focus would be lost; focusList() then hands the
    // keyboard on.
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        const bool keyboardHere = m_delete->hasFocus();
        m_selectionMode = true;
        m_selected.clear();
        render();
        if (keyboardHere)
            focusList();
    });
    // Leaves selection mode without deleting; the selection is dropped so that a later Delete
    // starts from empty.
    connect(m_cancelSelection, &QAbstractButton::clicked, this, [this] {
        const bool keyboardHere = m_cancelSelection->hasFocus();
        m_selectionMode = false;
        m_selected.clear();
        render();
        if (keyboardHere)
            focusList();
    });
    // The check for an empty selection and the confirmation dialog happen inside confirmDelete.
    connect(m_confirmDelete, &QAbstractButton::clicked, this, [this] { runDetached(confirmDelete(this)); });
    m_list = new RemotesList(content);
    m_list->setFitToContents(true);
    // Keeps m_selected in step with the list and re-renders, so Confirm becomes enabled as soon as
    // one remote is selected.
    m_list->setOnSelectionChanged([this](const QList<Remote> &selected) {
        m_selected = selected;
        render();
    });
    listSection->addWidget(m_list);
    column->addLayout(listSection);
    column->addStretch();
    scroll->setWidget(content);
    auto *bodyColumn = new QVBoxLayout(body());
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(scroll);

    // Back does nothing while the cubit is loading, so the screen is not popped during a
    // virtual-remote request.
    setOnBack([this] {
        AppRouter *router = AppRouter::of(this);
        if (router && m_cubit->state().status != MemorySetupStatus::loading)
            router->pop();
    });
    // Each cubit transition re-renders, and onCubitChanged raises a toast for a new error.
    m_cubit->onTransition(this, [this](const auto &change) { onCubitChanged(change); });
    connect(m_document.get(), &MemoryConfigurationDocument::changed, this, &MemoryConfigurationSetupScreen::render);
    // First render, so the widgets show the document before any change arrives.
    render();
}

// Counts every remote in the document, virtual ones included.
int MemoryConfigurationSetupScreen::remotesCount() const
{
    return int(m_document->remotes().size());
}

int MemoryConfigurationSetupScreen::size() const
{
    return m_document->size();
}

int MemoryConfigurationSetupScreen::virtualRemotesCount() const
{
    return m_document->virtualRemotesCount();
}

// Linking is offered only for a memory that is not new, has had remotes added, has an
// orchestrator, and is not reached over the internet. A new memory hides the button whatever the
// connection.
bool MemoryConfigurationSetupScreen::canAssignVirtualRemotes() const
{
    return !m_document->isNew() && m_document->remotesAdded() && m_bloc &&
           m_bloc->state().connectionType != ConnectionType::internet;
}

// Resets every widget from the document, the cubit and the selection state, so it can run after
// any change in any order.
void MemoryConfigurationSetupScreen::render()
{
    const bool busy = m_cubit->state().status == MemorySetupStatus::loading;
    // Next needs no request running, no more remotes than places, and at least one remote. With
    // size 8, 8 remotes enable it (full but not overflown) and 9 disable it.
    m_next->setEnabled(!busy && !isSizeOverflown() && remotesCount() >= 1);
    // The selector keeps its last value while the document has no memory.
    if (m_document->memory())
        m_selector->setValue(m_document->memory()->memoryType);
    m_fullIcon->setVisible(isMemoryFull());
    m_storage->setValues(remotesCount(), size());
    m_virtualCount->setText(text(QStringLiteral("subtitle.virtual_remotes_count"),
                                 {{QStringLiteral("number"), QString::number(virtualRemotesCount())}}));
    m_link->setVisible(canAssignVirtualRemotes());
    // Add is disabled once the remotes fill the memory, which is when maxVirtualRemotesCount()
    // drops to 0.
    m_add->setEnabled(!isMemoryFull());
    m_add->setLoading(busy);
    m_delete->setVisible(!m_selectionMode);
    m_cancelSelection->setVisible(m_selectionMode);
    m_confirmDelete->setVisible(m_selectionMode);
    // In selection mode Confirm stays disabled until something is selected.
    m_confirmDelete->setEnabled(!m_selected.isEmpty());
    // Remotes are given to the list before the mode, so the mode applies to the current list.
    m_list->setRemotes(m_document->remotes());
    m_list->setSelectionMode(m_selectionMode);
}

void MemoryConfigurationSetupScreen::onCubitChanged(const MemorySetupCubit::Transition &change)
{
    // A toast appears only when the transition sets a new error. A later status change that keeps
    // the same error re-renders without a second toast.
    if (change.current.error && change.moved(&MemorySetupState::error))
        showFailureToast(*change.current.error);
    render();
}

// Repeats render()'s guards for callers that reach this method without going through the button.
void MemoryConfigurationSetupScreen::addVirtuals()
{
    if (m_cubit->state().status == MemorySetupStatus::loading || isMemoryFull())
        return;
    // Runs detached; the coroutine checks the screen through its QPointer after every await.
    runDetached(createVirtuals(this));
}

// First checks connectivity, then asks for a count, then creates the remotes through the cubit,
// and puts the result into the document only when the request succeeded.
QCoro::Task<> MemoryConfigurationSetupScreen::createVirtuals(QPointer<MemoryConfigurationSetupScreen> self)
{
    NetworkInfo network(self->m_flow->services().connectivity);
    // Without a connection the flow stops with a warning toast and no dialog opens.
    const bool online = co_await network.checkConnection();
    if (!self)
        co_return;
    if (!online) {
        CustomToast::show(ToastType::warning, kelvora::tr(QStringLiteral("miscellaneous.toasts.warning.title")),
                          text(QStringLiteral("confirm.warning.internet_not_available")));
        co_return;
    }
    // The dialog's upper bound is the number of free places: 5 remotes in a size-8 memory allow up
    // to 3. An empty optional means the dialog was dismissed.
    const std::optional<int> count = co_await AddVirtualRemotesDialog::show(self, self->maxVirtualRemotesCount());
    if (!self || !count)
        co_return;
    const QList<Remote> remotes = co_await self->m_cubit->createVirtuals(*count);
    // The returned list is used only if the cubit reports success and a memory is still loaded.
    if (!self || self->m_cubit->state().status != MemorySetupStatus::success || !self->m_document->memory())
        co_return;
    // Replacing the document's remotes emits changed, and that re-renders the screen.
    self->m_document->replaceRemotes(remotes);
}

// Asks for confirmation, then leaves selection mode and removes the selected remotes from the
// document.
QCoro::Task<> MemoryConfigurationSetupScreen::confirmDelete(QPointer<MemoryConfigurationSetupScreen> self)
{
    if (self->m_selected.isEmpty())
        co_return;
    const std::optional<bool> confirmed = co_await ConfirmDialog::show(
        self, QStringLiteral("miscellaneous.dialogs.confirm.title"),
        prefix + QStringLiteral("dialogs.confirm.delete_remotes"), QStringLiteral("miscellaneous.buttons.delete"));
    // Only an explicit yes goes on; dismissing the dialog returns an empty optional and is treated
    // as no.
    if (!self || confirmed != true)
        co_return;
    // Focus is read while Confirm is still visible; leaving selection mode hides it.
    const bool keyboardHere = self->m_confirmDelete->hasFocus();
    self->m_selectionMode = false;
    // std::exchange takes the selection and leaves m_selected empty in a single step.
    const QList<Remote> removed = std::exchange(self->m_selected, {});
    // With a memory, removeRemotes emits changed and that re-renders. Without one nothing would
    // emit, so render() is called directly to show that selection mode has ended.
    if (self->m_document->memory())
        self->m_document->removeRemotes(removed);
    else
        self->render();
    if (keyboardHere)
        self->focusList();
}

// The button that had the keyboard went with the mode it belonged to: the
// list takes it on its current row, or the nearest one left.
void MemoryConfigurationSetupScreen::focusList()
{
    QWidget *target = m_list->view();
    // An empty list has no row to hold the keyboard, so focus goes to whichever button is visible
    // in the current mode, Cancel while selecting or Delete otherwise.
    if (m_list->shownRemotes().isEmpty())
        target = m_selectionMode ? m_cancelSelection : m_delete;
    target->setFocus(Qt::OtherFocusReason);
}

// Opens the screen for linking virtual remotes and waits for it to close. Its result is not used,
// since any change reaches this screen through the document.
QCoro::Task<> MemoryConfigurationSetupScreen::openLinking(QPointer<MemoryConfigurationSetupScreen> self)
{
    AppRouter *router = AppRouter::of(self);
    if (!router)
        co_return;
    // With no router found the coroutine returns before pushing anything.
    co_await router->pushForResult(MemoryConfigurationRemotesLinkVirtualRoute(self->m_flow->visit()));
}

// Pushes the summary step, built from the same flow's visit().
void MemoryConfigurationSetupScreen::next()
{
    if (AppRouter *router = AppRouter::of(this))
        router->push(MemoryConfigurationSummaryRoute(m_flow->visit()));
}

} // namespace kelvora
