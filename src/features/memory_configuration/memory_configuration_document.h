#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include "models/entities/memory.h"

namespace kelvora {

class MemoryTypeService;
class UserService;

// The memory one visit of the memory flow edits, owned by that flow and read
// by its screens, holders and orchestrator and changed only through the
// methods below, which keep its rules. The memory is replaced by copies,
// never edited in place, so that a copy someone still holds does not change
// under them.
class MemoryConfigurationDocument final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationDocument)
public:
    static constexpr int defaultMemorySize = 30;
    enum class LockChoice { noChange, lock, unlock };

    // Where a new memory's default type and owner come from.
    struct Sources {
        std::shared_ptr<MemoryTypeService> memoryTypes;
        std::shared_ptr<UserService> users;
    };

    explicit MemoryConfigurationDocument(Sources sources, QObject *parent = nullptr);
    ~MemoryConfigurationDocument() override;

    const std::optional<Memory> &memory() const { return m_memory; }
    // The held memory's remotes (none without a memory).
    QList<Remote> remotes() const;
    QList<Remote> virtualRemotes() const;
    // Where the physical remotes stand among all of them.
    QList<int> physicalPositions() const;
    int size() const;
    int virtualRemotesCount() const;
    bool isNew() const { return !m_memory || !m_memory->id; }
    bool isFull() const;
    // The last merge brought remotes found by radio or import.
    bool remotesAdded() const { return m_remotesAdded; }
    bool lockChanged() const { return m_lockChanged; }
    LockChoice lockChoice() const;
    // Locking asks for the new password the board will hold.
    bool needsNewPassword() const { return m_lockChanged && m_memory && m_memory->isBlocked; }
    // The user changed the memory since it was opened, started or written:
    // ending the visit now drops the change.
    bool hasUnwrittenChanges() const { return m_memory && m_edited; }

    // Holds a new memory of the default type, owned by the signed-in user,
    // with no lock change. Fails when that type is not stored or nobody is
    // signed in.
    QCoro::Task<> startNew(std::optional<QString> address, QString name);
    // Holds a stored memory, with no lock change.
    void open(Memory memory);
    // Holds what a write that was cut short was writing, to write it again:
    // `memory` with the lock choice it was written with (lock or unlock with
    // `keptLock`, none without), as chosen.
    void openKept(Memory memory, std::optional<bool> keptLock);
    // The memory held is a cut write's, opened to write it again.
    bool holdsKeptWrite() const { return m_holdsKeptWrite; }
    // Forgets the memory and the lock change; remotesAdded stays.
    void reset();
    // The memory as held now is written and stored.
    void markWritten() { m_edited = false; }

    void chooseType(MemoryType type);
    // No change writes back the lock state the memory came with, not the last
    // one chosen: a lock without a password would shut the receiver.
    void chooseLock(LockChoice choice);

    // The rules below change nothing without a held memory.
    void replaceRemotes(QList<Remote> remotes);
    // The found remotes first, then the held ones whose code none of them has.
    void mergeFound(QList<Remote> found);
    // Puts one edited remote in the place of the held one at that position
    // (two remotes may share a code). A remote whose buttons changed no longer
    // keeps the key bytes it was read with.
    void editRemote(int position, Remote remote);
    void removeRemotes(const QList<Remote> &removed);
    // The linked virtual remote, the last one, leaves the memory; physical
    // remotes come first.
    void removeLinkedVirtual();

signals:
    void changed();

private:
    void setMemory(Memory memory);
    // A change the user made.
    void edit(Memory memory);

    Sources m_sources;
    std::optional<Memory> m_memory;
    bool m_lockChanged = false;
    // The lock state the memory had before the user first chose one.
    std::optional<bool> m_lockBeforeChange;
    bool m_remotesAdded = false;
    bool m_edited = false;
    bool m_holdsKeptWrite = false;
};

} // namespace kelvora
