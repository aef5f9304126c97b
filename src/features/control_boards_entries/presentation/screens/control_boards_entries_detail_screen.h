/*
 * Declares the entry detail screen, built from an entry id and the injected entry calls. Its
 * accessors expose the bloc, the state view, both buttons and the deleting flag. remove and edit
 * are static coroutines that take a QPointer, so they can outlive the screen and see when it is
 * gone.
 */
#pragma once

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/bloc/detail/detail_bloc.h"
#include "features/control_boards_entries/control_board_entry_calls.h"
#include "models/entities/control_board_entry.h"

namespace kelvora {

class CustomFAB;
class EntryStateView;
class LabeledText;

// One saved board entry: its name, model, firmware version and address, with
// buttons to edit it and to delete it.
class ControlBoardsEntriesDetailScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsEntriesDetailScreen)
public:
    ControlBoardsEntriesDetailScreen(qint64 id, ControlBoardEntryCalls calls, QWidget *parent = nullptr);

    DetailBloc<ControlBoardEntry> *bloc() const { return m_bloc; }
    EntryStateView *stateView() const { return m_state; }
    CustomFAB *deleteButton() const { return m_delete; }
    CustomFAB *editButton() const { return m_edit; }
    bool isDeleting() const { return m_deleting; }

private:
    void load();
    void render();
    void setDeleting(bool deleting);
    static QCoro::Task<> remove(QPointer<ControlBoardsEntriesDetailScreen> self);
    static QCoro::Task<> edit(QPointer<ControlBoardsEntriesDetailScreen> self);

    qint64 m_id;
    ControlBoardEntryCalls m_calls;
    // The bloc is created with the screen as parent, so it is deleted with the screen.
    DetailBloc<ControlBoardEntry> *m_bloc;
    EntryStateView *m_state;
    LabeledText *m_name;
    LabeledText *m_model;
    LabeledText *m_firmware;
    LabeledText *m_address;
    CustomFAB *m_delete;
    CustomFAB *m_edit;
    // True from a confirmed delete until the remove call ends. While set, it turns away further
    // delete taps and the edit button.
    bool m_deleting = false;
};

} // namespace kelvora
