#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/bloc/detail/detail_bloc.h"
#include "features/memories/saved_memories.h"
#include "models/entities/memory.h"

class QGridLayout;

namespace kelvora {

class CustomFAB;
class LabeledText;
class MemoryLoadView;

// A memory's detail; memories compare by identity, so the holder keeps a
// shared copy of the loaded one.
using MemoryDetailBloc = DetailBloc<std::shared_ptr<const Memory>>;

// Loads one saved memory and shows its name, address, type and how its
// places are used; the edit button opens the editor, and the detail loads
// again only when the editor saved.
class MemoriesDetailScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoriesDetailScreen)
public:
    MemoriesDetailScreen(qint64 id, SavedMemories memories, QWidget *parent = nullptr);

    MemoryDetailBloc *bloc() const { return m_bloc; }
    MemoryLoadView *loadView() const { return m_load; }
    CustomFAB *editButton() const { return m_edit; }
    // The value shown under a field's label key.
    QString fieldValue(const QString &labelKey) const;

    void load();
    void edit();

private:
    static QCoro::Task<> openEditor(QPointer<MemoriesDetailScreen> self, qint64 id);
    void render();

    qint64 m_id;
    SavedMemories m_memories;
    MemoryDetailBloc *m_bloc;
    MemoryLoadView *m_load;
    QGridLayout *m_fields;
    CustomFAB *m_edit;
};

} // namespace kelvora
