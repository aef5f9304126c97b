/*
 * Declares the entry edit screen. It is both a secondary screen and an UnsavedWork, so
 * hasUnsavedWork decides whether leaving asks first. Its accessors expose the two blocs, the state
 * view, the save button, both fields and the form state. update is static, so the save task holds
 * only the write call and the entry, never the screen.
 */
#pragma once

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/unsaved_work.h"
#include "core/presentation/bloc/detail/detail_bloc.h"
#include "core/presentation/bloc/edit/edit_bloc.h"
#include "features/control_boards_entries/control_board_entry_calls.h"
#include "models/entities/control_board_entry.h"

namespace kelvora {

class CustomActionButton;
class CustomTextField;
class EntryStateView;
class FormState;

// Renames a saved board entry or changes its address. Closes with
// {"refresh": true} after a save, so the detail below reloads; leaving with a
// change asks.
class ControlBoardsEntriesEditScreen final : public BaseSecondaryScreen, public UnsavedWork {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsEntriesEditScreen)
public:
    ControlBoardsEntriesEditScreen(qint64 id, ControlBoardEntryCalls calls, QWidget *parent = nullptr);

    DetailBloc<ControlBoardEntry> *detailBloc() const { return m_detail; }
    EditBloc *editBloc() const { return m_edit; }
    EntryStateView *stateView() const { return m_state; }
    CustomActionButton *saveButton() const { return m_save; }
    CustomTextField *nameField() const { return m_name; }
    CustomTextField *addressField() const { return m_address; }
    FormState &form() const { return *m_form; }
    // Answers from the detail state and the edit state together with the two field texts.
    bool hasUnsavedWork() const override;

private:
    void load();
    void save();
    void onDetail();
    void onEdit();
    void refreshSaveButton();
    static QCoro::Task<> update(std::function<QCoro::Task<qint64>(ControlBoardEntry)> write, ControlBoardEntry entry);

    qint64 m_id;
    ControlBoardEntryCalls m_calls;
    DetailBloc<ControlBoardEntry> *m_detail;
    EditBloc *m_edit;
    EntryStateView *m_state;
    CustomActionButton *m_save;
    // The two fields and the form state belong to the ControlBoardEntryForm inside the state view;
    // the screen only points at them.
    CustomTextField *m_name;
    CustomTextField *m_address;
    FormState *m_form;
};

} // namespace kelvora
