#include "models/entities/sync_report.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/extensions/string_extensions.h"
#include "core/network/api_error.h"

namespace kelvora {

std::optional<QString> permanentRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        const int status = error.statusCode().value_or(0);
        if (status != 400 && status != 403 && status != 404)
            return std::nullopt;
        // The service's error form: {"error": {"message"}}; else the status alone.
        const QString message = QJsonDocument::fromJson(error.responseBody())
                                    .object()
                                    .value(QStringLiteral("error"))
                                    .toObject()
                                    .value(QStringLiteral("message"))
                                    .toString();
        return message.isEmpty() ? QString::number(status) : QStringLiteral("%1: %2").arg(status).arg(message);
    } catch (...) {
        return std::nullopt;
    }
}

SyncReport::Item refusedItem(QString kind, QString name, const QString &refusal)
{
    return {std::move(kind), std::move(name),
            QStringLiteral("features.sync.report.reason.") + refusal.section(u':', 0, 0).trimmed(), refusal};
}

QString reasonText(const SyncReport::Item &item)
{
    return item.reasonKey.isEmpty() ? item.detail : kelvora::tr(item.reasonKey);
}

QStringList reportSummary(const SyncReport &report)
{
    const QString prefix = QStringLiteral("features.sync.report.");
    const auto counted = [&prefix](const QString &key, qsizetype count, QHash<QString, QString> args) {
        args.insert(QStringLiteral("count"), QString::number(count));
        return kelvora::tr(prefix + key + (count == 1 ? QStringLiteral("_one") : QString()), args);
    };
    QStringList lines;
    if (!report.refused.isEmpty()) {
        QStringList reasons;
        for (const SyncReport::Item &item : report.refused) {
            if (!reasons.contains(reasonText(item)))
                reasons.append(reasonText(item));
        }
        lines << counted(QStringLiteral("not_sent"), report.refused.size(),
                         {{QStringLiteral("reason"), reasons.join(QStringLiteral("; "))}});
    }
    if (!report.deletedElsewhere.isEmpty())
        lines << counted(QStringLiteral("deleted_elsewhere"), report.deletedElsewhere.size(), {});
    if (!report.failedAlone.isEmpty())
        lines << counted(QStringLiteral("failed_alone"), report.failedAlone.size(), {});
    return lines;
}

} // namespace kelvora
