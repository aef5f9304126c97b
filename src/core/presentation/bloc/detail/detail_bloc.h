#pragma once

#include <QPointer>

#include "core/presentation/bloc/detail/detail_event.h"
#include "core/presentation/bloc/detail/detail_state.h"
#include "core/presentation/bloc/state_holder.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"

namespace kelvora {

// Loads one record through the loader a screen hands over. A request is
// handled at once, also while an earlier one runs; the run that finishes last
// decides the end state.
template <class T> class DetailBloc final : public Bloc<DetailState<T>> {
public:
    using State = DetailState<T>;

    explicit DetailBloc(QObject *parent = nullptr) : Bloc<State>(State{}, parent) {}

    void add(DetailRequested<T> event) { runDetached(onRequested(std::move(event.loader))); }

private:
    QCoro::Task<> onRequested(std::function<QCoro::Task<T>()> loader)
    {
        QPointer<DetailBloc> self(this);
        State loading = this->state();
        loading.status = DetailStatus::loading;
        loading.exception.reset();
        this->safeEmit(std::move(loading));

        std::optional<T> data;
        FailurePtr failure;
        co_await ErrorUtils::runWithErrorHandling(
            load(std::move(loader), &data),
            [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
        if (!self)
            co_return;

        State next = this->state();
        if (failure) {
            next.status = DetailStatus::failure;
            next.exception = std::move(failure);
        } else {
            next.status = DetailStatus::success;
            next.exception.reset();
            next.data = std::move(data);
        }
        this->safeEmit(std::move(next));
    }

    // The caller's frame outlives this task: it awaits it.
    static QCoro::Task<> load(std::function<QCoro::Task<T>()> loader, std::optional<T> *into)
    {
        into->emplace(co_await loader());
    }
};

} // namespace kelvora
