#pragma once

#include <memory>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/unsaved_work.h"
#include "core/presentation/bloc/edit/edit_bloc.h"
#include "core/presentation/bloc/edit/edit_state.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"

namespace kelvora {

class CustomActionButton;
class CustomTextField;
class FormState;

// Edits a saved memory's name and address, on its own copy of the memory;
// a save closes the screen with {"refresh": true}; leaving with a change asks.
class MemoriesEditScreen final : public BaseSecondaryScreen, public UnsavedWork {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoriesEditScreen)
public:
    MemoriesEditScreen(qint64 id, SavedMemories memories, QWidget *parent = nullptr);

    MemoryDetailBloc *detailBloc() const { return m_detail; }
    EditBloc *editBloc() const { return m_edit; }
    MemoryLoadView *loadView() const { return m_load; }
    CustomActionButton *saveButton() const { return m_save; }
    CustomTextField *nameField() const { return m_name; }
    CustomTextField *addressField() const { return m_address; }

    void load();
    void save();
    bool hasUnsavedWork() const override;

private:
    void render();
    void onEditChanged();

    qint64 m_id;
    SavedMemories m_memories;
    MemoryDetailBloc *m_detail;
    EditBloc *m_edit;
    EditStatus m_shownEditStatus = EditStatus::initial;
    bool m_filled = false;
    MemoryLoadView *m_load;
    FormState *m_form;
    CustomActionButton *m_save;
    CustomTextField *m_name;
    CustomTextField *m_address;
};

} // namespace kelvora
