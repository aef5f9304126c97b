/*
 * Edits a saved memory's name and address. One bloc loads the memory into the form. A second bloc
 * submits the changed copy through SavedMemories. render() keeps the load view and the save button
 * in step with both blocs. onEditChanged() shows a toast and, on success, pops the route with
 * refresh set to true. Leaving by the app bar or by back always goes through
 * leaveAskingAboutChanges, which can consult hasUnsavedWork().
 */
#include "features/memories/presentation/screens/memories_edit_screen.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/utils/failure_message.h"
#include "features/memories/presentation/widgets/memory_load_view.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.memories.presentation.screens.edit.");
} // namespace

MemoriesEditScreen::MemoriesEditScreen(qint64 id, SavedMemories memories, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.save"))),
                              [this] { leaveAskingAboutChanges(); }),
                          new BaseHeading(kelvora::tr(prefix + QStringLiteral("title")),
                                          kelvora::tr(prefix + QStringLiteral("subtitle"))),
                          new QWidget, nullptr, true, parent),
      m_id(id), m_memories(std::move(memories)), m_detail(new MemoryDetailBloc(this)), m_edit(new EditBloc(this))
{
    setObjectName(QStringLiteral("memoriesEditScreen"));
    // The cast holds because the app bar above was built with a CustomActionButton as its trailing
    // widget.
    m_save = static_cast<CustomActionButton *>(appBar()->trailing());
    m_save->setObjectName(QStringLiteral("memorySaveButton"));
    connect(m_save, &QAbstractButton::clicked, this, &MemoriesEditScreen::save);
    setDefaultButton(m_save);
    setOnBack([this] { leaveAskingAboutChanges(); });

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("memoryForm"));
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    const QString nameLabel = kelvora::tr(QStringLiteral("models.memory.name"));
    m_name = new CustomTextField(QStringLiteral("name"));
    m_name->setKeyboardType(KeyboardType::name);
    // Only the name is required; the address may be left empty.
    m_name->setValidator(Validators::required(
        kelvora::tr(QStringLiteral("miscellaneous.validations.required"), {{QStringLiteral("field"), nameLabel}})));
    form->addWidget(new LabeledField(nameLabel, m_name, content));
    m_address = new CustomTextField(QStringLiteral("address"));
    form->addWidget(new LabeledField(kelvora::tr(QStringLiteral("models.memory.address")), m_address, content));
    form->addStretch();
    scroll->setWidget(content);
    m_form = new FormState(content);
    // The form state is given the screen as parent.
    m_form->setParent(this);

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    m_load = new MemoryLoadView(
        scroll, [this] { load(); }, body());
    column->addWidget(m_load);

    connect(m_detail, &StateHolderBase::stateChanged, this, &MemoriesEditScreen::render);
    connect(m_edit, &StateHolderBase::stateChanged, this, &MemoriesEditScreen::onEditChanged);
    // Rendering before the first load shows the load view's starting status and keeps the save
    // button disabled until data arrives.
    render();
    load();
}

void MemoriesEditScreen::load()
{
    m_detail->add(DetailRequested<std::shared_ptr<const Memory>>(
        [memories = m_memories, id = m_id] { return SavedMemories::findOne(memories, id); }));
}

void MemoriesEditScreen::save()
{
    const auto &loaded = m_detail->state().data;
    // The guard refuses a save until a memory has loaded, and while a save is already running, so
    // repeated presses cannot queue duplicate submissions.
    if (m_detail->state().status != DetailStatus::success || !loaded || !*loaded ||
        m_edit->state().status == EditStatus::loading)
        return;
    if (!m_form->validate())
        return;
    // An empty address clears it: an absent value would keep the stored one.
    Memory changed = (*loaded)->copyWith(
        {.address = std::optional<std::optional<QString>>(m_address->text()), .name = m_name->text()});
    // The lambda holds copies of the memories handle and the changed memory, so the submit does
    // not depend on the form after this point.
    m_edit->add(
        EditSubmitted([memories = m_memories, changed] { return SavedMemories::updateOwnValues(memories, changed); }));
}

bool MemoriesEditScreen::hasUnsavedWork() const
{
    const auto &loaded = m_detail->state().data;
    // There is nothing to lose before the fields are filled, and nothing after a successful save,
    // so the pop that follows the save does not prompt.
    if (!m_filled || !loaded || !*loaded || m_edit->state().status == EditStatus::success)
        return false;
    // A stored address that is absent compares as an empty string, so an untouched empty field
    // does not count as a change.
    return m_name->text() != (*loaded)->name || m_address->text() != (*loaded)->address.value_or(QString());
}

void MemoriesEditScreen::render()
{
    const MemoryDetailBloc::State &detail = m_detail->state();
    m_load->show(detail.status, detail.exception);
    // m_filled makes filling happen only once, so a later successful reload never overwrites text
    // the user has already typed.
    if (detail.status == DetailStatus::success && detail.data && *detail.data && !m_filled) {
        m_filled = true;
        m_name->setValue((*detail.data)->name);
        m_address->setValue((*detail.data)->address.value_or(QString()));
        focusFirstField();
    }
    const bool saving = m_edit->state().status == EditStatus::loading;
    m_save->setLoading(saving);
    // Save is enabled only when the memory loaded and no save is running.
    m_save->setEnabled(detail.status == DetailStatus::success && !saving);
}

void MemoriesEditScreen::onEditChanged()
{
    const EditState &state = m_edit->state();
    // Remembering the last status handled makes the toast and the pop happen once per transition,
    // even when the bloc reports the same status again.
    const EditStatus previous = m_shownEditStatus;
    m_shownEditStatus = state.status;
    // Busy state and render run on every change; only the toast and navigation below are limited
    // to real transitions.
    setBusy(state.status == EditStatus::loading, {m_save});
    render();
    if (state.status == previous)
        return;
    if (state.status == EditStatus::success) {
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          kelvora::tr(prefix + QStringLiteral("toasts.success.memory_saved")));
        if (AppRouter *router = AppRouter::of(this))
            router->pop(QVariantMap{{QStringLiteral("refresh"), true}});
    } else if (state.status == EditStatus::failure) {
        CustomToast::show(ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                          failureMessage(state.exception));
    }
}

} // namespace kelvora
