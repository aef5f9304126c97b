/*
 * Declares a type-keyed registry of shared instances, each type registered once. registerSingleton
 * stores a built instance, and registerLazySingleton stores a factory that runs on first get.
 * Instances are kept as shared_ptr<void> and cast back with static_pointer_cast using the same T
 * that keyed them.
 */
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <QString>

namespace kelvora {

// Derives from logic_error: the cases it reports are wiring mistakes, such as a duplicate, missing
// or self-dependent registration.
class ServiceLocatorError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The one process-wide container. Instances live until reset(), which the
// application calls before the QApplication goes, newest first.
class ServiceLocator final {
public:
    static ServiceLocator &instance();

    template <class T> void registerSingleton(std::shared_ptr<T> instance)
    {
        Entry entry;
        entry.instance = std::static_pointer_cast<void>(instance);
        add(typeid(T), std::move(entry));
        // Pushed only after add succeeds, so a rejected duplicate leaves no extra reference in the
        // creation order.
        m_created.push_back(std::static_pointer_cast<void>(std::move(instance)));
    }

    template <class T> void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        Entry entry;
        entry.factory = [f = std::move(factory)]() { return std::static_pointer_cast<void>(f()); };
        add(typeid(T), std::move(entry));
    }

    template <class T> std::shared_ptr<T> getShared() { return std::static_pointer_cast<T>(resolve(typeid(T))); }
    // The reference is kept alive by the registry and must not be used after reset().
    template <class T> T &get() { return *getShared<T>(); }
    template <class T> bool isRegistered() const { return m_entries.contains(std::type_index(typeid(T))); }

    // Destroys every instance, newest first, and forgets every registration.
    void reset();

private:
    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
        bool creating = false;
    };

    void add(const std::type_info &type, Entry entry);
    std::shared_ptr<void> resolve(const std::type_info &type);

    std::unordered_map<std::type_index, Entry> m_entries;
    // Eager instances are added at registration and lazy ones at first resolve, so this holds
    // creation order for reset to undo.
    std::vector<std::shared_ptr<void>> m_created;
};

inline ServiceLocator &serviceLocator()
{
    return ServiceLocator::instance();
}

} // namespace kelvora
