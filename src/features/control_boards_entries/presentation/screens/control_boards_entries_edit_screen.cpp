/*
 * Loads one entry by id into a form with a name field and an address field, then writes the
 * changed entry back through the update call. The detail bloc fills the fields and enables saving
 * once the entry has loaded. The edit bloc tracks the save: it toggles the save button's spinner,
 * shows a toast on failure or success and, on success, pops with {"refresh": true}. Back
 * navigation and the app bar's leading action both go through leaveAskingAboutChanges, which
 * consults hasUnsavedWork.
 */
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/control_board_entry_form.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "features/control_boards_entries/presentation/widgets/entry_state_view.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.control_boards_entries.presentation.screens.edit.");
} // namespace

// The save button is the app bar's trailing widget. The app bar's callback and setOnBack below
// both lead to leaveAskingAboutChanges.
ControlBoardsEntriesEditScreen::ControlBoardsEntriesEditScreen(qint64 id, ControlBoardEntryCalls calls, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.save"))),
                              [this] { leaveAskingAboutChanges(); }),
                          new BaseHeading(kelvora::tr(prefix + QStringLiteral("title")),
                                          kelvora::tr(prefix + QStringLiteral("subtitle"))),
                          new EntryStateView(new ControlBoardEntryForm, [this] { load(); }), nullptr, true, parent),
      m_id(id), m_calls(std::move(calls)), m_detail(new DetailBloc<ControlBoardEntry>(this)), m_edit(new EditBloc(this))
{
    setObjectName(QStringLiteral("controlBoardsEntriesEditScreen"));
    m_state = static_cast<EntryStateView *>(body());
    m_save = static_cast<CustomActionButton *>(appBar()->trailing());
    m_save->setObjectName(QStringLiteral("saveEntryButton"));

    auto *form = static_cast<ControlBoardEntryForm *>(m_state->content());
    m_name = form->nameField();
    m_address = form->addressField();
    // m_form points into the form widget owned by the state view, not to a copy.
    m_form = &form->form();

    connect(m_detail, &StateHolderBase::stateChanged, this, &ControlBoardsEntriesEditScreen::onDetail);
    connect(m_edit, &StateHolderBase::stateChanged, this, &ControlBoardsEntriesEditScreen::onEdit);
    connect(m_save, &QAbstractButton::clicked, this, &ControlBoardsEntriesEditScreen::save);
    setDefaultButton(m_save);
    setOnBack([this] { leaveAskingAboutChanges(); });
    // onDetail() runs once before load(), so the save button starts disabled and the initial state
    // is drawn.
    onDetail();
    load();
}

void ControlBoardsEntriesEditScreen::load()
{
    m_detail->add(DetailRequested<ControlBoardEntry>([findOne = m_calls.findOne, id = m_id] { return findOne(id); }));
}

void ControlBoardsEntriesEditScreen::onDetail()
{
    const DetailState<ControlBoardEntry> &state = m_detail->state();
    const bool filled = state.status == DetailStatus::success && state.data;
    if (filled) {
        m_name->setValue(state.data->name);
        m_address->setValue(state.data->address);
    }
    m_state->render(state);
    // Focus moves after the state view has shown the form. This happens on every success with
    // data, so a retry or reload focuses the first field again.
    if (filled)
        focusFirstField();
    refreshSaveButton();
}

bool ControlBoardsEntriesEditScreen::hasUnsavedWork() const
{
    const DetailState<ControlBoardEntry> &state = m_detail->state();
    // There is no unsaved work before the entry has loaded, nor after a successful save, so
    // closing after a save does not ask. Otherwise the field texts are compared with the loaded
    // values: renaming "A" to "B" counts, but typing "A" back in does not.
    if (state.status != DetailStatus::success || !state.data || m_edit->state().status == EditStatus::success)
        return false;
    return m_name->text() != state.data->name || m_address->text() != state.data->address;
}

void ControlBoardsEntriesEditScreen::refreshSaveButton()
{
    // Save is enabled only when an entry has loaded and no save is running. It is off during
    // loading, after a load error and while saving.
    const bool saving = m_edit->state().status == EditStatus::loading;
    const bool loaded = m_detail->state().status == DetailStatus::success && m_detail->state().data;
    m_save->setLoading(saving);
    m_save->setEnabled(loaded && !saving);
}

void ControlBoardsEntriesEditScreen::save()
{
    const DetailState<ControlBoardEntry> &state = m_detail->state();
    // A click does nothing in three cases: no loaded entry, a save still running, or a form that
    // fails validate().
    if (!state.data || m_edit->state().status == EditStatus::loading || !m_form->validate())
        return;
    ControlBoardEntry::Changes changes;
    changes.name = m_name->text();
    changes.address = m_address->text();
    // The entry written is copyWith of the loaded entry with the two field texts. The closure
    // holds the update call and that entry, not the screen.
    m_edit->add(EditSubmitted(
        [write = m_calls.update, entry = state.data->copyWith(changes)] { return update(write, entry); }));
}

QCoro::Task<> ControlBoardsEntriesEditScreen::update(std::function<QCoro::Task<qint64>(ControlBoardEntry)> write,
                                                     ControlBoardEntry entry)
{
    // The qint64 the update call returns is dropped, so the edit bloc gets a task with no value.
    co_await write(std::move(entry));
}

void ControlBoardsEntriesEditScreen::onEdit()
{
    const EditState &state = m_edit->state();
    // The save button is refreshed on every edit state, before the branches, so its spinner and
    // enabled state follow loading, failure and success alike.
    refreshSaveButton();
    // The screen is busy only while the save runs, and m_save is passed along with the flag.
    setBusy(state.status == EditStatus::loading, {m_save});
    if (state.status == EditStatus::failure && state.exception) {
        showFailureToast(*state.exception, true);
    } else if (state.status == EditStatus::success) {
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          kelvora::tr(prefix + QStringLiteral("toasts.success.board_saved")));
        AppRouter *router = AppRouter::of(this);
        // As on the detail screen, the pop happens only while this screen is current. The refresh
        // flag tells the detail screen to reload.
        if (router && router->currentScreen() == this)
            router->pop(QVariantMap{{QStringLiteral("refresh"), true}});
    }
}

} // namespace kelvora
