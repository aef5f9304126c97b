/*
 * Holds the flow's memory as an optional value replaced by copies, next to public lock-tracking
 * fields. It reaches its services through the service locator rather than taking them as
 * arguments.
 */
#include "features/memory_configuration/memory_configuration_utils.h"

#include <stdexcept>

#include "core/di/service_locator.h"
#include "services/memory_type_service.h"
#include "services/user_service.h"

namespace kelvora {

void MemoryConfigurationUtils::replaceRemotes(QList<Remote> remotes)
{
    if (!m_memory)
        throw std::logic_error("No memory is being configured");
    m_memory = m_memory->copyWith({.remotes = std::optional<QList<Remote>>(std::move(remotes))});
}

QCoro::Task<> MemoryConfigurationUtils::initialize(std::optional<QString> address, QString name)
{
    // Uses this instance's memoryDefaultSize, which callers may set away from 30.
    const int size = memoryDefaultSize;
    MemoryType type = co_await serviceLocator().get<MemoryTypeService>().findOneBySize(size);
    User owner = co_await serviceLocator().get<UserService>().findMe();
    Memory memory;
    memory.name = std::move(name);
    memory.address = std::move(address);
    memory.memoryType = std::move(type);
    memory.user = std::move(owner);
    // Replaces any held memory and leaves the lock fields as they are.
    m_memory = std::move(memory);
}

void MemoryConfigurationUtils::reset()
{
    m_memory.reset();
    lockChanged = false;
    lockBeforeChange.reset();
}

} // namespace kelvora
