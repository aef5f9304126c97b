#pragma once

#include <exception>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include "core/database/app_database.h"
#include "core/database/daos/dao_base.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/utils/error_hooks.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/offline_database.h"

namespace kelvora {

inline constexpr int kPullPageSize = 2000;

// The request text that the services log.
QString requestText(const FindAllRequest &request);

// A server time as the watermark counts it.
qint64 serverMicros(const QDateTime &time);
QDateTime fromServerMicros(qint64 micros);

// Where the next pull of a kind starts: the newest server time among the
// stored items, but never at or past an item that failed, so that the server
// lists it again. Items are (server time, stored).
std::optional<qint64> nextWatermark(std::optional<qint64> since, const QList<std::pair<qint64, bool>> &items);

// Fails a pull whose server keeps listing pages: after two empty pages in a
// row that are not the last, or once more pages came than the announced
// total allows, plus one.
class PageBound {
public:
    explicit PageBound(QString kind) : m_kind(std::move(kind)) {}
    void check(int page, qsizetype items, const Pagination &pagination);

private:
    QString m_kind;
    int m_emptyInARow = 0;
};

// How every kind is pulled from the cloud service: every page changed since
// the kind's watermark is fetched first, then each item is stored on its own,
// so a failed page stores nothing and a failed item costs only itself.
// List gives one page; Store fetches what an item needs and stores it.
template <class Item> struct EntityPull {
    const QLoggingCategory &(*category)();
    DaoBase &(*dao)(AppDatabase &);
    const char *kind;        // named in the failure of an endless listing
    const char *pageLine;    // followed by the page index
    const char *failureLine; // followed by the item's key
    QCoro::Task<FindAllResponse<Item>> (*list)(FindAllRequest);
    QCoro::Task<> (*storeOne)(Item);
    QString (*key)(const Item &);

    // The page request: the page index, the page size and "ts" when there is
    // a watermark (the client writes a date-time in the server's form).
    static FindAllRequest pageRequest(int page, const std::optional<qint64> &since)
    {
        FindAllRequest request;
        request.offset = page;
        request.limit = kPullPageSize;
        if (since)
            request.filters.append({QStringLiteral("ts"), fromServerMicros(*since)});
        return request;
    }

    QCoro::Task<> run() const
    {
        const auto daoOf = dao;
        QCoro::Task<std::optional<qint64>> read =
            onAppDatabase([daoOf](AppDatabase &db) { return daoOf(db).pullWatermark(); });
        const std::optional<qint64> since = co_await std::move(read);
        QList<Item> items;
        PageBound bound{QLatin1String(kind)};
        for (int page = 0;; ++page) {
            qCDebug(category).noquote() << QLatin1String(pageLine) + QString::number(page) +
                                               QStringLiteral(", limit: ") + QString::number(kPullPageSize) +
                                               QStringLiteral(", since: ") +
                                               (since ? fromServerMicros(*since).toString(Qt::ISODateWithMs)
                                                      : QStringLiteral("null"));
            const FindAllResponse<Item> answer = co_await list(pageRequest(page, since));
            items.append(answer.data);
            if (answer.pagination.isLastPage)
                break;
            bound.check(page, answer.data.size(), answer.pagination);
        }
        qCDebug(category).noquote() << QStringLiteral("Saving %1 entries locally").arg(items.size());
        QList<std::pair<qint64, bool>> outcomes;
        outcomes.reserve(items.size());
        for (const Item &item : items) {
            std::exception_ptr failure;
            try {
                co_await storeOne(item);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure)
                qCWarning(category).noquote()
                    << QLatin1String(failureLine) + key(item) + QStringLiteral(": ") + ErrorHooks::describe(failure);
            outcomes.append({serverMicros(item.updatedAt()), !failure});
        }
        const std::optional<qint64> next = nextWatermark(since, outcomes);
        QCoro::Task<> finished =
            onAppDatabase([daoOf, next](AppDatabase &db) { daoOf(db).finishPull(next, storeNow()); });
        co_await std::move(finished);
    }
};

} // namespace kelvora
