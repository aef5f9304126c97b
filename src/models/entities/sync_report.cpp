/*
 * Sorts the failures of a sync run into report items and writes the report as lines in the user's
 * language. The classifiers rethrow the stored exception to test whether it is an ApiError, then
 * read its status and body. The item builders set a translation key and a detail, which reasonText
 * later joins. reportSummary then walks every list of the report in a fixed order and turns each
 * one into counted or per-record lines.
 */
#include "models/entities/sync_report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/extensions/string_extensions.h"
#include "core/network/api_error.h"
#include "core/utils/error_hooks.h"

namespace kelvora {

std::optional<QString> permanentRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        // A missing status reads as 0, which is never a refusal.
        const int status = error.statusCode().value_or(0);
        if (status != 400 && status != 403 && status != 409 && status != 422)
            return std::nullopt;
        // The service's error form: {"error": {"message"}}; else the status alone.
        const QString message = QJsonDocument::fromJson(error.responseBody())
                                    .object()
                                    .value(QStringLiteral("error"))
                                    .toObject()
                                    .value(QStringLiteral("message"))
                                    .toString();
        // For example, a 409 whose body holds {"error":{"message":"Name taken"}} gives "409: Name
        // taken", and a body that is not JSON gives just "409".
        return message.isEmpty() ? QString::number(status) : QStringLiteral("%1: %2").arg(status).arg(message);
    } catch (...) {
        return std::nullopt;
    }
}

bool isNotFound(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        // A missing status compares unequal to 404, so it is false.
        return error.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

SyncReport::Item notSentItem(QString kind, QString name, const std::exception_ptr &failure)
{
    QString reasonKey;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        // An answer outside 2xx is the cloud's fault; anything else never became one.
        reasonKey = error.kind() != ApiErrorKind::badResponse
                        ? QStringLiteral("features.sync.report.reason.unreachable")
                    : error.statusCode() == 404 ? QStringLiteral("features.sync.report.reason.404")
                                                : QStringLiteral("features.sync.report.reason.server");
    } catch (...) {
    }
    return {std::move(kind), std::move(name), reasonKey, ErrorHooks::describe(failure)};
}

namespace {
// What the cloud said in an answer outside 2xx: the message of its error
// form, or the title of a page; the status alone when it said nothing else.
QString cloudWords(const ApiError &error)
{
    const QString message = QJsonDocument::fromJson(error.responseBody())
                                .object()
                                .value(QStringLiteral("error"))
                                .toObject()
                                .value(QStringLiteral("message"))
                                .toString()
                                .trimmed();
    if (!message.isEmpty())
        return message;
    // The title is matched only in the first 4096 bytes of the body and must be 1 to 200
    // characters with no '<'. For example, "<title>Bad Gateway</title>" gives "Bad Gateway".
    static const QRegularExpression title(QStringLiteral("<title>([^<]{1,200})</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = title.match(QString::fromUtf8(error.responseBody().left(4096)));
    if (match.hasMatch() && !match.captured(1).trimmed().isEmpty())
        return match.captured(1).trimmed();
    // No status at all yields "0".
    return QString::number(error.statusCode().value_or(0));
}
} // namespace

SyncReport::Item heldItem(QString kind, QString name, const std::exception_ptr &failure)
{
    QString words;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        words = cloudWords(error);
    } catch (...) {
        // Failures that are not ApiErrors have no body to quote, so their own description is used.
        words = ErrorHooks::describe(failure);
    }
    return {std::move(kind), std::move(name), QStringLiteral("features.sync.report.reason.404_held"),
            QStringLiteral("404: ") + words};
}

SyncReport::Item absentItem(QString kind, QString name)
{
    return {std::move(kind), std::move(name), QStringLiteral("features.sync.report.reason.absent"),
            QStringLiteral("404: not listed")};
}

SyncReport::Item refusedItem(QString kind, QString name, const QString &refusal)
{
    // The key takes the status before the first colon. For example "409: Name taken" gives the key
    // ending in "409", and a bare "403" keeps all of itself.
    return {std::move(kind), std::move(name),
            QStringLiteral("features.sync.report.reason.") + refusal.section(u':', 0, 0).trimmed(), refusal};
}

QString reasonText(const SyncReport::Item &item)
{
    // A refusal's detail is "status: the cloud's message"; some reasons quote it.
    return item.reasonKey.isEmpty()
               ? item.detail
               : kelvora::tr(item.reasonKey,
                             {{QStringLiteral("message"), item.detail.section(QStringLiteral(": "), 1)},
                              {QStringLiteral("minutes"), QString::number(kAbsenceConfirmedAfter.count())}});
}

namespace {
const QString remoteKeys = QStringLiteral("features.sync.report.remote.");

QString buttonsText(const SyncReport::RemoteClash::Buttons &buttons)
{
    // An empty list is still told, as its own "no buttons" text, rather than as a blank.
    if (buttons.isEmpty())
        return kelvora::tr(remoteKeys + QStringLiteral("no_buttons"));
    QStringList texts;
    for (const auto &[order, channel] : buttons)
        texts << kelvora::tr(
            remoteKeys + QStringLiteral("button"),
            {{QStringLiteral("order"), QString::number(order)}, {QStringLiteral("channel"), QString::number(channel)}});
    return texts.join(QStringLiteral(", "));
}

QString clashLine(const SyncReport::RemoteClash &clash)
{
    // A side that deleted the remote has no buttons, so its argument is empty text.
    const QHash<QString, QString> args{
        {QStringLiteral("memory"), clash.memory},
        {QStringLiteral("remote"), clash.remote},
        {QStringLiteral("yours"), clash.yours ? buttonsText(*clash.yours) : QString()},
        {QStringLiteral("theirs"), clash.theirs ? buttonsText(*clash.theirs) : QString()}};
    switch (clash.kind) {
    case SyncReport::RemoteClash::Kind::changedOnBoth:
        return kelvora::tr(remoteKeys + QStringLiteral("changed_on_both"), args);
    case SyncReport::RemoteClash::Kind::deletedHere:
        return kelvora::tr(remoteKeys + QStringLiteral("deleted_here"), args);
    case SyncReport::RemoteClash::Kind::replacedElsewhere:
        return kelvora::tr(remoteKeys + QStringLiteral("replaced"), args);
    case SyncReport::RemoteClash::Kind::deletedElsewhere:
        // deletedElsewhere breaks out to the shared line below, which also catches any value
        // outside the four kinds.
        break;
    }
    // Reached only through the deletedElsewhere case or a value outside the enum.
    return kelvora::tr(remoteKeys + QStringLiteral("deleted_elsewhere"), args);
}
} // namespace

QStringList reportSummary(const SyncReport &report, bool rowsShown)
{
    const QString prefix = QStringLiteral("features.sync.report.");
    // A count of exactly 1 picks the "_one" form of the key, and any other count, 0 included,
    // picks the plain key.
    const auto counted = [&prefix](const QString &key, qsizetype count, QHash<QString, QString> args) {
        args.insert(QStringLiteral("count"), QString::number(count));
        return kelvora::tr(prefix + key + (count == 1 ? QStringLiteral("_one") : QString()), args);
    };
    // Repeated reason texts are told once, in the order first met. For example, three items
    // refused 403, 403 and 409 give "reason403; reason409".
    const auto reasons = [](const QList<SyncReport::Item> &items) {
        QStringList texts;
        for (const SyncReport::Item &item : items) {
            if (!texts.contains(reasonText(item)))
                texts.append(reasonText(item));
        }
        return texts.join(QStringLiteral("; "));
    };
    // A column whose key has no translation comes back as the key itself, and is then shown under
    // its raw column name.
    const auto fieldName = [&prefix](const QString &field) {
        const QString fieldKey = prefix + QStringLiteral("field.") + field;
        const QString name = kelvora::tr(fieldKey);
        return name == fieldKey ? field : name;
    };
    const auto changesText = [&](const QList<std::pair<QString, QString>> &changes) {
        QStringList texts;
        for (const auto &[field, value] : changes)
            texts << kelvora::tr(prefix + QStringLiteral("change"),
                                 {{QStringLiteral("field"), fieldName(field)}, {QStringLiteral("value"), value}});
        return texts.join(QStringLiteral(", "));
    };
    QStringList lines;
    const auto refusals = [&](const QString &key, const QList<SyncReport::Item> &items) {
        // When the rows are listed beneath the summary, only the count is told, because each row
        // names its own reason.
        if (rowsShown)
            lines << counted(key + QStringLiteral("_listed"), items.size(), {});
        else
            lines << counted(key, items.size(), {{QStringLiteral("reason"), reasons(items)}});
    };
    // Lines come in a fixed order: refusals, then what the cloud still holds of each refused item,
    // then refused deletions, failures for now, deletions elsewhere, lone failures, conflicts,
    // replaced values, remote clashes, deletions over changes, and hidden or returned records. A
    // clean report gives no lines, and the sent count is never told here.
    if (!report.refused.isEmpty())
        refusals(QStringLiteral("not_sent"), report.refused);
    for (const SyncReport::Item &item : report.refused) {
        // An item with nothing listed in cloudHas gets no line of its own.
        if (!item.cloudHas.isEmpty())
            lines << kelvora::tr(
                prefix + QStringLiteral("cloud_has"),
                {{QStringLiteral("name"), item.name}, {QStringLiteral("changes"), changesText(item.cloudHas)}});
    }
    if (!report.deletionRefused.isEmpty())
        refusals(QStringLiteral("deletion_refused"), report.deletionRefused);
    if (!report.notSent.isEmpty())
        lines << counted(QStringLiteral("not_sent_retry"), report.notSent.size(),
                         {{QStringLiteral("reason"), reasons(report.notSent)}});
    if (!report.deletedElsewhere.isEmpty())
        lines << counted(QStringLiteral("deleted_elsewhere"), report.deletedElsewhere.size(), {});
    if (!report.failedAlone.isEmpty())
        lines << counted(QStringLiteral("failed_alone"), report.failedAlone.size(), {});
    const auto conflicts = [&](const QString &key, const QList<SyncReport::Conflict> &list) {
        for (const SyncReport::Conflict &conflict : list) {
            lines << kelvora::tr(prefix + key, {{QStringLiteral("name"), conflict.name},
                                                {QStringLiteral("field"), fieldName(conflict.field)},
                                                {QStringLiteral("yours"), conflict.yours},
                                                {QStringLiteral("theirs"), conflict.theirs}});
        }
    };
    // Fields kept from this machine and fields another device replaced share one line shape and
    // differ only in key.
    conflicts(QStringLiteral("conflict"), report.conflicts);
    conflicts(QStringLiteral("replaced"), report.replaced);
    for (const SyncReport::RemoteClash &clash : report.remoteClashes)
        lines << clashLine(clash);
    const auto deletions = [&](const QString &key, const QList<SyncReport::DeletionOverChange> &records) {
        for (const SyncReport::DeletionOverChange &record : records)
            lines << kelvora::tr(prefix + key, {{QStringLiteral("name"), record.name},
                                                {QStringLiteral("changes"), changesText(record.changes)}});
    };
    deletions(QStringLiteral("deleted_over_change"), report.deletedOverChange);
    deletions(QStringLiteral("change_dropped"), report.changeDropped);
    // A record hidden, or back, with no change that a field names (one
    // waiting whole from an earlier build) is told by its name alone.
    const auto kept = [&](const QString &key, const QList<SyncReport::DeletionOverChange> &records) {
        for (const SyncReport::DeletionOverChange &record : records)
            lines << kelvora::tr(
                prefix + key + (record.changes.isEmpty() ? QStringLiteral("_whole") : QString()),
                {{QStringLiteral("name"), record.name}, {QStringLiteral("changes"), changesText(record.changes)}});
    };
    // A record with an empty change list takes the "_whole" form of the key.
    kept(QStringLiteral("gone_from_cloud"), report.goneFromCloud);
    kept(QStringLiteral("back_on_cloud"), report.backOnCloud);
    return lines;
}

} // namespace kelvora
