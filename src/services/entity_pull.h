#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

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
#include "core/utils/machine_clock.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/offline_database.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class ApiClient;

inline constexpr int kPullPageSize = 2000;
// Items of one kind that one pull takes at most, whatever the pages hold: a
// server that announces more, or keeps listing new ones past it, fails the
// pull. Far past what one account holds (ten thousand memories carry some
// thirty thousand remotes), near enough that a list that never ends is seen
// in minutes.
inline constexpr qint64 kPullItemCeiling = 200'000;
// The same for a kind whose every item is read on its own: each costs a
// request, so a list that never ends fails before it costs hours of them.
inline constexpr qint64 kPullReadCeiling = 50'000;
// Walks of one pull over the pages when the list changes under them.
inline constexpr int kPullWalks = 3;
// Items stored by one database job, in one transaction: a commit per item
// costs far more than the item, and a job much longer than this would hold
// up the screens' own database work.
inline constexpr int kPullBatchSize = 500;
// Items whose full records are read from the cloud at the same time.
inline constexpr int kPullFetchWindow = 6;
// How far behind its watermark a pull lists again. Writes do not become
// visible in the order of their times (a replica that lags, a write dated
// before it committed): one dated before a change already listed would
// otherwise never be listed. An hour is far past such lags, and it also
// covers a record dated up to an hour ahead of the cloud's clock; an item
// listed again at the time held here costs its list entry only.
inline constexpr qint64 kPullLookBackMicros = 3600LL * 1000 * 1000;
// How often, by this machine's clock, a pull walks its kind's whole list: a
// write that became visible later than the look-back is found there.
inline constexpr qint64 kPullWalkEveryMicros = 24 * kPullLookBackMicros;

// The request text that the services log.
QString requestText(const FindAllRequest &request);

// Where the next pull of a kind starts: the newest server time among the
// stored items, but never at or past an item that failed, so that the server
// lists it again, and never past `ceiling` (the present): an item dated later
// is left out, as a watermark too late hides every change made before the
// item's date, and one too early only lists items again. Items are (server
// time, stored).
std::optional<ServerTime> nextWatermark(std::optional<ServerTime> since,
                                        const QList<std::pair<ServerTime, bool>> &items, ServerTime ceiling);

// The present by the cloud's clock as far as a pull can tell, erring early:
// the earliest of this machine's time, that time moved by how far the cloud's
// clock ran ahead of it when it dated this machine's last answered write
// (`cloudLead`, in microseconds), and the answers' own date ("Date"). An
// early present costs list entries only; a late one would let a record
// dated ahead of the cloud's clock hide what other machines change after it.
ServerTime watermarkCeiling(std::optional<QDateTime> answeredAt, const QDateTime &now,
                            std::optional<qint64> cloudLead = std::nullopt);

// Follows one walk over a kind's pages. It fails a walk that would never end:
// after two empty pages in a row that are not the last, once more pages came
// than the announced total allows, plus one, once it listed more than twice
// the first total plus a page (a total that keeps growing), or past its
// ceiling of items (announced or listed). It also tells whether the
// list moved under the walk: an item of an earlier page listed again, or a
// total that changed. It keeps a hash of each key, not the key.
class PageBound {
public:
    explicit PageBound(QString kind, qint64 ceiling = kPullItemCeiling) : m_kind(std::move(kind)), m_ceiling(ceiling) {}
    // Keys are the page's items. True when every item of a non-empty page was
    // listed before in this walk (a server that ignores the page index, or a
    // list that moved by a whole page).
    bool check(int page, const QStringList &keys, const Pagination &pagination, bool isLast);
    bool moved() const { return m_moved; }

private:
    QString m_kind;
    qint64 m_ceiling;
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
// the kind's watermark (once a day, every page) is fetched first, then the
// items are stored in order, so a failed page stores nothing and a failed
// item costs only itself; an item held here unchanged on proof is left out.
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
    // The store's table and an item's name, by which the run's report names
    // a record that failed; none: by its kind and key.
    const char *table = nullptr;
    QString (*name)(const Item &) = nullptr;
    // The account whose watermark the pull follows, for a kind the cloud
    // lists per account; empty: the kind's own.
    QString account = {};
    // The column of the stored rows that holds an item's key.
    const char *keyColumn = "server_document_id";
    MachineClock clock = systemClock();

    // An item ready to store, or why it is not.
    struct Fetched {
        std::optional<Full> full;
        std::exception_ptr error;
        QString key = {};
        qint64 readAt = 0; // see Page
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
        std::optional<qint64> watermark;
        std::optional<qint64> cloudLead;
        std::optional<qint64> lastWalk;
        try {
            std::tie(watermark, cloudLead, lastWalk) =
                co_await onAppDatabase(*db, [daoOf, account = account](AppDatabase &db) {
                    return std::tuple(daoOf(db).pullWatermark(account), cloudClockLead(db.connection()),
                                      daoOf(db).lastWalk(account));
                });
        } catch (...) {
            rethrowLocal(std::current_exception(), file);
        }
        // A watermark further past the present than the pull looks back (an
        // earlier version took it from a record dated in the future, or the
        // cloud's clock was learnt since) tells nothing of what was seen:
        // the whole list is walked again.
        std::optional<ServerTime> since = watermark ? std::optional(ServerTime{*watermark}) : std::nullopt;
        if (since && since->micros - kPullLookBackMicros > watermarkCeiling(std::nullopt, clock(), cloudLead).micros)
            since.reset();
        // Once a day the whole list is walked, for writes that became visible
        // later than the look-back; a clock set back starts the day again.
        const qint64 startedAt = ServerTime::fromDateTime(clock()).micros;
        const bool clockSetBack = lastWalk && startedAt < *lastWalk;
        const bool walksAll = !since || (!clockSetBack && (!lastWalk || startedAt >= *lastWalk + kPullWalkEveryMicros));
        // The list starts behind the watermark, for writes that became
        // visible after a later one; what it shows that is held here
        // unchanged is neither read nor stored again.
        const std::optional<ServerTime> listedFrom =
            walksAll ? std::nullopt : std::optional(ServerTime{since->micros - kPullLookBackMicros});

        // A list that moves while it is walked (an item changed and went to
        // the other end) shifts the pages and can hide an item for good: such
        // a walk starts again from the same watermark, a few times at most.
        SyncRecordFailures failures;
        QList<std::pair<ServerTime, bool>> outcomes;
        std::optional<QDateTime> answeredAt;
        bool settled = false;
        for (int walk = 1; walk <= kPullWalks && !settled; ++walk) {
            PageBound bound{QLatin1String(kind), readsEachItem() ? kPullReadCeiling : kPullItemCeiling};
            Walk walked = co_await walkPages(listedFrom, bound, answeredAt, cloudLead, file);
            failures = std::move(walked.failures);
            outcomes = std::move(walked.outcomes);
            settled = !bound.moved();
            if (settled)
                break;
            if (walk == kPullWalks && walked.endedEarly)
                throw EndlessCloudListFailure(QStringLiteral("The server listed a page of %1 that it had listed before")
                                                  .arg(QLatin1String(kind)));
            qCDebug(category).noquote()
                << QStringLiteral("The list of %1 changed during walk %2").arg(QLatin1String(kind)).arg(walk);
        }

        // After a walk that never settled, the next pull walks from here again.
        const ServerTime ceiling = watermarkCeiling(answeredAt, clock(), cloudLead);
        const std::optional<ServerTime> next = nextWatermark(since, settled ? outcomes : decltype(outcomes){}, ceiling);
        const std::optional<qint64> nextMicros = next ? std::optional(next->micros) : std::nullopt;
        const std::optional<qint64> walkedAt =
            (walksAll && settled) || clockSetBack ? std::optional(startedAt) : std::nullopt;
        try {
            co_await onAppDatabase(*db, [daoOf, nextMicros, walkedAt, account = account](AppDatabase &db) {
                daoOf(db).finishPull(nextMicros, storeNow(), account, walkedAt);
            });
        } catch (...) {
            rethrowLocal(std::current_exception(), file);
        }
        co_return failures;
    }

private:
    // Items listed in full are stored as they are.
    bool readsEachItem() const
    {
        if constexpr (std::is_same_v<Item, Full>)
            return bool(fetch);
        return true;
    }

    // A failure of the machine as the LocalDatabaseFailure it stands for,
    // anything else as it is.
    [[noreturn]] static void rethrowLocal(std::exception_ptr error, const QString &file)
    {
        if (const std::optional<LocalDatabaseFailure> local = LocalDatabaseFailure::of(error, file))
            throw *local;
        std::rethrow_exception(error);
    }

    SyncRecordFailure failedAlone(const QString &itemKey, const QString &reason, QString reasonKey = {},
                                  QString itemName = {}) const
    {
        qCWarning(category).noquote() << QLatin1String(failureLine) + itemKey + QStringLiteral(": ") + reason;
        return {QLatin1String(kind), itemKey, reason, std::move(reasonKey), table ? QLatin1String(table) : QString(),
                std::move(itemName)};
    }

    // What one walk over the pages gave: the items that failed alone, and each
    // stored or failed item's server time.
    struct Walk {
        SyncRecordFailures failures;
        QList<std::pair<ServerTime, bool>> outcomes;
        bool endedEarly = false; // on a page of items listed before
    };

    // A page taken in, until its last batch is stored.
    struct Page {
        QList<Item> items;            // in order, each key once
        QList<RefusedItem> refused;   // the list could not give them
        QStringList twice;            // listed twice with different contents
        QList<ServerTime> twiceTimes; // of each of their places
        bool told = false;            // the failures above are in the walk's
        int firstBatch = 0;           // of the walk's batches, its first
        // When its items were read, in microseconds: the answer's date, else
        // the present as this machine can tell it; its reads came later.
        qint64 readAt = 0;
        qsizetype readsStarted = 0;
        qsizetype taken = 0;    // items whose read came back, in order
        qsizetype handedOn = 0; // items in batches given to the store
        int unsettled = 0;      // of those batches, not yet settled
        bool done() const { return handedOn == items.size() && unsettled == 0; }
    };

    // A page as listed, and the keys of its items that are held here
    // unchanged on proof, which the pull leaves out.
    struct Listed {
        FindAllResponse<Item> answer;
        QSet<QString> held;
    };

    QCoro::Task<Listed> listPage(FindAllRequest request, QString file) const
    {
        Listed listed{co_await list(client, std::move(request)), {}};
        co_await noteListed(listed.answer, file);
        if (listed.answer.data.isEmpty())
            co_return listed;
        QList<std::pair<QString, ServerTime>> times;
        times.reserve(listed.answer.data.size());
        for (const Item &item : listed.answer.data)
            times.append({key(item), item.updatedAt()});
        try {
            listed.held = co_await onAppDatabase(*db, [daoOf = dao, column = keyColumn, times](AppDatabase &db) {
                return daoOf(db).heldUnchanged(column, times);
            });
        } catch (...) {
            rethrowLocal(std::current_exception(), file);
        }
        co_return listed;
    }

    // The page names these records: the cloud holds them, whatever their
    // rows here wait for.
    QCoro::Task<> noteListed(const FindAllResponse<Item> &answer, QString file) const
    {
        return noteListedKeys(db, dao, keyColumn, keysOf(answer), std::move(file));
    }

    // The keys of every item a page names, read or refused.
    QStringList keysOf(const FindAllResponse<Item> &answer) const
    {
        QStringList keys;
        keys.reserve(answer.data.size() + answer.refused.size());
        for (const Item &item : answer.data)
            keys.append(key(item));
        for (const RefusedItem &item : answer.refused)
            keys.append(item.key);
        return keys;
    }
    static QCoro::Task<> noteListedKeys(AppDatabase *db, DaoBase &(*daoOf)(AppDatabase &), const char *column,
                                        QStringList keys, QString file)
    {
        if (keys.isEmpty())
            co_return;
        try {
            co_await onAppDatabase(*db, [daoOf, column, keys](AppDatabase &db) { daoOf(db).noteListed(column, keys); });
        } catch (...) {
            rethrowLocal(std::current_exception(), file);
        }
    }

    // An item the page lists twice with different contents (or two items of
    // one key) is neither: which is right cannot be known, so it fails alone.
    // One listed at the time held here is left out, as stored.
    Page pageOf(QList<Item> items, const QSet<QString> &held, QList<std::pair<ServerTime, bool>> &outcomes) const
    {
        Page page;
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
        page.items.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString itemKey = key(items[i]);
            if (twice.contains(itemKey)) {
                if (firstAt.value(itemKey) == i)
                    page.twice.append(itemKey);
                page.twiceTimes.append(items[i].updatedAt());
            } else if (firstAt.value(itemKey) == i) {
                if (held.contains(itemKey))
                    outcomes.append({items[i].updatedAt(), true});
                else
                    page.items.append(std::move(items[i]));
            }
        }
        qCDebug(category).noquote() << QStringLiteral("Saving %1 entries locally").arg(page.items.size());
        return page;
    }

    // Walks the pages once and stores their items in order, a batch per
    // transaction. The next page is listed while one is read and stored, and
    // the reads go on across batches and pages, so that neither the network
    // nor the database worker waits for the other; a walk holds two pages at
    // most. A batch that fails to store ends the pull: no read starts after
    // it and no later batch is stored. A page that fails to list ends it too,
    // once the pages before it are stored.
    QCoro::Task<Walk> walkPages(std::optional<ServerTime> since, PageBound &bound, std::optional<QDateTime> &answeredAt,
                                std::optional<qint64> cloudLead, QString file) const
    {
        Walk walk;
        std::deque<Page> pages;
        int nextPage = 0;
        bool lastHeld = false; // no page comes after the last one held
        std::optional<QCoro::Task<Listed>> listing;
        std::exception_ptr listFailure; // of the page after those held
        int batches = 0;                // of the pages taken in
        int batchesSettled = 0;
        const auto listNext = [&] {
            qCDebug(category).noquote() << QLatin1String(pageLine) + QString::number(nextPage) +
                                               QStringLiteral(", limit: ") + QString::number(kPullPageSize) +
                                               QStringLiteral(", since: ") +
                                               (since ? JsonParserUtils::toJsonDateTime(*since)
                                                      : QStringLiteral("null"));
            listing.emplace(listPage(pageRequest(nextPage, since), file));
        };
        const auto takeIn = [&](Listed listed) {
            FindAllResponse<Item> &answer = listed.answer;
            if (answer.date)
                answeredAt = std::min(answeredAt.value_or(*answer.date), *answer.date);
            const bool isLast = answer.pagination.isLastPage;
            const bool onlyRepeats = bound.check(nextPage, keysOf(answer), answer.pagination, isLast);
            ++nextPage;
            Page page = pageOf(std::move(answer.data), listed.held, walk.outcomes);
            page.readAt = answer.date ? ServerTime::fromDateTime(*answer.date).micros
                                      : watermarkCeiling(std::nullopt, clock(), cloudLead).micros;
            page.refused = std::move(answer.refused);
            page.firstBatch = batches;
            batches += int((page.items.size() + kPullBatchSize - 1) / kPullBatchSize);
            pages.push_back(std::move(page));
            lastHeld = isLast || onlyRepeats;
            walk.endedEarly = !isLast && onlyRepeats;
        };
        // A page's own failures come in the walk's after those of the pages
        // before it; a stored page leaves, and the one after it is listed.
        const auto tellAndRelease = [&] {
            while (!pages.empty()) {
                Page &front = pages.front();
                if (!front.told) {
                    front.told = true;
                    for (const RefusedItem &item : front.refused)
                        walk.failures.append(failedAlone(item.key, item.reason, {}, item.name));
                    for (const QString &itemKey : front.twice)
                        walk.failures.append(
                            failedAlone(itemKey, QStringLiteral("The list holds it twice, with different contents"),
                                        QStringLiteral("features.sync.report.reason.listed_twice")));
                    // As a record the server sent wrong, it holds the watermark
                    // nowhere: mending the list lists it again.
                    for (const ServerTime &time : front.twiceTimes)
                        walk.outcomes.append({time, true});
                }
                if (!front.done())
                    return;
                pages.pop_front();
            }
        };
        const auto listNextWhenDue = [&] {
            if (!listing && !lastHeld && !listFailure && pages.size() <= 1)
                listNext();
        };
        const auto settle = [&](const QList<Item> &batch, const QList<std::exception_ptr> &errors) {
            for (qsizetype i = 0; i < batch.size(); ++i) {
                if (errors[i]) {
                    const std::optional<QString> reason = itemFailureReason(errors[i], file);
                    if (!reason)
                        rethrowLocal(errors[i], file);
                    walk.failures.append(failedAlone(key(batch[i]), *reason, {}, name ? name(batch[i]) : QString()));
                }
                // What the server sent wrong fails the same way until it
                // changes it, and a change lists it again: it holds nothing back.
                walk.outcomes.append({batch[i].updatedAt(), !errors[i] || isRefusedRecord(errors[i])});
            }
        };

        listNext();
        takeIn(co_await std::move(*listing));
        listing.reset();
        tellAndRelease();
        listNextWhenDue();

        const bool reads = readsEachItem();
        const auto halted = std::make_shared<bool>(false);
        std::deque<QCoro::Task<Fetched>> underWay;
        QList<Fetched> batch;
        std::optional<QCoro::Task<QList<std::exception_ptr>>> storing;
        QList<Item> storingItems;
        Page *storingPage = nullptr;
        const auto firstWhere = [&](auto unfinished) -> Page * {
            for (Page &page : pages) {
                if (unfinished(page))
                    return &page;
            }
            return nullptr;
        };
        // Settles the batch being stored: its failures join the walk's, and
        // a page it completes leaves.
        const auto settleStored = [&]() -> QCoro::Task<> {
            QCoro::Task<QList<std::exception_ptr>> stored = std::move(*storing);
            storing.reset();
            const QList<std::exception_ptr> errors = co_await std::move(stored);
            --storingPage->unsettled;
            ++batchesSettled;
            settle(storingItems, errors);
            tellAndRelease();
            listNextWhenDue();
        };
        // A page that fails to list, or lists what no walk should take, ends
        // the walk once the pages held are stored.
        const auto takeNextPage = [&]() -> QCoro::Task<> {
            QCoro::Task<Listed> listed = std::move(*listing);
            listing.reset();
            try {
                takeIn(co_await std::move(listed));
                tellAndRelease();
                listNextWhenDue();
            } catch (...) {
                listFailure = std::current_exception();
            }
        };
        const auto unread = [](const Page &p) { return p.readsStarted < p.items.size(); };
        const auto untaken = [](const Page &p) { return p.taken < p.items.size(); };
        std::exception_ptr failure;
        try {
            for (;;) {
                while (reads && !*halted && underWay.size() < kPullFetchWindow) {
                    Page *next = firstWhere(unread);
                    if (!next)
                        break;
                    // The reads go at most one batch past the one being
                    // stored, so that one that fails stops them there.
                    if (next->firstBatch + next->readsStarted / kPullBatchSize > batchesSettled + 1) {
                        if (!storing || !storing->isReady())
                            break;
                        co_await settleStored();
                        continue;
                    }
                    underWay.push_back(fetchOne(fetch(client, next->items[next->readsStarted++])));
                }
                Page *page = firstWhere(untaken);
                // Once every item held is on its way, the next page is taken in.
                const bool roomForMore =
                    reads ? !*halted && underWay.size() < kPullFetchWindow && !firstWhere(unread) : !page;
                if (roomForMore && listing) {
                    co_await takeNextPage();
                    continue;
                }
                if (!page) {
                    if (!storing)
                        break;
                    co_await settleStored();
                    continue;
                }
                if (reads && underWay.empty()) {
                    // The batch being stored failed (which throws here), or
                    // the reads wait for it.
                    if (!storing)
                        break;
                    co_await settleStored();
                    continue;
                }
                if (reads) {
                    batch.append(co_await std::move(underWay.front()));
                    underWay.pop_front();
                } else if constexpr (std::is_same_v<Item, Full>) {
                    batch.append(Fetched{page->items[page->taken], nullptr});
                }
                batch.back().key = key(page->items[page->taken]);
                batch.back().readAt = page->readAt;
                ++page->taken;
                if (batch.size() < kPullBatchSize && page->taken < page->items.size())
                    continue;
                // A batch is stored only once every one before it is.
                if (storing)
                    co_await settleStored();
                storingItems = page->items.mid(page->handedOn, batch.size());
                page->handedOn += batch.size();
                ++page->unsettled;
                storingPage = page;
                storing.emplace(storeOrHalt(std::exchange(batch, {}), halted, file));
            }
            if (storing)
                co_await settleStored();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Nothing of this pull is left on the way.
            *halted = true;
            while (!underWay.empty()) {
                co_await std::move(underWay.front());
                underWay.pop_front();
            }
            if (storing) {
                try {
                    co_await std::move(*storing);
                } catch (...) {
                }
            }
            if (listing) {
                try {
                    co_await std::move(*listing);
                } catch (...) {
                }
            }
            std::rethrow_exception(failure);
        }
        if (listFailure)
            std::rethrow_exception(listFailure);
        co_return walk;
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

    // Stores a batch; a failure that ends the pull halts the reads after it.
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
        QList<std::pair<QString, qint64>> reads; // key, when read
        errors.reserve(fetched.size());
        fulls.reserve(fetched.size());
        reads.reserve(fetched.size());
        for (Fetched &item : fetched) {
            errors.append(item.error);
            fulls.append(std::move(item.full));
            reads.append({item.key, item.readAt});
        }
        fetched.clear();
        try {
            const QList<std::exception_ptr> stored =
                co_await onAppDatabase(*db, [storeOne, daoOf = dao, column = keyColumn, reads,
                                             fulls = std::move(fulls)](AppDatabase &db) mutable {
                    QList<std::exception_ptr> stored(fulls.size());
                    db.connection().transaction([&] {
                        for (qsizetype i = 0; i < fulls.size(); ++i) {
                            if (!fulls[i])
                                continue;
                            try {
                                db.connection().transaction([&] {
                                    storeOne(db, *fulls[i]);
                                    daoOf(db).noteRead(column, reads[i].first, reads[i].second);
                                });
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
