#pragma once

#include <functional>
#include <memory>

#include "core/presentation/bloc/live_holder.h"
#include "core/presentation/bloc/state_holder.h"
#include "core/utils/error_utils.h"

namespace kelvora {

class ApiError;
class AuthService;

// The state of an account form: where its one request stands and the
// failure of the last one. copyWith keeps the previous failure unless given one.
template <class Status> struct AuthFormState {
    Status status = Status::initial;
    FailurePtr exception;

    AuthFormState copyWith(Status next, FailurePtr error = {}) const
    {
        AuthFormState copy = *this;
        copy.status = next;
        if (error)
            copy.exception = std::move(error);
        return copy;
    }
    bool operator==(const AuthFormState &) const = default;
};

// Turns what the error wrapper made of an error into the failure a form
// shows; none keeps the wrapper's failure.
using AuthFailureMapper = std::function<FailurePtr(const CustomException &failure, const ApiError *apiError)>;

// The shared road of the account forms' holders: loading, the request inside
// the error wrapper, then success or failure.
template <class Status> class AuthFormHolder : public StateHolder<AuthFormState<Status>> {
public:
    using State = AuthFormState<Status>;

protected:
    // refusesLate: a result that comes after close throws StateClosedError
    // instead of being dropped.
    AuthFormHolder(std::shared_ptr<AuthService> auth, QObject *parent, bool refusesLate = false)
        : StateHolder<State>(State{}, parent), m_auth(std::move(auth)), m_refusesLate(refusesLate)
    {
    }

    // The request is made only after the loading state is out.
    QCoro::Task<> run(std::function<QCoro::Task<>()> request, AuthFailureMapper mapper = {})
    {
        const LiveHolder<AuthFormHolder> self(this, m_refusesLate);
        if (AuthFormHolder *holder = self.open())
            holder->safeEmit(holder->state().copyWith(Status::loading));
        FailurePtr failure;
        // Named before it is awaited: g++ 12 destroys the temporaries of a
        // co_await expression twice.
        auto call = ErrorUtils::runWithErrorHandling(
            [request = std::move(request)]() { return request(); },
            [&failure, &mapper](const CustomException &error, const ApiError *apiError) {
                if (mapper)
                    failure = mapper(error, apiError);
                if (!failure)
                    failure = error.clone();
            });
        co_await std::move(call);
        AuthFormHolder *holder = self.open();
        if (!holder)
            co_return;
        if (failure)
            holder->safeEmit(holder->state().copyWith(Status::failure, std::move(failure)));
        else
            holder->safeEmit(holder->state().copyWith(Status::success));
    }

    std::shared_ptr<AuthService> m_auth;

private:
    bool m_refusesLate;
};

} // namespace kelvora
