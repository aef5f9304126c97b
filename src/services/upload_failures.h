#pragma once

#include <chrono>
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
#include "core/exceptions/failures/local_database_failure.h"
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

// Whether a spell of absence seen again at `at` (this machine's clock) in
// answers dated `cloudNow` (none: undated) proves the record gone.
inline bool provesAbsence(const SyncLedger::Absence &spell, qint64 at, std::optional<qint64> cloudNow)
{
    const qint64 spellLength = std::chrono::milliseconds(kAbsenceConfirmedAfter).count();
    if (at - spell.since < spellLength)
        return false;
    if (spell.cloudSince && cloudNow)
        return *cloudNow - *spell.cloudSince >= spellLength;
    return spell.runs >= 3;
}

// How long after its hiding a row hidden on absence is read back at every
// run; after that, the kind's daily walk of its whole list finds it.
inline constexpr std::chrono::days kHiddenReadBackFor{7};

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
// A row counts as gone from the cloud only when its read-back is answered 404
// as well and the kind's whole list, walked to its last page, does not name
// it, through a spell of runs with no sign of the record between them (a
// pull that lists or reads it, a read-back that finds it, an update the
// cloud takes) that lasts kAbsenceConfirmedAfter both by this machine's clock
// and by the cloud's, as the "Date" of the lists that showed the absence
// gives it; where the first or the last of them carries no date, a third run
// that finds the record missing is needed too. A clock set forward alone
// proves nothing, and one set back only delays. A read-back that finds the
// record, one that fails for another reason, and a list that fails or moves
// under the walk leave the row as it is, told as not sent.
//
// A row proven gone is hidden with its change kept, and told so (see
// DaoBase::hideOnAbsence): the proof is of a time, and the cloud may hold the
// record again later (a restore, a replica far behind).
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
        const qint64 at = runStartedAt.toMSecsSinceEpoch();
        co_await onAppDatabase(*db, [daoOf, table = QString::fromLatin1(table), refusals, gone, at](AppDatabase &db) {
            db.connection().transaction([&] {
                for (const Refusal &refusal : refusals) {
                    if (SyncLedger::noteRefusal(db.connection(), table, refusal.id, refusal.reason))
                        SyncLedger::addNotice(db.connection(),
                                              {0, SyncLedger::NoticeKind::refused, table, refusal.id, refusal.name,
                                               refusalNotice(refusal.reason, daoOf(db).cloudValues(refusal.id))});
                }
                for (const NotFoundRow &row : gone)
                    daoOf(db).hideOnAbsence(row.id, at);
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
        std::optional<Listing> listed;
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
            if (listed->found.contains(row.documentId))
                seen.append(row.id);
            else
                absent.append(row.id);
        }
        // A spell of absence is noted when it begins; one long enough on both
        // clocks proves it. Its start is dated late and its end early.
        const qint64 at = runStartedAt.toMSecsSinceEpoch();
        const std::optional<qint64> cloudSince =
            listed && listed->latest ? std::optional(listed->latest->toMSecsSinceEpoch()) : std::nullopt;
        const std::optional<qint64> cloudNow =
            listed && listed->earliest ? std::optional(listed->earliest->toMSecsSinceEpoch()) : std::nullopt;
        QList<qint64> proven;
        if (!seen.isEmpty() || !absent.isEmpty())
            proven = co_await onAppDatabase(*db, [tableName, seen, absent, at, cloudSince, cloudNow](AppDatabase &db) {
                QList<qint64> ids;
                db.connection().transaction([&] {
                    SyncLedger::forgetAbsent(db.connection(), tableName, seen);
                    for (qint64 id : absent) {
                        if (provesAbsence(SyncLedger::noteAbsent(db.connection(), tableName, id, at, cloudSince), at,
                                          cloudNow))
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
                    << QStringLiteral("The cloud does not list %1 %2; it is hidden here only once a run %3 minutes or "
                                      "more later by this machine's clock and the cloud's finds it missing too")
                           .arg(tableName, row.documentId)
                           .arg(kAbsenceConfirmedAfter.count());
                notSent.append(absentItem(tableName, row.name));
            } else {
                notSent.append(notSentItem(tableName, row.name, row.error));
            }
        }
        co_return notSent;
    }

public:
    // Of the wanted document ids, those the whole list names, deleted or not,
    // and the dates of its pages.
    struct Listing {
        QSet<QString> found;
        std::optional<QDateTime> earliest;
        std::optional<QDateTime> latest;
    };
    QCoro::Task<Listing> listedAmong(QSet<QString> wanted) const
    {
        Listing listing;
        QSet<QString> &found = listing.found;
        PageBound bound{QLatin1String(kind)};
        for (int page = 0;; ++page) {
            const FindAllResponse<Item> answer =
                co_await list(client, EntityPull<Item>::pageRequest(page, std::nullopt));
            if (answer.date) {
                listing.earliest = std::min(listing.earliest.value_or(*answer.date), *answer.date);
                listing.latest = std::max(listing.latest.value_or(*answer.date), *answer.date);
            }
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
                co_return listing;
            const bool isLast = answer.pagination.isLastPage;
            const bool onlyRepeats = bound.check(page, keys, answer.pagination, isLast);
            // A list that moved under the walk may have hidden one.
            if (onlyRepeats || bound.moved())
                throw UnknownFailure(
                    QStringLiteral("The list of %1 moved while it was walked").arg(QLatin1String(kind)));
            if (isLast)
                co_return listing;
        }
    }
};

// Reads back the rows hidden on absence of the week before a run, so that
// one whose record the cloud holds again, whatever its time, shows again
// with its change, which goes up with the run (see DaoBase::mergeFromServer).
// Record is what `read` gives and `store` writes as a pull would.
template <class Record> struct HiddenOnAbsence {
    AppDatabase *db;
    ApiClient *client;
    const QLoggingCategory &(*category)();
    DaoBase &(*dao)(AppDatabase &);
    const char *table;
    QCoro::Task<Record> (*read)(ApiClient *, QString);
    void (*store)(AppDatabase &, const Record &);

    // The owner's rows (a user row id) hidden within the week before `now`,
    // read as many at a time as the upload sends. Gives how many show again.
    QCoro::Task<int> readBack(qint64 ownerId, QDateTime now) const
    {
        const auto daoOf = dao;
        const qint64 from = now.addDays(-qint64(kHiddenReadBackFor.count())).toMSecsSinceEpoch();
        const QList<std::pair<qint64, QString>> rows = co_await onAppDatabase(
            *db, [daoOf, from, ownerId](AppDatabase &db) { return daoOf(db).hiddenOnAbsence(from, ownerId); });
        if (rows.isEmpty())
            co_return 0;
        const QList<UploadAnswer<Record>> answers = co_await sendThroughWindow<Record>(
            rows.size(), [this, &rows](qsizetype i) { return read(client, rows[i].second); });
        QList<Record> found;
        for (qsizetype i = 0; i < answers.size(); ++i) {
            if (answers[i].answer)
                found.append(*answers[i].answer);
            else if (!isNotFound(answers[i].error))
                qCWarning(category).noquote()
                    << QStringLiteral("The read-back of %1 %2, hidden as gone from the cloud, failed: ")
                               .arg(QLatin1String(table), rows[i].second) +
                           ErrorHooks::describe(answers[i].error);
        }
        if (found.isEmpty())
            co_return 0;
        const auto storeOne = store;
        const QList<std::exception_ptr> errors = co_await writeBatch(
            *db, found, [storeOne](AppDatabase &db, const Record &record) { storeOne(db, record); });
        int shown = 0;
        for (const std::exception_ptr &error : errors) {
            if (!error) {
                ++shown;
                continue;
            }
            if (const std::optional<LocalDatabaseFailure> local = LocalDatabaseFailure::of(error, db->path()))
                throw *local;
            qCWarning(category).noquote()
                << QStringLiteral("A record of %1 back on the cloud could not be stored: ").arg(QLatin1String(table)) +
                       ErrorHooks::describe(error);
        }
        co_return shown;
    }
};

} // namespace kelvora
