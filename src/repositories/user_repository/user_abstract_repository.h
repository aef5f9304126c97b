#pragma once

#include <concepts>

#include <QCoroTask>

namespace kelvora {

// What both sides offer for the user account.
// clang-format off
template <class R>
concept UserAbstractRepository = requires(const R &repository) {
    { repository.deleteMe() } -> std::same_as<QCoro::Task<>>;
};
// clang-format on

} // namespace kelvora
