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
                                        const QList<std::pair<ServerTime, bool>> &items)
{
    std::optional<ServerTime> oldestFailed;
    for (const auto &[time, stored] : items) {
        if (!stored)
            oldestFailed = std::min(oldestFailed.value_or(time), time);
    }
    std::optional<ServerTime> next = since;
    for (const auto &[time, stored] : items) {
        if (stored && (!oldestFailed || time < *oldestFailed))
            next = std::max(next.value_or(time), time);
    }
    return next;
}

bool PageBound::check(int page, const QStringList &keys, const Pagination &pagination, bool isLast)
{
    if (pagination.total > kPullItemCeiling)
        throw UnknownFailure(QStringLiteral("The server announced %1 items of %2, more than the %3 a sync takes")
                                 .arg(pagination.total)
                                 .arg(m_kind)
                                 .arg(kPullItemCeiling));
    if (m_total && *m_total != pagination.total)
        m_moved = true;
    m_total = pagination.total;
    const qsizetype before = m_listedKeys.size();
    for (const QString &key : keys)
        m_listedKeys.insert(key);
    const qsizetype added = m_listedKeys.size() - before;
    if (added < keys.size())
        m_moved = true;
    if (m_listedKeys.size() > kPullItemCeiling)
        throw UnknownFailure(
            QStringLiteral("The server listed more than %1 items of %2").arg(kPullItemCeiling).arg(m_kind));
    if (isLast)
        return false;
    m_emptyInARow = keys.isEmpty() ? m_emptyInARow + 1 : 0;
    if (m_emptyInARow >= 2)
        throw UnknownFailure(
            QStringLiteral("The server listed two empty pages of %1 in a row without a last one").arg(m_kind));
    const qint64 limit = pagination.limit > 0 ? pagination.limit : kPullPageSize;
    const qint64 pagesForTotal = (std::max<qint64>(pagination.total, 0) + limit - 1) / limit;
    if (page + 1 > pagesForTotal)
        throw UnknownFailure(QStringLiteral("The server listed more pages of %1 than its total of %2 allows")
                                 .arg(m_kind)
                                 .arg(pagination.total));
    return !keys.isEmpty() && added == 0;
}

std::optional<QString> itemFailureReason(std::exception_ptr error, const QString &databaseFile)
{
    if (LocalDatabaseFailure::of(error, databaseFile))
        return std::nullopt;
    return ErrorHooks::describe(error);
}

bool isRefusedRecord(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const JsonRecordError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kelvora
