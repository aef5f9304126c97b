#pragma once

#include <concepts>

#include <QCoroTask>

namespace kelvora {

// What both sides offer for the user account.
template <class R>
concept UserAbstractRepository = requires(const R &repository) {
    { repository.deleteMe() } -> std::same_as<QCoro::Task<>>;
};

} // namespace kelvora
