#pragma once

#include <any>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QVariant>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// One request for a page. A refresh makes earlier requests stale: their
// answers are ignored, so a slow old page never lands in a new list.
struct PageRequest {
    int pageKey = 0;
    quint64 generation = 0;
};

enum class PagingStatus { loadingFirstPage, ongoing, completed, noItemsFound, firstPageError, subsequentPageError };

// The state of a paged list, whatever its item type: the items loaded so far,
// the next page's key, and whether a page is loading or failed. The list view
// asks for further pages; the screen answers `pageRequested`.
class PagingControllerBase : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagingControllerBase)
public:
    explicit PagingControllerBase(int firstPageKey, QObject *parent = nullptr);

    PagingStatus status() const { return m_status; }
    int itemCount() const { return int(m_items.size()); }
    const std::any &itemAt(int index) const { return m_items.at(std::size_t(index)); }
    std::optional<int> nextPageKey() const { return m_nextPageKey; }
    FailurePtr error() const { return m_error; }
    bool isRequestPending() const { return m_pending.has_value(); }
    quint64 generation() const { return m_generation; }
    // What names the record at `index` across reloads (none: nothing does).
    virtual QVariant keyAt(int index) const
    {
        Q_UNUSED(index);
        return {};
    }

    // Asks for the first page once, when the list is first shown.
    void start();
    // Forgets every item and loads again from the first page.
    void refresh();
    // Asks again for the page that failed.
    void retryLastFailedRequest();
    // Asks for the next page, unless one is loading or the list is complete.
    void requestNextPage();
    // The page that failed, for the request it answers.
    bool setError(const PageRequest &request, FailurePtr error);

signals:
    void pageRequested(const kelvora::PageRequest &request);
    void changed();

protected:
    // Adds a page for the request it answers; false when the request is stale.
    bool appendErased(const PageRequest &request, std::vector<std::any> items, std::optional<int> nextPageKey);

private:
    void request(int pageKey);
    bool isCurrent(const PageRequest &request) const;

    int m_firstPageKey;
    std::vector<std::any> m_items;
    std::optional<int> m_nextPageKey;
    std::optional<int> m_failedKey;
    std::optional<PageRequest> m_pending;
    PagingStatus m_status = PagingStatus::loadingFirstPage;
    FailurePtr m_error;
    quint64 m_generation = 0;
    bool m_started = false;
};

// The controller for items of type T.
template <class T> class PagingController final : public PagingControllerBase {
public:
    explicit PagingController(int firstPageKey = 1, QObject *parent = nullptr)
        : PagingControllerBase(firstPageKey, parent)
    {
    }

    bool appendPage(const PageRequest &request, const QList<T> &items, int nextPageKey)
    {
        return appendErased(request, erase(items), nextPageKey);
    }
    bool appendLastPage(const PageRequest &request, const QList<T> &items)
    {
        return appendErased(request, erase(items), std::nullopt);
    }
    const T &item(int index) const { return std::any_cast<const T &>(itemAt(index)); }
    QVariant keyAt(int index) const override
    {
        // A view may ask for a row its model still counts while a reload has
        // already dropped the items.
        if (index < 0 || index >= itemCount())
            return {};
        if constexpr (requires(const T &record) { record.id; })
            return QVariant::fromValue(item(index).id);
        else
            return {};
    }

private:
    static std::vector<std::any> erase(const QList<T> &items)
    {
        return std::vector<std::any>(items.begin(), items.end());
    }
};

} // namespace kelvora
