#pragma once

#include <functional>

#include <QCoroTask>

namespace kelvora {

struct EditEvent {};

// Saves; the edit holder runs it inside the error wrapper.
struct EditSubmitted : EditEvent {
    explicit EditSubmitted(std::function<QCoro::Task<>()> run) : action(std::move(run)) {}
    std::function<QCoro::Task<>()> action;
};

} // namespace kelvora
