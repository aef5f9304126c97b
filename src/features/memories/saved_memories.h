#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "models/entities/memory.h"
#include "models/entities/memory_simple.h"

namespace kelvora {

class MemoryService;
class UserService;

// The signed-in user's saved memories as the memory screens see them: page
// by page (another local user's memories never show), one at a time, and a
// memory's own values saved. The user is looked up once per copy's source.
class SavedMemories final {
public:
    SavedMemories(std::shared_ptr<MemoryService> memories, std::shared_ptr<UserService> users);

    // Page `pageKey` (from 1) of the memories whose name holds `search`
    // (blanks around it ignored) or, with byRemoteCode, one of whose remotes'
    // codes does.
    static QCoro::Task<QList<MemorySimple>> page(SavedMemories memories, int pageKey, QString search,
                                                 bool byRemoteCode = false);
    // Memories compare by identity: screens keep a shared copy.
    static QCoro::Task<std::shared_ptr<const Memory>> findOne(SavedMemories memories, qint64 id);
    // Only the memory's own values: its remotes and their buttons stay as stored.
    static QCoro::Task<> updateOwnValues(SavedMemories memories, Memory memory);

private:
    std::shared_ptr<MemoryService> m_memories;
    std::shared_ptr<UserService> m_users;
    std::shared_ptr<std::optional<qint64>> m_ownerId;
};

} // namespace kelvora
