/*
 * Keeps the state of a paged list and numbers each page request with a generation, so only the
 * answer to the one pending request is taken. `start` or `refresh` asks for the first page, the
 * view calls `requestNextPage`, and every request emits `pageRequested`. The screen answers
 * through `appendErased` or `setError`, and `retryLastFailedRequest` asks again for the failed
 * key. Every change of state emits `changed`.
 */
#include "core/presentation/widgets/paging_controller.h"

namespace kelvora {

PagingControllerBase::PagingControllerBase(int firstPageKey, QObject *parent)
    : QObject(parent), m_firstPageKey(firstPageKey)
{
}

void PagingControllerBase::start()
{
    // Only the first call asks; `refresh` also sets the flag, so a `start` after a refresh does
    // nothing.
    if (m_started)
        return;
    m_started = true;
    request(m_firstPageKey);
}

void PagingControllerBase::refresh()
{
    m_started = true;
    // Makes any request still in flight stale: a page 3 answer of generation 0 fails `isCurrent`
    // once the pending request is the first page of generation 1.
    ++m_generation;
    m_items.clear();
    m_nextPageKey.reset();
    m_failedKey.reset();
    m_pending.reset();
    m_error.reset();
    m_status = PagingStatus::loadingFirstPage;
    emit changed();
    request(m_firstPageKey);
}

void PagingControllerBase::retryLastFailedRequest()
{
    // Nothing to retry without a failed key, and no second request while one is loading.
    if (!m_failedKey || m_pending)
        return;
    const int key = *m_failedKey;
    m_failedKey.reset();
    m_error.reset();
    m_status = m_items.empty() ? PagingStatus::loadingFirstPage : PagingStatus::ongoing;
    emit changed();
    request(key);
}

void PagingControllerBase::requestNextPage()
{
    // A list that failed, is complete or is still loading its first page asks for nothing more.
    if (m_pending || m_status != PagingStatus::ongoing || !m_nextPageKey)
        return;
    request(*m_nextPageKey);
}

void PagingControllerBase::request(int pageKey)
{
    // A single pending slot: a newer request replaces the older, whose answer is then ignored.
    const PageRequest next{pageKey, m_generation};
    m_pending = next;
    emit changed();
    emit pageRequested(next);
}

bool PagingControllerBase::isCurrent(const PageRequest &request) const
{
    return m_pending && m_pending->generation == request.generation && m_pending->pageKey == request.pageKey;
}

bool PagingControllerBase::appendErased(const PageRequest &request, std::vector<std::any> items,
                                        std::optional<int> nextPageKey)
{
    if (!isCurrent(request))
        return false;
    m_pending.reset();
    for (std::any &item : items)
        m_items.push_back(std::move(item));
    m_nextPageKey = nextPageKey;
    // An empty first page with no next key means no items. An empty page that has a next key stays
    // ongoing, so the view asks again.
    if (m_items.empty() && !nextPageKey)
        m_status = PagingStatus::noItemsFound;
    else
        m_status = nextPageKey ? PagingStatus::ongoing : PagingStatus::completed;
    emit changed();
    return true;
}

bool PagingControllerBase::setError(const PageRequest &request, FailurePtr error)
{
    if (!isCurrent(request))
        return false;
    m_pending.reset();
    // Kept for `retryLastFailedRequest`; the loaded items stay.
    m_failedKey = request.pageKey;
    m_error = std::move(error);
    m_status = m_items.empty() ? PagingStatus::firstPageError : PagingStatus::subsequentPageError;
    emit changed();
    return true;
}

} // namespace kelvora
