#pragma once

#include <concepts>
#include <utility>

#include "models/requests/find_all_request.h"

namespace kelvora {

// A task whose result is a record of the given interface.
template <class Task, class Interface>
concept TaskOfRecord = std::derived_from<typename Task::value_type, Interface>;

// A task whose result is a page of records of the given interface.
template <class Task, class Interface>
concept TaskOfPage =
    std::derived_from<typename decltype(std::declval<typename Task::value_type>().data)::value_type, Interface>;

// A paged list, one record, create and update: the online side takes document
// ids and API requests, the offline side row ids and database requests.
// clang-format off
template <class R, class Id, class CreateRequest, class UpdateRequest, class SimpleRecord, class Record>
concept DocumentAbstractRepository =
    requires(const R &repository, FindAllRequest request, Id id, CreateRequest create, UpdateRequest update) {
        { repository.findAll(request) } -> TaskOfPage<SimpleRecord>;
        { repository.findOne(id) } -> TaskOfRecord<Record>;
        { repository.create(create) } -> TaskOfRecord<Record>;
        { repository.update(update) } -> TaskOfRecord<Record>;
    };
// clang-format on

} // namespace kelvora
