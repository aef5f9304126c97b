/*
 * Keeps a registry mapping each type to an entry that holds an instance or a factory. resolve
 * builds lazy entries on first request and records each new instance in creation order. reset
 * releases everything in reverse of that order.
 */
#include "core/di/service_locator.h"

#include <cxxabi.h>

namespace kelvora {

namespace {
// Falls back to the mangled name when demangling fails; the buffer is released with std::free
// because __cxa_demangle allocates it with malloc.
std::string typeName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}
} // namespace

ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

void ServiceLocator::add(const std::type_info &type, Entry entry)
{
    const auto [it, inserted] = m_entries.try_emplace(std::type_index(type), std::move(entry));
    if (!inserted)
        throw ServiceLocatorError("Service already registered: " + typeName(type));
}

std::shared_ptr<void> ServiceLocator::resolve(const std::type_info &type)
{
    const auto it = m_entries.find(std::type_index(type));
    if (it == m_entries.end())
        throw ServiceLocatorError("Service not registered: " + typeName(type));
    Entry &entry = it->second;
    if (entry.instance)
        return entry.instance;
    // creating stays set while the factory runs, so a factory that resolves its own type, directly
    // or through others, throws instead of recursing without end.
    if (entry.creating)
        throw ServiceLocatorError("Service depends on itself: " + typeName(type));
    entry.creating = true;
    std::shared_ptr<void> created;
    // The flag is cleared on failure too, so a later resolve can run the factory again.
    try {
        created = entry.factory();
    } catch (...) {
        entry.creating = false;
        throw;
    }
    entry.creating = false;
    if (!created)
        throw ServiceLocatorError("Service factory returned nothing: " + typeName(type));
    entry.instance = created;
    m_created.push_back(created);
    return created;
}

void ServiceLocator::reset()
{
    // Drop the registry's references first so that each instance dies in the
    // reverse order of its creation, when its last creation-order reference goes.
    for (auto &[type, entry] : m_entries) {
        entry.instance.reset();
        entry.factory = nullptr;
    }
    m_entries.clear();
    // Popping from the back destroys instances newest first wherever this vector holds their last
    // reference.
    while (!m_created.empty())
        m_created.pop_back();
}

} // namespace kelvora
