#pragma once

#include <functional>

#include "core/presentation/bloc/live_holder.h"
#include "core/presentation/bloc/state_holder.h"
#include "core/utils/error_utils.h"

namespace kelvora {

class ApiError;

// The state of a form with one request: where the request stands and the
// failure of the last one. copyWith keeps the previous failure unless given one.
template <class Status> struct RequestState {
    Status status = Status::initial;
    FailurePtr exception;

    RequestState copyWith(Status next, FailurePtr error = {}) const
    {
        RequestState copy = *this;
        copy.status = next;
        if (error)
            copy.exception = std::move(error);
        return copy;
    }
    bool operator==(const RequestState &) const = default;
};

// Turns what the error wrapper made of an error into the failure a form
// shows; none keeps the wrapper's failure.
using RequestFailureMapper = std::function<FailurePtr(const CustomException &failure, const ApiError *apiError)>;

// The shared road of a one-request form's holder (the account forms, the
// settings' reset mail): loading, the request inside the error wrapper, then
// success or failure.
template <class Status> class RequestHolder : public StateHolder<RequestState<Status>> {
public:
    using State = RequestState<Status>;

protected:
    // refusesLate: a result that comes after close throws StateClosedError
    // instead of being dropped.
    explicit RequestHolder(QObject *parent, bool refusesLate = false)
        : StateHolder<State>(State{}, parent), m_refusesLate(refusesLate)
    {
    }

    // The request is made only after the loading state is out.
    QCoro::Task<> run(std::function<QCoro::Task<>()> request, RequestFailureMapper mapper = {})
    {
        const LiveHolder<RequestHolder> self(this, m_refusesLate);
        if (RequestHolder *holder = self.open())
            holder->safeEmit(holder->state().copyWith(Status::loading));
        FailurePtr failure;
        co_await ErrorUtils::runWithErrorHandling(
            [request = std::move(request)]() { return request(); },
            [&failure, &mapper](const CustomException &error, const ApiError *apiError) {
                if (mapper)
                    failure = mapper(error, apiError);
                if (!failure)
                    failure = error.clone();
            });
        RequestHolder *holder = self.open();
        if (!holder)
            co_return;
        if (failure)
            holder->safeEmit(holder->state().copyWith(Status::failure, std::move(failure)));
        else
            holder->safeEmit(holder->state().copyWith(Status::success));
    }

private:
    bool m_refusesLate;
};

} // namespace kelvora
