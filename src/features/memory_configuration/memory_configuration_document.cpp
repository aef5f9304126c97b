/*
 * Holds one optional Memory for a visit and replaces it by copies, never in place, with every
 * replacement going through setMemory, which stores the copy and emits changed. User changes go
 * through edit, which also marks the document as having unwritten changes. open, openKept,
 * startNew and reset set the held memory without marking an edit and clear the lock bookkeeping.
 * That bookkeeping is a pair, m_lockChanged and m_lockBeforeChange, so a later "no change" can
 * restore the lock the memory came with. Remote changes build a new list from remotes() and pass
 * it through replaceRemotes, so each of them counts as an edit.
 */
#include "features/memory_configuration/memory_configuration_document.h"

#include <algorithm>

#include "features/memory_configuration/utils/button_key_table.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "services/memory_type_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
bool isVirtual(const Remote &remote)
{
    return remote.type == RemoteType::virtual_;
}
} // namespace

MemoryConfigurationDocument::MemoryConfigurationDocument(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

MemoryConfigurationDocument::~MemoryConfigurationDocument() = default;

QList<Remote> MemoryConfigurationDocument::remotes() const
{
    // A held memory with no remotes list gives an empty list, the same as holding no memory.
    return m_memory ? m_memory->remotes.value_or(QList<Remote>()) : QList<Remote>();
}

QList<Remote> MemoryConfigurationDocument::virtualRemotes() const
{
    QList<Remote> virtuals = remotes();
    // Order is kept: the virtual remotes come back in the order the memory holds them.
    virtuals.removeIf([](const Remote &remote) { return !isVirtual(remote); });
    return virtuals;
}

QList<int> MemoryConfigurationDocument::physicalPositions() const
{
    const QList<Remote> held = remotes();
    QList<int> positions;
    // Positions are indexes into remotes(), e.g. [physical, virtual, physical] gives {0, 2}.
    for (qsizetype i = 0; i < held.size(); ++i)
        if (!isVirtual(held.at(i)))
            positions.append(static_cast<int>(i));
    return positions;
}

int MemoryConfigurationDocument::size() const
{
    return m_memory ? m_memory->memoryType.size : 0;
}

int MemoryConfigurationDocument::virtualRemotesCount() const
{
    return static_cast<int>(virtualRemotes().size());
}

bool MemoryConfigurationDocument::isFull() const
{
    // False without a memory even though size() is then 0; e.g. 30 remotes in a memory type of
    // size 30 is full.
    return m_memory && remotes().size() >= size();
}

MemoryConfigurationDocument::LockChoice MemoryConfigurationDocument::lockChoice() const
{
    if (!m_lockChanged || !m_memory)
        return LockChoice::noChange;
    // Reports the lock value now held, as chooseLock or openKept set it.
    return m_memory->isBlocked ? LockChoice::lock : LockChoice::unlock;
}

QCoro::Task<> MemoryConfigurationDocument::startNew(std::optional<QString> address, QString name)
{
    MemoryType type = co_await m_sources.memoryTypes->findOneBySize(defaultMemorySize);
    User owner = co_await m_sources.users->findMe();
    Memory memory;
    memory.name = std::move(name);
    memory.address = std::move(address);
    memory.memoryType = std::move(type);
    memory.user = std::move(owner);
    // A lock chosen for a memory given up on is no choice for this one.
    m_lockChanged = false;
    m_lockBeforeChange.reset();
    m_edited = false;
    m_holdsKeptWrite = false;
    // Through setMemory, not edit: a freshly started memory is not an unwritten change.
    setMemory(std::move(memory));
}

void MemoryConfigurationDocument::open(Memory memory)
{
    m_lockChanged = false;
    m_lockBeforeChange.reset();
    m_edited = false;
    m_holdsKeptWrite = false;
    setMemory(std::move(memory));
}

void MemoryConfigurationDocument::openKept(Memory memory, std::optional<bool> keptLock)
{
    // open clears every flag, so the kept-write flag must be set after it.
    open(std::move(memory));
    m_holdsKeptWrite = true;
    if (!keptLock)
        return;
    // As chosen on the summary: "no change" goes back to the lock as stored.
    m_lockBeforeChange = m_memory->isBlocked;
    m_lockChanged = true;
    // Through setMemory, not edit: reopening a kept write does not count as a user change.
    setMemory(m_memory->copyWith({.isBlocked = *keptLock}));
}

void MemoryConfigurationDocument::reset()
{
    m_memory.reset();
    m_lockChanged = false;
    m_lockBeforeChange.reset();
    m_edited = false;
    m_holdsKeptWrite = false;
    // Emits even with nothing held, so readers see the empty state.
    emit changed();
}

void MemoryConfigurationDocument::setMemory(Memory memory)
{
    m_memory = std::move(memory);
    emit changed();
}

void MemoryConfigurationDocument::edit(Memory memory)
{
    m_edited = true;
    setMemory(std::move(memory));
}

void MemoryConfigurationDocument::chooseType(MemoryType type)
{
    if (m_memory)
        edit(m_memory->copyWith({.memoryType = std::move(type)}));
}

void MemoryConfigurationDocument::chooseLock(LockChoice choice)
{
    if (!m_memory)
        return;
    if (choice != LockChoice::noChange) {
        // Only the first choice records the original; e.g. stored unlocked, then lock, then
        // unlock: the recorded state stays false.
        if (!m_lockChanged)
            m_lockBeforeChange = m_memory->isBlocked;
        m_lockChanged = true;
        edit(m_memory->copyWith({.isBlocked = choice == LockChoice::lock}));
        return;
    }
    // E.g. stored false and lock chosen: before is false and edit writes false back. With no
    // earlier choice the memory is untouched, but readers are still told.
    const std::optional<bool> before = m_lockChanged ? m_lockBeforeChange : std::nullopt;
    m_lockChanged = false;
    m_lockBeforeChange.reset();
    if (before)
        edit(m_memory->copyWith({.isBlocked = *before}));
    else
        emit changed();
}

void MemoryConfigurationDocument::replaceRemotes(QList<Remote> remotes)
{
    if (m_memory)
        edit(m_memory->copyWith({.remotes = std::optional<QList<Remote>>(std::move(remotes))}));
}

void MemoryConfigurationDocument::mergeFound(QList<Remote> found)
{
    if (!m_memory)
        return;
    // E.g. held codes A, B and found B', C give B', C, A: the found remotes go first, and held B
    // is dropped as replaced.
    QList<Remote> merged = found;
    for (const Remote &kept : remotes()) {
        const bool replaced =
            std::any_of(found.cbegin(), found.cend(), [&kept](const Remote &r) { return r.code == kept.code; });
        if (!replaced)
            merged.append(kept);
    }
    // Every merge with a memory sets this, so an empty merge clears the flag an earlier merge
    // left.
    m_remotesAdded = !found.isEmpty();
    if (m_remotesAdded)
        replaceRemotes(std::move(merged));
    else
        emit changed(); // nothing found: the memory is as it was
}

namespace {
// A slot read with several keys keeps the others when only the first
// button's channel moved; any other change of the buttons drops the keys.
std::optional<QByteArray> keysAfterEdit(const Remote &before, const Remote &after)
{
    const QList<RemoteButton> was = before.remoteButtons.value_or(QList<RemoteButton>());
    const QList<RemoteButton> now = after.remoteButtons.value_or(QList<RemoteButton>());
    // Keys survive only when there was a first button, the button counts match and every button
    // after the first is unchanged.
    if (!before.slotKeys || was.isEmpty() || was.size() != now.size() || was.mid(1) != now.mid(1))
        return std::nullopt;
    RemoteButton first = now.first();
    // Puts the old channel back on a copy, so the comparison below tests whether anything other
    // than the channel changed.
    first.channel = was.first().channel;
    // Without a key for the first button's order, the bytes cannot be moved and are dropped.
    const std::optional<int> key = keyForOrder(first.order);
    if (first != was.first() || !key)
        return std::nullopt;
    return MemorySlotRecord::movedKey(*before.slotKeys, *key, was.first().channel, now.first().channel);
}
} // namespace

void MemoryConfigurationDocument::editRemote(int position, Remote remote)
{
    QList<Remote> held = remotes();
    // Checking the code as well rejects a position that now holds a different remote, e.g. after a
    // removal shifted the list.
    if (position < 0 || position >= held.size() || held.at(position).code != remote.code)
        return;
    // With unchanged buttons, the slot keys stay as the caller passed them.
    if (remote.remoteButtons != held.at(position).remoteButtons)
        remote.slotKeys = keysAfterEdit(held.at(position), remote);
    held[position] = std::move(remote);
    replaceRemotes(std::move(held));
}

void MemoryConfigurationDocument::removeRemotes(const QList<Remote> &removed)
{
    QList<Remote> kept = remotes();
    // Drops every held remote equal to any one in removed, so equal duplicates leave together.
    kept.removeIf([&removed](const Remote &remote) { return removed.contains(remote); });
    replaceRemotes(std::move(kept));
}

void MemoryConfigurationDocument::removeLinkedVirtual()
{
    QList<Remote> remaining = virtualRemotes();
    if (!remaining.isEmpty())
        remaining.removeLast();
    QList<Remote> kept = remotes();
    kept.removeIf(isVirtual);
    // Virtuals go after the physical remotes, so the list is reordered this way even when there
    // was no virtual to remove.
    kept.append(remaining);
    replaceRemotes(std::move(kept));
}

} // namespace kelvora
