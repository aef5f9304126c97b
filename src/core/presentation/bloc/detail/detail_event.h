#pragma once

#include <functional>

#include <QCoroTask>

namespace kelvora {

struct DetailEvent {};

// Loads the record; the detail holder runs it inside the error wrapper.
template <class T> struct DetailRequested : DetailEvent {
    explicit DetailRequested(std::function<QCoro::Task<T>()> load) : loader(std::move(load)) {}
    std::function<QCoro::Task<T>()> loader;
};

} // namespace kelvora
