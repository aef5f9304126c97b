#pragma once

#include <deque>
#include <exception>
#include <optional>
#include <utility>

#include <QCoroTask>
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

} // namespace kelvora
