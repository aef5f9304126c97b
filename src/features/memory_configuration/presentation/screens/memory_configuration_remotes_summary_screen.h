#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/memory_configuration/presentation/unwritten_memory.h"
#include "models/entities/remote.h"

namespace kelvora {

class CustomActionButton;
class CustomAlert;
class CustomFAB;
class MemoryConfigurationDocument;
class MemoryConfigurationFlow;
class MemoryConfigurationOrchestratorBloc;
class RemotesList;

// The physical remotes of the memory in configuration: delete some, open one
// for editing, a warning when the memory is full (virtual remotes count),
// and on to the memory setup. Leaving refreshes the flow's found remotes.
class MemoryConfigurationRemotesSummaryScreen final : public BaseSecondaryScreen, public UnwrittenMemory {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationRemotesSummaryScreen)
public:
    explicit MemoryConfigurationRemotesSummaryScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                     QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    // The held memory's remotes that are not virtual, in its order.
    QList<Remote> remotes() const;
    // Where each of remotes() sits in the held memory.
    QList<int> heldPositions() const;
    bool isMemoryFull() const;
    bool selectionMode() const { return m_selectionMode; }

    RemotesList *list() const { return m_list; }
    CustomAlert *fullAlert() const { return m_alert; }
    CustomActionButton *nextButton() const { return m_next; }
    CustomFAB *deleteButton() const { return m_selectionMode ? m_largeFab : m_smallFab; }

    void next();
    void back();

private:
    static QCoro::Task<> confirmDelete(QPointer<MemoryConfigurationRemotesSummaryScreen> self);
    static QCoro::Task<> openRemote(QPointer<MemoryConfigurationRemotesSummaryScreen> self, Remote remote,
                                    int position);
    void pressDelete();
    void render();

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    MemoryConfigurationOrchestratorBloc *m_bloc;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    bool m_selectionMode = false;
    QList<Remote> m_selected;
    CustomAlert *m_alert;
    RemotesList *m_list;
    CustomActionButton *m_next;
    CustomFAB *m_smallFab;
    CustomFAB *m_largeFab;
};

} // namespace kelvora
