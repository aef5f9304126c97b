/*
 * Wraps the memory and user services for the memory screens. Each call is a static coroutine that
 * takes the object by value, so its shared pointers stay alive across suspensions. The owner id
 * sits behind a shared pointer, so every copy of one constructed object shares the cached id.
 */
#include "features/memories/saved_memories.h"

#include "models/entities/user.h"
#include "models/requests/find_all_request.h"
#include "services/memory_service.h"
#include "services/user_service.h"

namespace kelvora {

SavedMemories::SavedMemories(std::shared_ptr<MemoryService> memories, std::shared_ptr<UserService> users)
    : m_memories(std::move(memories)), m_users(std::move(users)), m_ownerId(std::make_shared<std::optional<qint64>>())
{
}

QCoro::Task<QList<MemorySimple>> SavedMemories::page(SavedMemories memories, int pageKey, QString search,
                                                     bool byRemoteCode)
{
    // Only the first call among copies sharing the cache asks the user service; later pages reuse
    // the stored id.
    if (!*memories.m_ownerId) {
        const User me = co_await memories.m_users->findMe();
        *memories.m_ownerId = me.id;
    }
    FindAllRequest request;
    // Page key 1 becomes offset 0.
    request.offset = pageKey - 1;
    request.filters = {{QStringLiteral("search"), search.trimmed()}};
    if (byRemoteCode)
        request.filters.append({QStringLiteral("remoteCodeSearch"), true});
    request.filters.append({QStringLiteral("userId"), **memories.m_ownerId});
    co_return co_await memories.m_memories->findAll(std::move(request));
}

QCoro::Task<std::shared_ptr<const Memory>> SavedMemories::findOne(SavedMemories memories, qint64 id)
{
    co_return std::make_shared<const Memory>(co_await memories.m_memories->findOne(id));
}

QCoro::Task<> SavedMemories::updateOwnValues(SavedMemories memories, Memory memory)
{
    co_await memories.m_memories->update(std::move(memory), true);
}

} // namespace kelvora
