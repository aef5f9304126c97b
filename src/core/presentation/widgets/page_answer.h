#pragma once

#include <optional>
#include <utility>

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include "core/presentation/widgets/paging_controller.h"
#include "core/utils/error_utils.h"

namespace kelvora {

// Hands one loaded page to its controller: a failure becomes the page's error,
// and a page shorter than lastPageBelow (an empty one always) ends the list.
// The list may close while the page loads; then nothing is handed.
template <class T>
QCoro::Task<> answerPage(QPointer<PagingController<T>> controller, PageRequest request, QCoro::Task<QList<T>> loading,
                         int lastPageBelow = 1)
{
    std::optional<QList<T>> page;
    FailurePtr failure;
    co_await ErrorUtils::runWithErrorHandling(
        [&loading, &page]() -> QCoro::Task<> { page = co_await std::move(loading); },
        [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
    if (!controller)
        co_return;
    if (failure)
        controller->setError(request, std::move(failure));
    else if (page->isEmpty() || page->size() < lastPageBelow)
        controller->appendLastPage(request, *page);
    else
        controller->appendPage(request, *page, request.pageKey + 1);
}

} // namespace kelvora
