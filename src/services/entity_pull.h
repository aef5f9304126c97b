#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/database/app_database.h"
#include "core/database/daos/dao_base.h"
#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/exceptions/failures/local_database_failure.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/utils/error_hooks.h"
#include "core/utils/json_parser_utils.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/offline_database.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class ApiClient;

inline constexpr int kPullPageSize = 2000;
// Items of one kind that one pull takes at most, whatever the pages hold: a
// server that announces more, or keeps listing new ones past it, fails the pull.
inline constexpr qint64 kPullItemCeiling = 1'000'000;
// Walks of one pull over the pages when the list changes under them.
inline constexpr int kPullWalks = 3;
// Items stored by one database job, in one transaction: a commit per item
// costs far more than the item, and a job much longer than this would hold
// up the screens' own database work.
inline constexpr int kPullBatchSize = 500;
// Items whose full records are read from the cloud at the same time.
inline constexpr int kPullFetchWindow = 6;

// The request text that the services log.
QString requestText(const FindAllRequest &request);

// Where the next pull of a kind starts: the newest server time among the
// stored items, but never at or past an item that failed, so that the server
// lists it again. Items are (server time, stored).
std::optional<ServerTime> nextWatermark(std::optional<ServerTime> since,
                                        const QList<std::pair<ServerTime, bool>> &items);

// How far past the answers' own date ("Date") a watermark may go, when the
// cloud gave none, past this machine's time: a record dated in the future
// would otherwise hide every later change of its kind.
inline constexpr qint64 kWatermarkMarginSeconds = 120;
std::optional<ServerTime> watermarkCeiling(std::optional<ServerTime> next, std::optional<QDateTime> answeredAt,
                                           const QDateTime &now);

// Follows one walk over a kind's pages. It fails a walk that would never end:
// after two empty pages in a row that are not the last, once more pages came
// than the announced total allows, plus one, once it listed more than twice
// the first total plus a page (a total that keeps growing), or past
// kPullItemCeiling items (announced or listed). It also tells whether the
// list moved under the walk: an item of an earlier page listed again, or a
// total that changed. It keeps a hash of each key, not the key.
class PageBound {
public:
    explicit PageBound(QString kind) : m_kind(std::move(kind)) {}
    // Keys are the page's items. True when every item of a non-empty page was
    // listed before in this walk (a server that ignores the page index, or a
    // list that moved by a whole page).
    bool check(int page, const QStringList &keys, const Pagination &pagination, bool isLast);
    bool moved() const { return m_moved; }

private:
    QString m_kind;
    int m_emptyInARow = 0;
    std::optional<qint64> m_firstTotal;
    std::optional<qint64> m_total;
    bool m_moved = false;
    QSet<size_t> m_listedKeys;
};

// Why a stored or fetched item failed, for the run's report; null for an
// error of the machine that ends the run (a full disk, a read-only or locked
// database file), given back as its failure.
std::optional<QString> itemFailureReason(std::exception_ptr error, const QString &databaseFile);
// Whether an item failed for what the server sent (it will fail the same way
// until the server changes it), not for a passing fault.
bool isRefusedRecord(std::exception_ptr error);

// How every kind is pulled from the cloud service: every page changed since
// the kind's watermark is fetched first, then the items are stored in order,
// so a failed page stores nothing and a failed item costs only itself.
// List gives one page. Fetch reads what an item needs from the cloud (none:
// the listed item is stored as it is); a few items are read at a time. Store
// writes one item on the database worker, in a savepoint of its batch's
// transaction. Filled by field name ({.db = ..., .kind = ...}): three of its
// fields are texts that would swap unnoticed by position.
template <class Item, class Full = Item> struct EntityPull {
    AppDatabase *db;
    ApiClient *client;
    const QLoggingCategory &(*category)();
    DaoBase &(*dao)(AppDatabase &);
    const char *kind;        // named in the run's report and the failure of an endless listing
    const char *pageLine;    // followed by the page index
    const char *failureLine; // followed by the item's key
    QCoro::Task<FindAllResponse<Item>> (*list)(ApiClient *, FindAllRequest);
    std::function<QCoro::Task<Full>(ApiClient *, Item)> fetch = {};
    void (*store)(AppDatabase &, const Full &);
    QString (*key)(const Item &);
    // The account whose watermark the pull follows, for a kind the cloud
    // lists per account; empty: the kind's own.
    QString account = {};

    // An item ready to store, or why it is not.
    struct Fetched {
        std::optional<Full> full;
        std::exception_ptr error;
    };

    // The page request: the page index, the page size and "ts" when there is
    // a watermark (the client writes it in the server's form).
    static FindAllRequest pageRequest(int page, const std::optional<ServerTime> &since)
    {
        FindAllRequest request;
        request.offset = page;
        request.limit = kPullPageSize;
        if (since)
            request.filters.append({QStringLiteral("ts"), QVariant::fromValue(*since)});
        return request;
    }

    // Gives the records that failed alone, with their reasons. A local
    // write that fails for want of room, rights or the file's lock ends the
    // pull with a LocalDatabaseFailure naming the file.
    QCoro::Task<SyncRecordFailures> run() const
    {
        const auto daoOf = dao;
        const QString file = db->path();
        std::optional<qint64> stored;
        try {
            stored = co_await onAppDatabase(
                *db, [daoOf, account = account](AppDatabase &db) { return daoOf(db).pullWatermark(account); });
        } catch (...) {
            rethrowLocal(std::current_exception(), file);
        }
        const std::optional<ServerTime> since = stored ? std::optional(ServerTime{*stored}) : std::nullopt;

        // A list that moves while it is walked (an item changed and went to
        // the other end) shifts the pages and can hide an item for good: such
        // a walk starts again from the same watermark, a few times at most.
        // Each page is stored before the next is asked for, so what a walk
        // holds is one page, whatever the length of the list.
        SyncRecordFailures failures;
        QList<std::pair<ServerTime, bool>> outcomes;
        std::optional<QDateTime> answeredAt;
        bool settled = false;
        for (int walk = 1; walk <= kPullWalks && !settled; ++walk) {
            failures.clear();
            outcomes.clear();
            PageBound bound{QLatin1String(kind)};
            bool endedEarly = false;
            for (int page = 0;; ++page) {
                qCDebug(category).noquote()
                    << QLatin1String(pageLine) + QString::number(page) + QStringLiteral(", limit: ") +
                           QString::number(kPullPageSize) + QStringLiteral(", since: ") +
                           (since ? JsonParserUtils::toJsonDateTime(*since) : QStringLiteral("null"));
                FindAllResponse<Item> answer = co_await list(client, pageRequest(page, since));
                if (answer.date)
                    answeredAt = std::min(answeredAt.value_or(*answer.date), *answer.date);
                QStringList keys;
                keys.reserve(answer.data.size() + answer.refused.size());
                for (const Item &item : answer.data)
                    keys.append(key(item));
                for (const RefusedItem &item : answer.refused)
                    keys.append(item.key);
                const bool onlyRepeats = bound.check(page, keys, answer.pagination, answer.pagination.isLastPage);
                for (const RefusedItem &item : answer.refused)
                    failures.append(failedAlone(item.key, item.reason));
                PageOutcome stored = co_await storePage(std::move(answer.data), file);
                failures.append(std::move(stored.failures));
                outcomes.append(std::move(stored.outcomes));
                if (answer.pagination.isLastPage)
                    break;
                if (onlyRepeats) {
                    endedEarly = true;
                    break;
                }
            }
            settled = !bound.moved();
            if (settled)
                break;
            if (walk == kPullWalks && endedEarly)
                throw EndlessCloudListFailure(QStringLiteral("The server listed a page of %1 that it had listed before")
                                                  .arg(QLatin1String(kind)));
            qCDebug(category).noquote()
                << QStringLiteral("The list of %1 changed during walk %2").arg(QLatin1String(kind)).arg(walk);
        }

        // After a walk that never settled, the next pull walks from here again.
        const std::optional<ServerTime> next = watermarkCeiling(settled ? nextWatermark(since, outcomes) : since,
                                                                answeredAt, QDateTime::currentDateTimeUtc());
        const std::optional<qint64> nextMicros = next ? std::optional(next->micros) : std::nullopt;
        try {
            co_await onAppDatabase(*db, [daoOf, nextMicros, account = account](AppDatabase &db) {
                daoOf(db).finishPull(nextMicros, storeNow(), account);
            });
        } catch (...) {
            rethrowLocal(std::current_exception(), file);
        }
        co_return failures;
    }

private:
    // A failure of the machine as the LocalDatabaseFailure it stands for,
    // anything else as it is.
    [[noreturn]] static void rethrowLocal(std::exception_ptr error, const QString &file)
    {
        if (const std::optional<LocalDatabaseFailure> local = LocalDatabaseFailure::of(error, file))
            throw *local;
        std::rethrow_exception(error);
    }

    // What storing one page gave: the items that failed alone, and each
    // stored or failed item's server time.
    struct PageOutcome {
        SyncRecordFailures failures;
        QList<std::pair<ServerTime, bool>> outcomes;
    };

    SyncRecordFailure failedAlone(const QString &itemKey, const QString &reason, QString reasonKey = {}) const
    {
        qCWarning(category).noquote() << QLatin1String(failureLine) + itemKey + QStringLiteral(": ") + reason;
        return {QLatin1String(kind), itemKey, reason, std::move(reasonKey)};
    }

    // Stores a page's items in order, in batches. An item the page lists
    // twice with different contents (or two items of one key) is neither:
    // which is right cannot be known, so it fails alone.
    QCoro::Task<PageOutcome> storePage(QList<Item> items, QString file) const
    {
        PageOutcome page;
        QHash<QString, qsizetype> firstAt;
        QSet<QString> twice;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString itemKey = key(items[i]);
            const auto at = firstAt.constFind(itemKey);
            if (at == firstAt.cend())
                firstAt.insert(itemKey, i);
            else if (!(items[at.value()] == items[i]))
                twice.insert(itemKey);
        }
        QList<Item> unique;
        unique.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString itemKey = key(items[i]);
            if (twice.contains(itemKey)) {
                if (firstAt.value(itemKey) == i)
                    page.failures.append(failedAlone(itemKey,
                                                     QStringLiteral("The list holds it twice, with different contents"),
                                                     QStringLiteral("features.sync.report.reason.listed_twice")));
                // As a record the server sent wrong, it holds the watermark
                // nowhere: mending the list lists it again.
                page.outcomes.append({items[i].updatedAt(), true});
            } else if (firstAt.value(itemKey) == i) {
                unique.append(std::move(items[i]));
            }
        }
        items.clear();
        qCDebug(category).noquote() << QStringLiteral("Saving %1 entries locally").arg(unique.size());
        // The next batch is read while the one before it is stored, so that
        // neither the network nor the database worker waits for the other.
        // A batch that fails to store ends the pull: the reads under way for
        // the next one start no more, and it is never stored.
        const auto halted = std::make_shared<bool>(false);
        const auto settle = [&](const QList<Item> &batch, const QList<std::exception_ptr> &errors) {
            for (qsizetype i = 0; i < batch.size(); ++i) {
                if (errors[i]) {
                    const std::optional<QString> reason = itemFailureReason(errors[i], file);
                    if (!reason)
                        rethrowLocal(errors[i], file);
                    page.failures.append(failedAlone(key(batch[i]), *reason));
                }
                // What the server sent wrong fails the same way until it
                // changes it, and a change lists it again: it holds nothing back.
                page.outcomes.append({batch[i].updatedAt(), !errors[i] || isRefusedRecord(errors[i])});
            }
        };
        QList<Item> storingBatch;
        std::optional<QCoro::Task<QList<std::exception_ptr>>> storing;
        // Each batch leaves the list once taken, so its records are freed as
        // it is done with.
        while (!unique.isEmpty()) {
            QList<Item> batch = unique.first(std::min<qsizetype>(unique.size(), kPullBatchSize));
            unique.remove(0, batch.size());
            QList<Fetched> fetched = co_await fetchAll(batch, halted);
            if (storing) {
                const QList<std::exception_ptr> errors = co_await std::move(*storing);
                storing.reset();
                settle(storingBatch, errors);
            }
            storing.emplace(storeOrHalt(std::move(fetched), halted, file));
            storingBatch = std::move(batch);
        }
        if (storing) {
            const QList<std::exception_ptr> errors = co_await std::move(*storing);
            settle(storingBatch, errors);
        }
        co_return page;
    }

    static QCoro::Task<Fetched> fetchOne(QCoro::Task<Full> read)
    {
        Fetched fetched;
        try {
            fetched.full.emplace(co_await std::move(read));
        } catch (...) {
            fetched.error = std::current_exception();
        }
        co_return fetched;
    }

    // The batch's items in order, at most kPullFetchWindow of them on the way.
    // Once halted, no more reads start: what was read is given back, short.
    QCoro::Task<QList<Fetched>> fetchAll(QList<Item> batch, std::shared_ptr<bool> halted) const
    {
        QList<Fetched> fetched;
        fetched.reserve(batch.size());
        if constexpr (std::is_same_v<Item, Full>) {
            if (!fetch) {
                for (const Item &item : batch)
                    fetched.append(Fetched{item, nullptr});
                co_return fetched;
            }
        }
        std::deque<QCoro::Task<Fetched>> underWay;
        for (const Item &item : batch) {
            if (*halted)
                break;
            underWay.push_back(fetchOne(fetch(client, item)));
            if (underWay.size() >= kPullFetchWindow) {
                Fetched done = co_await std::move(underWay.front());
                fetched.append(std::move(done));
                underWay.pop_front();
            }
        }
        while (!underWay.empty()) {
            Fetched done = co_await std::move(underWay.front());
            fetched.append(std::move(done));
            underWay.pop_front();
        }
        co_return fetched;
    }

    // Stores a batch; a failure that ends the pull halts the reads of the next.
    QCoro::Task<QList<std::exception_ptr>> storeOrHalt(QList<Fetched> fetched, std::shared_ptr<bool> halted,
                                                       QString file) const
    {
        try {
            QList<std::exception_ptr> errors = co_await storeAll(std::move(fetched));
            for (const std::exception_ptr &error : errors) {
                if (error && !itemFailureReason(error, file))
                    *halted = true;
            }
            co_return errors;
        } catch (...) {
            *halted = true;
            throw;
        }
    }

    // One job and one transaction for the batch; each item in a savepoint of
    // its own, so that a failed one leaves nothing behind and the others go on.
    // The records move to the job and are freed there: a batch of full
    // records takes a while to free, and the UI thread has better to do.
    // Gives each item's failure, or null for a stored one.
    QCoro::Task<QList<std::exception_ptr>> storeAll(QList<Fetched> fetched) const
    {
        const auto storeOne = store;
        QList<std::exception_ptr> errors;
        QList<std::optional<Full>> fulls;
        errors.reserve(fetched.size());
        fulls.reserve(fetched.size());
        for (Fetched &item : fetched) {
            errors.append(item.error);
            fulls.append(std::move(item.full));
        }
        fetched.clear();
        try {
            const QList<std::exception_ptr> stored =
                co_await onAppDatabase(*db, [storeOne, fulls = std::move(fulls)](AppDatabase &db) mutable {
                    QList<std::exception_ptr> stored(fulls.size());
                    db.connection().transaction([&] {
                        for (qsizetype i = 0; i < fulls.size(); ++i) {
                            if (!fulls[i])
                                continue;
                            try {
                                db.connection().transaction([&] { storeOne(db, *fulls[i]); });
                            } catch (...) {
                                // A full disk or a locked file fails every
                                // item alike: the batch stops and the run with it.
                                if (LocalDatabaseFailure::of(std::current_exception(), db.path()))
                                    throw;
                                stored[i] = std::current_exception();
                            }
                        }
                    });
                    fulls.clear();
                    return stored;
                });
            for (qsizetype i = 0; i < errors.size(); ++i) {
                if (stored[i])
                    errors[i] = stored[i];
            }
        } catch (...) {
            // The batch did not commit: none of its items is stored.
            const std::exception_ptr batchFailure = std::current_exception();
            if (const std::optional<LocalDatabaseFailure> local = LocalDatabaseFailure::of(batchFailure, db->path()))
                throw *local;
            for (std::exception_ptr &error : errors) {
                if (!error)
                    error = batchFailure;
            }
        }
        co_return errors;
    }
};

} // namespace kelvora
