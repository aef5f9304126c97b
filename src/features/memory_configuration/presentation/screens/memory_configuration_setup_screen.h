/*
 * Declares the setup screen together with the values it derives from the shared document. The
 * remote count and the memory's size give three checks that render() and the actions use: whether
 * the memory is full, whether it is overflown, and how many virtual remotes still fit. Its public
 * accessors return its child widgets, which the screen creates and owns. The private coroutines
 * take the screen through a QPointer, so each can see after an await whether the screen is still
 * alive, and render() is the one place where the widgets are reset from the document and the
 * cubit.
 */
#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "features/memory_configuration/presentation/unwritten_memory.h"

class QLabel;

namespace kelvora {

class CustomActionButton;
class CustomSmallButton;
class IconView;
class MemoryConfigurationDocument;
class MemoryConfigurationFlow;
class MemoryConfigurationOrchestratorBloc;
class MemoryTypeSelector;
class RemotesList;
class StorageProgress;

// The memory type, how many places the remotes take, virtual remotes made by
// the cloud service (and, for a stored memory that just learnt remotes over
// Bluetooth, their linking), and deleting remotes of any kind.
class MemoryConfigurationSetupScreen final : public BaseSecondaryScreen, public UnwrittenMemory {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationSetupScreen)
public:
    // The screen takes the holders as its children (the types' through the
    // type selector).
    MemoryConfigurationSetupScreen(std::shared_ptr<MemoryConfigurationFlow> flow, MemorySetupCubit *cubit,
                                   MemoryTypeSelectorCubit *types, QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    // Counts all of the document's remotes, virtual and physical.
    int remotesCount() const;
    int size() const;
    int virtualRemotesCount() const;
    // Full once the remotes reach the size: 8 of 8 is full without being overflown.
    bool isMemoryFull() const { return remotesCount() >= size(); }
    // Overflown only past the size, for example 9 remotes in a size-8 memory; this disables Next.
    bool isSizeOverflown() const { return remotesCount() > size(); }
    // Free places left; it becomes negative when overflown, for example -1 for 9 of 8.
    int maxVirtualRemotesCount() const { return size() - remotesCount(); }
    // True only for a stored memory with remotes added, an orchestrator present and no internet
    // connection.
    bool canAssignVirtualRemotes() const;

    // Each accessor returns a child the screen created in its constructor.
    MemorySetupCubit *cubit() const { return m_cubit; }
    CustomActionButton *nextButton() const { return m_next; }
    CustomSmallButton *addButton() const { return m_add; }
    CustomSmallButton *linkButton() const { return m_link; }
    CustomSmallButton *deleteButton() const { return m_delete; }
    CustomSmallButton *cancelSelectionButton() const { return m_cancelSelection; }
    CustomSmallButton *confirmDeleteButton() const { return m_confirmDelete; }
    MemoryTypeSelector *typeSelector() const { return m_selector; }
    StorageProgress *storage() const { return m_storage; }
    IconView *fullIcon() const { return m_fullIcon; }
    RemotesList *list() const { return m_list; }

    void addVirtuals();
    void next();

private:
    // Each coroutine takes the screen as a QPointer and checks it after awaiting.
    static QCoro::Task<> createVirtuals(QPointer<MemoryConfigurationSetupScreen> self);
    static QCoro::Task<> confirmDelete(QPointer<MemoryConfigurationSetupScreen> self);
    static QCoro::Task<> openLinking(QPointer<MemoryConfigurationSetupScreen> self);
    void onCubitChanged(const MemorySetupCubit::Transition &change);
    void render();
    void focusList();

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    // May be null; canAssignVirtualRemotes() checks it before use.
    MemoryConfigurationOrchestratorBloc *m_bloc;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    MemorySetupCubit *m_cubit;
    // Selection mode and its selection live only in the screen. Leaving the mode clears
    // m_selected, and render() reads both values.
    bool m_selectionMode = false;
    QList<Remote> m_selected;
    CustomActionButton *m_next;
    MemoryTypeSelector *m_selector;
    IconView *m_fullIcon;
    StorageProgress *m_storage;
    QLabel *m_virtualCount;
    CustomSmallButton *m_link;
    CustomSmallButton *m_add;
    CustomSmallButton *m_delete;
    CustomSmallButton *m_cancelSelection;
    CustomSmallButton *m_confirmDelete;
    RemotesList *m_list;
};

} // namespace kelvora
