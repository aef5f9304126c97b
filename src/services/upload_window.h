#pragma once

#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <utility>

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include "repositories/online_repository.h"
#include "services/entity_pull.h"

namespace kelvora {

// Rows read, noted and stored per transaction of an upload. A kill loses at
// most one batch's answers, and the ledger matches its creates.
inline constexpr int kUploadBatchSize = 100;

template <typename Answer> struct UploadAnswer {
    std::optional<Answer> answer;
    std::exception_ptr error;
};

template <typename Answer> QCoro::Task<UploadAnswer<Answer>> settleUpload(QCoro::Task<Answer> sending)
{
    UploadAnswer<Answer> settled;
    try {
        settled.answer.emplace(co_await std::move(sending));
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

// Sends send(0) .. send(count - 1), as many on the way at once as the pull
// reads; gives each answer or failure in that order.
template <typename Answer, typename Send>
QCoro::Task<QList<UploadAnswer<Answer>>> sendThroughWindow(qsizetype count, Send send)
{
    QList<UploadAnswer<Answer>> answers;
    answers.reserve(count);
    std::deque<QCoro::Task<UploadAnswer<Answer>>> underWay;
    for (qsizetype i = 0; i < count; ++i) {
        underWay.push_back(settleUpload<Answer>(send(i)));
        if (underWay.size() >= kPullFetchWindow) {
            answers.append(co_await std::move(underWay.front()));
            underWay.pop_front();
        }
    }
    while (!underWay.empty()) {
        answers.append(co_await std::move(underWay.front()));
        underWay.pop_front();
    }
    co_return answers;
}

// How far the cloud's clock ran ahead of this machine's, by the times it gave
// the writes answered, against this machine's time once they all came: each
// write was dated before its answer arrived, so this errs early. A time that
// is not after the row's own on the cloud before the write (`before`, none for
// a create), or a day or more off its answer's date, was a clock gone wrong
// for that write, not the cloud's: it tells nothing. None when no write told.
template <typename Record>
std::optional<qint64> cloudLeadOf(const QList<UploadAnswer<Answered<Record>>> &answers,
                                  const QList<std::optional<ServerTime>> &before, const QDateTime &answeredBy)
{
    constexpr qint64 kDayMicros = 24LL * 3600 * 1000 * 1000;
    std::optional<qint64> newest;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (!answers[i].answer)
            continue;
        const qint64 at = answers[i].answer->record.updatedAt().micros;
        if (before[i] && at <= before[i]->micros)
            continue;
        const std::optional<QDateTime> &date = answers[i].answer->date;
        if (date && std::abs(at - ServerTime::fromDateTime(*date).micros) >= kDayMicros)
            continue;
        newest = std::max(newest.value_or(at), at);
    }
    if (!newest)
        return std::nullopt;
    return *newest - ServerTime::fromDateTime(answeredBy).micros;
}

// Keeps the latest such lead, the closest of an upload's batches, for the
// pulls after it (see watermarkCeiling).
inline QCoro::Task<> keepCloudLead(AppDatabase &database, std::optional<qint64> lead)
{
    if (lead)
        co_await onAppDatabase(database,
                               [micros = *lead](AppDatabase &db) { noteCloudClockLead(db.connection(), micros); });
}

// Writes each item in a savepoint of its own inside one transaction, on the
// database worker: a failed item leaves nothing behind and fails alone; a
// batch that does not commit fails every item. Gives each failure, or null.
template <typename Item, typename Write>
QCoro::Task<QList<std::exception_ptr>> writeBatch(AppDatabase &database, QList<Item> items, Write write)
{
    const qsizetype count = items.size();
    QList<std::exception_ptr> failed;
    try {
        failed = co_await onAppDatabase(database, [items = std::move(items), write](AppDatabase &db) {
            QList<std::exception_ptr> errors(items.size());
            db.connection().transaction([&] {
                for (qsizetype i = 0; i < items.size(); ++i) {
                    try {
                        db.connection().transaction([&] { write(db, items[i]); });
                    } catch (...) {
                        errors[i] = std::current_exception();
                    }
                }
            });
            return errors;
        });
    } catch (...) {
        failed = QList<std::exception_ptr>(count, std::current_exception());
    }
    co_return failed;
}

} // namespace kelvora
