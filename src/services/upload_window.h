#pragma once

#include <deque>
#include <exception>
#include <optional>
#include <utility>

#include <QCoroTask>
#include <QDateTime>
#include <QList>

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
// write was dated before its answer arrived, so this errs early. None when no
// write was answered.
template <typename Answer>
std::optional<qint64> cloudLeadOf(const QList<UploadAnswer<Answer>> &answers, const QDateTime &answeredBy)
{
    std::optional<qint64> newest;
    for (const UploadAnswer<Answer> &answer : answers) {
        if (answer.answer)
            newest = std::max(newest.value_or(answer.answer->updatedAt().micros), answer.answer->updatedAt().micros);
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
