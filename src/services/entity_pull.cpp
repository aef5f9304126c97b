/*
 * Helpers for the generic cloud pull: the request text for logs, the next watermark and its
 * ceiling, the guard over one walk's pages, and the sorting of item errors. nextWatermark and
 * watermarkCeiling run after a walk and decide where the next pull starts; PageBound::check runs
 * once per listed page and throws EndlessCloudListFailure when the listing cannot end;
 * itemFailureReason and isRefusedRecord decide whether an item's error ends the pull and whether
 * it holds the watermark back.
 */
#include "services/entity_pull.h"

#include <QStringList>

#include "models/api/json_record_error.h"

namespace kelvora {

QString requestText(const FindAllRequest &request)
{
    QStringList query;
    for (const auto &[name, value] : request.toJson())
        query.append(name + QStringLiteral(": ") + value.toString());
    return u'{' + query.join(QStringLiteral(", ")) + u'}';
}

std::optional<ServerTime> nextWatermark(std::optional<ServerTime> since,
                                        const QList<std::pair<ServerTime, bool>> &items, ServerTime ceiling)
{
    // Example: since 100, items (120, stored), (150, failed), (180, stored), ceiling 200: the
    // oldest failure is 150, so only 120 counts and the watermark becomes 120.
    std::optional<ServerTime> oldestFailed;
    for (const auto &[time, stored] : items) {
        if (!stored)
            oldestFailed = std::min(oldestFailed.value_or(time), time);
    }
    std::optional<ServerTime> next = since;
    for (const auto &[time, stored] : items) {
        if (stored && time <= ceiling && (!oldestFailed || time < *oldestFailed))
            next = std::max(next.value_or(time), time);
    }
    // The clamp also brings a since that lies past the ceiling back to it.
    if (next)
        next = std::min(*next, ceiling);
    return next;
}

ServerTime watermarkCeiling(std::optional<QDateTime> answeredAt, const QDateTime &now, std::optional<qint64> cloudLead)
{
    // The answers' date can only make the present earlier, never later than this machine's clock.
    ServerTime present = ServerTime::fromDateTime(answeredAt ? std::min(*answeredAt, now) : now);
    if (cloudLead)
        present = std::min(present, ServerTime{ServerTime::fromDateTime(now).micros + *cloudLead});
    return present;
}

bool PageBound::check(int page, const QStringList &keys, const Pagination &pagination, bool isLast)
{
    // Checked on every page, so a total that grows past the ceiling partway through the walk fails
    // as well.
    if (pagination.total > m_ceiling)
        throw EndlessCloudListFailure(
            QStringLiteral("The server announced %1 items of %2, more than the %3 a sync takes")
                .arg(pagination.total)
                .arg(m_kind)
                .arg(m_ceiling));
    if (m_total && *m_total != pagination.total)
        m_moved = true;
    m_total = pagination.total;
    if (!m_firstTotal)
        m_firstTotal = pagination.total;
    // A key twice on one page is the list's own fault, told with its item;
    // a key of an earlier page again means the list moved.
    QSet<size_t> pageKeys;
    for (const QString &key : keys)
        pageKeys.insert(qHash(key));
    qsizetype repeated = 0;
    for (size_t key : std::as_const(pageKeys)) {
        if (m_listedKeys.contains(key))
            ++repeated;
    }
    if (repeated > 0)
        m_moved = true;
    m_listedKeys.unite(pageKeys);
    if (m_listedKeys.size() > m_ceiling)
        throw EndlessCloudListFailure(
            QStringLiteral("The server listed more than %1 items of %2").arg(m_ceiling).arg(m_kind));
    // The last page skips the empty-page and page-count checks and never reports a page of
    // repeats.
    if (isLast)
        return false;
    m_emptyInARow = keys.isEmpty() ? m_emptyInARow + 1 : 0;
    if (m_emptyInARow >= 2)
        throw EndlessCloudListFailure(
            QStringLiteral("The server listed two empty pages of %1 in a row without a last one").arg(m_kind));
    const qint64 limit = pagination.limit > 0 ? pagination.limit : kPullPageSize;
    // Example: total 4500 with limit 2000 gives three pages, indices 0 to 2; page index 3 throws.
    const qint64 pagesForTotal = (std::max<qint64>(pagination.total, 0) + limit - 1) / limit;
    if (page + 1 > pagesForTotal)
        throw EndlessCloudListFailure(QStringLiteral("The server listed more pages of %1 than its total of %2 allows")
                                          .arg(m_kind)
                                          .arg(pagination.total));
    // Example: a first total of 1000 with limit 2000 fails the walk once more than 4000 distinct
    // keys have been listed.
    if (m_listedKeys.size() > 2 * std::max<qint64>(*m_firstTotal, 0) + limit)
        throw EndlessCloudListFailure(
            QStringLiteral("The server listed %1 items of %2 after announcing %3; its total keeps growing")
                .arg(m_listedKeys.size())
                .arg(m_kind)
                .arg(*m_firstTotal));
    return !pageKeys.isEmpty() && repeated == pageKeys.size();
}

std::optional<QString> itemFailureReason(std::exception_ptr error, const QString &databaseFile)
{
    // A machine-level database failure gives no reason, which tells the caller to end the pull;
    // any other error is described for the report.
    if (LocalDatabaseFailure::of(error, databaseFile))
        return std::nullopt;
    return ErrorHooks::describe(error);
}

bool isRefusedRecord(std::exception_ptr error)
{
    // Only a JsonRecordError counts as refused; every other error is taken as one that may pass.
    try {
        std::rethrow_exception(error);
    } catch (const JsonRecordError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kelvora
