#pragma once

#include <concepts>
#include <utility>

namespace kelvora {

// A task whose result is a record of the given interface.
template <class Task, class Interface>
concept TaskOfRecord = std::derived_from<typename Task::value_type, Interface>;

// A task whose result is a page of records of the given interface.
template <class Task, class Interface>
concept TaskOfPage =
    std::derived_from<typename decltype(std::declval<typename Task::value_type>().data)::value_type, Interface>;

} // namespace kelvora
