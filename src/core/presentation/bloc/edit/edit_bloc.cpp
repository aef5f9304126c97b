/*
 * Runs one save action a screen supplies: loading first, then success, or failure holding a clone
 * of what the error wrapper caught.
 */
#include "core/presentation/bloc/edit/edit_bloc.h"

#include <QPointer>

#include "core/utils/async.h"
#include "core/utils/error_utils.h"

namespace kelvora {

EditBloc::EditBloc(QObject *parent) : Bloc<EditState>(EditState{}, parent) {}

void EditBloc::add(EditSubmitted event)
{
    runDetached(onSubmitted(std::move(event.action)));
}

QCoro::Task<> EditBloc::onSubmitted(std::function<QCoro::Task<>()> action)
{
    QPointer<EditBloc> self(this);
    safeEmit(EditState{EditStatus::loading, nullptr});

    FailurePtr failure;
    co_await ErrorUtils::runWithErrorHandling(
        std::move(action), [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
    // The holder can be destroyed while the action runs; the QPointer is then null and nothing
    // more is touched.
    if (!self)
        co_return;
    safeEmit(failure ? EditState{EditStatus::failure, std::move(failure)} : EditState{EditStatus::success, nullptr});
}

} // namespace kelvora
