#pragma once

#include <exception>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include "core/utils/error_hooks.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"

namespace kelvora {

// How one entity is pulled from the cloud service: every page changed since
// the local watermark is fetched first, then each item is stored on its own,
// so a failed page stores nothing and a failed item costs only itself.
// Online lists the items; Offline keeps the watermark and the sync date.
template <class Item, class Online, class Offline> struct EntityPull {
    static constexpr int pageSize = 2000;

    const QLoggingCategory &(*category)();
    const char *pageLine;    // followed by the page index
    const char *failureLine; // followed by the item's document id
    QCoro::Task<> (*storeOne)(Item);

    // The page request: the page index, the page size and "ts" when there is
    // a watermark (the client writes a date-time in the server's form).
    static FindAllRequest pageRequest(int page, const std::optional<QDateTime> &since)
    {
        FindAllRequest request;
        request.offset = page;
        request.limit = pageSize;
        if (since)
            request.filters.append({QStringLiteral("ts"), since->toUTC()});
        return request;
    }

    QCoro::Task<> run() const
    {
        const std::optional<QDateTime> since = co_await Offline().getLastSyncDate();
        QList<Item> items;
        for (int page = 0;; ++page) {
            qCDebug(category).noquote() << QLatin1String(pageLine) << page << ", limit:" << pageSize << ", since:"
                                        << (since ? since->toUTC().toString(Qt::ISODateWithMs) : QString());
            const FindAllResponse<Item> answer = co_await Online().findAll(pageRequest(page, since));
            items.append(answer.data);
            if (answer.pagination.isLastPage)
                break;
        }
        qCDebug(category).noquote() << "Saving" << items.size() << "entries locally";
        for (const Item &item : items) {
            std::exception_ptr failure;
            try {
                co_await storeOne(item);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure)
                qCWarning(category).noquote() << QLatin1String(failureLine) + item.fields().documentId +
                                                     QStringLiteral(": ") + ErrorHooks::describe(failure);
        }
        co_await Offline().updateServerSyncDate();
    }
};

} // namespace kelvora
