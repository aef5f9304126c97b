#pragma once

#include <exception>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/database/app_database.h"
#include "core/database/daos/dao_base.h"
#include "core/database/sync_ledger.h"
#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/utils/error_hooks.h"
#include "models/entities/sync_report.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "services/entity_pull.h"
#include "services/upload_window.h"

namespace kelvora {

class ApiClient;

// A row whose change the cloud refused for good, with the refusal.
struct Refusal {
    qint64 id = 0;
    QString name;
    QString reason;
};

// A row whose update the cloud answered with 404.
struct NotFoundRow {
    qint64 id = 0;
    QString name;
    QString documentId;
    std::exception_ptr error;
};

// A refusal's notice: its reason, with what the cloud still holds of the
// fields refused, so that the user can put it back.
inline QString refusalNotice(const QString &reason, const QList<std::pair<QString, QString>> &cloud)
{
    if (cloud.isEmpty())
        return reason;
    QJsonArray fields;
    for (const auto &[field, value] : cloud)
        fields.append(QJsonObject{{QStringLiteral("field"), field}, {QStringLiteral("value"), value}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("refusal"), reason}, {QStringLiteral("cloud"), fields}})
            .toJson(QJsonDocument::Compact));
}

// What an upload does with the changes the cloud refused or did not find;
// neither drops what the user saved.
//
// A refused row stays as the user saved it, marked, and is sent again at
// every run; a notice tells the refusal once, and again after the user edits
// the row again or the cloud refuses it with another status.
//
// A 404 alone proves nothing: a proxy, a gateway or a lagging replica gives
// one too, and so can a read-back and a list walked within the same seconds.
// A row counts as gone from the cloud, and goes deleted here with a notice,
// only when its read-back is answered 404 as well and the kind's whole list,
// walked to its last page, does not name it, at two runs that start at least
// kAbsenceConfirmedAfter apart, with no sign of the record between them. A
// read-back that finds the record, one that fails for another reason, and a
// list that fails or moves under the walk leave the row as it is, told as not
// sent.
template <class Full, class Item> struct UploadFailures {
    AppDatabase *db;
    ApiClient *client;
    const QLoggingCategory &(*category)();
    DaoBase &(*dao)(AppDatabase &);
    const char *table; // the store's, for the report
    const char *kind;  // named by the failure of an endless list
    QCoro::Task<Full> (*readBack)(ApiClient *, QString);
    QCoro::Task<FindAllResponse<Item>> (*list)(ApiClient *, FindAllRequest);
    QString (*key)(const Item &);

    // Gives the rows told as not sent. `runStartedAt`: when the run began.
    QCoro::Task<QList<SyncReport::Item>> settle(QList<Refusal> refusals, QList<NotFoundRow> notFound,
                                                QDateTime runStartedAt) const
    {
        QList<NotFoundRow> gone;
        QList<SyncReport::Item> notSent;
        if (!notFound.isEmpty())
            notSent = co_await settleNotFound(std::move(notFound), gone, runStartedAt);
        if (refusals.isEmpty() && gone.isEmpty())
            co_return notSent;
        const auto daoOf = dao;
        co_await onAppDatabase(*db, [daoOf, table = QString::fromLatin1(table), refusals, gone](AppDatabase &db) {
            db.connection().transaction([&] {
                for (const Refusal &refusal : refusals) {
                    if (SyncLedger::noteRefusal(db.connection(), table, refusal.id, refusal.reason))
                        SyncLedger::addNotice(db.connection(),
                                              {0, SyncLedger::NoticeKind::refused, table, refusal.id, refusal.name,
                                               refusalNotice(refusal.reason, daoOf(db).cloudValues(refusal.id))});
                }
                for (const NotFoundRow &row : gone)
                    daoOf(db).takeDeletionElsewhere(row.id);
            });
        });
        co_return notSent;
    }

private:
    // The rows proven gone go to `gone`; the others are told as not sent.
    // The read-backs go as many at a time as the upload's.
    QCoro::Task<QList<SyncReport::Item>> settleNotFound(QList<NotFoundRow> rows, QList<NotFoundRow> &gone,
                                                        QDateTime runStartedAt) const
    {
        const QList<UploadAnswer<Full>> readBacks = co_await sendThroughWindow<Full>(
            rows.size(), [this, &rows](qsizetype i) { return readBack(client, rows[i].documentId); });
        const QString tableName = QLatin1String(table);
        QList<SyncReport::Item> notSent;
        QList<NotFoundRow> unread;
        QList<qint64> seen;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            NotFoundRow &row = rows[i];
            const std::exception_ptr failure = readBacks[i].error;
            if (failure && isNotFound(failure)) {
                unread.append(std::move(row));
                continue;
            }
            qCWarning(category).noquote()
                << QStringLiteral("The cloud did not find %1 %2 to update it, but ").arg(tableName, row.documentId) +
                       (failure ? QStringLiteral("its read-back failed: ") + ErrorHooks::describe(failure)
                                : QStringLiteral("reads it back"));
            if (failure) {
                notSent.append(notSentItem(tableName, row.name, row.error));
            } else {
                seen.append(row.id);
                notSent.append(heldItem(tableName, row.name, row.error));
            }
        }
        QSet<QString> wanted;
        for (const NotFoundRow &row : unread)
            wanted.insert(row.documentId);
        std::optional<QSet<QString>> listed;
        if (!unread.isEmpty()) {
            try {
                listed = co_await listedAmong(wanted);
            } catch (...) {
                qCWarning(category).noquote()
                    << QStringLiteral("The list of %1 could not show which are gone: ").arg(QLatin1String(kind)) +
                           ErrorHooks::describe(std::current_exception());
            }
        }
        QList<qint64> absent;
        for (const NotFoundRow &row : unread) {
            if (!listed)
                continue;
            if (listed->contains(row.documentId))
                seen.append(row.id);
            else
                absent.append(row.id);
        }
        // A spell of absence is noted when it begins; one long enough proves it.
        const qint64 at = runStartedAt.toMSecsSinceEpoch();
        const qint64 provenBefore =
            runStartedAt.addSecs(-qint64(kAbsenceConfirmedAfter.count()) * 60).toMSecsSinceEpoch();
        QList<qint64> proven;
        if (!seen.isEmpty() || !absent.isEmpty())
            proven = co_await onAppDatabase(*db, [tableName, seen, absent, at, provenBefore](AppDatabase &db) {
                QList<qint64> ids;
                db.connection().transaction([&] {
                    SyncLedger::forgetAbsent(db.connection(), tableName, seen);
                    for (qint64 id : absent) {
                        if (SyncLedger::noteAbsent(db.connection(), tableName, id, at) <= provenBefore)
                            ids.append(id);
                    }
                });
                return ids;
            });
        for (NotFoundRow &row : unread) {
            if (proven.contains(row.id)) {
                gone.append(std::move(row));
            } else if (absent.contains(row.id)) {
                qCWarning(category).noquote()
                    << QStringLiteral("The cloud does not list %1 %2; it goes deleted here only if a run from %3 on "
                                      "finds it missing too")
                           .arg(tableName, row.documentId)
                           .arg(
                               runStartedAt.addSecs(qint64(kAbsenceConfirmedAfter.count()) * 60).toString(Qt::ISODate));
                notSent.append(absentItem(tableName, row.name));
            } else {
                notSent.append(notSentItem(tableName, row.name, row.error));
            }
        }
        co_return notSent;
    }

public:
    // Of the wanted document ids, those the whole list names, deleted or not.
    QCoro::Task<QSet<QString>> listedAmong(QSet<QString> wanted) const
    {
        QSet<QString> found;
        PageBound bound{QLatin1String(kind)};
        for (int page = 0;; ++page) {
            const FindAllResponse<Item> answer =
                co_await list(client, EntityPull<Item>::pageRequest(page, std::nullopt));
            QStringList keys;
            for (const Item &item : answer.data)
                keys.append(key(item));
            for (const RefusedItem &item : answer.refused)
                keys.append(item.key);
            for (const QString &listedKey : keys) {
                if (wanted.contains(listedKey))
                    found.insert(listedKey);
            }
            if (found.size() == wanted.size())
                co_return found;
            const bool isLast = answer.pagination.isLastPage;
            const bool onlyRepeats = bound.check(page, keys, answer.pagination, isLast);
            // A list that moved under the walk may have hidden one.
            if (onlyRepeats || bound.moved())
                throw UnknownFailure(
                    QStringLiteral("The list of %1 moved while it was walked").arg(QLatin1String(kind)));
            if (isLast)
                co_return found;
        }
    }
};

} // namespace kelvora
