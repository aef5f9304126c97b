#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "models/entities/memory.h"

namespace kelvora {

// The memory the memory flow edits, shared by its screens, cubits and the
// orchestrator. The memory is replaced by copies, never edited in place, so
// that a copy someone still holds does not change under them.
class MemoryConfigurationUtils final {
public:
    static constexpr int defaultMemorySize = 30;

    const std::optional<Memory> &memory() const { return m_memory; }
    void setMemory(std::optional<Memory> memory) { m_memory = std::move(memory); }
    // Replaces the held memory with a copy carrying these remotes; throws
    // std::logic_error when no memory is held.
    void replaceRemotes(QList<Remote> remotes);

    bool lockChanged = false;
    // The lock state the memory had before the user first chose one, so that
    // choosing no change again restores it.
    std::optional<bool> lockBeforeChange;
    bool remotesAdded = false;
    int memoryDefaultSize = defaultMemorySize;

    // Holds a new memory of the default type, owned by the signed-in user.
    // Fails when that type is not stored or nobody is signed in.
    QCoro::Task<> initialize(std::optional<QString> address, QString name);
    // Forgets the memory and the lock change; remotesAdded stays.
    void reset();

private:
    std::optional<Memory> m_memory;
};

} // namespace kelvora
