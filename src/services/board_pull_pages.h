#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"

namespace kelvora {

inline constexpr int kPullPageSize = 2000;

// The request text that the services log.
QString requestText(const FindAllRequest &request);

// Every item the cloud lists as changed since the watermark: pages 0, 1, 2...
// of kPullPageSize until the one that says it is the last; an empty page that
// does not say so is followed by the next. A failed page fails the pull, so
// nothing is stored from a list read only in part.
template <class Item, class Repository>
QCoro::Task<QList<Item>> fetchPulledItems(Repository repository, std::optional<QDateTime> watermark,
                                          const QLoggingCategory *category, QString pageLine)
{
    QList<Item> items;
    for (int page = 0;; ++page) {
        qCDebug(*category).noquote() << pageLine + QString::number(page) + QStringLiteral(", limit: ") +
                                            QString::number(kPullPageSize) + QStringLiteral(", since: ") +
                                            (watermark ? watermark->toUTC().toString(Qt::ISODate) : QStringLiteral("null"));
        FindAllRequest request;
        request.offset = page;
        request.limit = kPullPageSize;
        if (watermark)
            request.filters.append({QStringLiteral("ts"), watermark->toUTC()});
        const FindAllResponse<Item> response = co_await repository.findAll(std::move(request));
        items.append(response.data);
        if (response.pagination.isLastPage)
            break;
    }
    qCDebug(*category).noquote() << QStringLiteral("Saving %1 entries locally").arg(items.size());
    co_return items;
}

} // namespace kelvora
