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

qint64 serverMicros(const QDateTime &time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

QDateTime fromServerMicros(qint64 micros)
{
    // Down to the millisecond the query carries: the server then lists the
    // watermark's own items again rather than skipping any.
    const qint64 ms = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::optional<qint64> nextWatermark(std::optional<qint64> since, const QList<std::pair<qint64, bool>> &items)
{
    std::optional<qint64> oldestFailed;
    for (const auto &[micros, stored] : items) {
        if (!stored)
            oldestFailed = std::min(oldestFailed.value_or(micros), micros);
    }
    std::optional<qint64> next = since;
    for (const auto &[micros, stored] : items) {
        if (stored && (!oldestFailed || micros < *oldestFailed))
            next = std::max(next.value_or(micros), micros);
    }
    return next;
}

void PageBound::check(int page, qsizetype items, const Pagination &pagination)
{
    m_emptyInARow = items == 0 ? m_emptyInARow + 1 : 0;
    if (m_emptyInARow >= 2)
        throw UnknownFailure(
            QStringLiteral("The server listed two empty pages of %1 in a row without a last one").arg(m_kind));
    const qint64 limit = pagination.limit > 0 ? pagination.limit : kPullPageSize;
    const qint64 pagesForTotal = (std::max<qint64>(pagination.total, 0) + limit - 1) / limit;
    if (page + 1 > pagesForTotal)
        throw UnknownFailure(QStringLiteral("The server listed more pages of %1 than its total of %2 allows")
                                 .arg(m_kind)
                                 .arg(pagination.total));
}

} // namespace kelvora
