#include "services/entity_pull.h"

#include <QStringList>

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

void PageBound::check(int page, const QStringList &keys, const Pagination &pagination)
{
    m_emptyInARow = keys.isEmpty() ? m_emptyInARow + 1 : 0;
    if (m_emptyInARow >= 2)
        throw UnknownFailure(
            QStringLiteral("The server listed two empty pages of %1 in a row without a last one").arg(m_kind));
    const qsizetype before = m_seen.size();
    for (const QString &key : keys)
        m_seen.insert(key);
    if (!keys.isEmpty() && m_seen.size() == before)
        throw UnknownFailure(QStringLiteral("The server listed a page of %1 that it had listed before").arg(m_kind));
    if (page + 1 >= kPullPageCeiling)
        throw UnknownFailure(
            QStringLiteral("The server listed %1 pages of %2 without a last one").arg(kPullPageCeiling).arg(m_kind));
    const qint64 limit = pagination.limit > 0 ? pagination.limit : kPullPageSize;
    const qint64 pagesForTotal = (std::max<qint64>(pagination.total, 0) + limit - 1) / limit;
    if (page + 1 > pagesForTotal)
        throw UnknownFailure(QStringLiteral("The server listed more pages of %1 than its total of %2 allows")
                                 .arg(m_kind)
                                 .arg(pagination.total));
}

} // namespace kelvora
