#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/network/api_client.h"
#include "core/network/api_request.h"
#include "core/utils/run_on_pool.h"
#include "models/responses/find_all_response.h"

namespace kelvora {

// A record as a write's answer gave it, with the answer's "Date" when it had one.
template <class T> struct Answered {
    T record;
    std::optional<QDateTime> date;
};

// What the online repositories share: the client they were made with, paths
// built from ids, and strict readers of the answers. A repository may go
// before its calls end: each call reaches the client before it first waits,
// and the client outlives every call.
class OnlineRepository {
public:
    // Answers up to this size are decoded on the caller's thread.
    static constexpr qsizetype kReadHereBytes = 32 * 1024;

    explicit OnlineRepository(ApiClient &client) : m_client(&client) {}

protected:
    QCoro::Task<ApiResponse> send(ApiRequest request) const;
    QCoro::Task<ApiResponse> get(QString path, QueryParameters query = {}) const;
    QCoro::Task<ApiResponse> post(QString path, QJsonValue body) const;
    QCoro::Task<ApiResponse> put(QString path, QJsonValue body) const;
    // Streams the answer body into savePath; a failed call leaves no file.
    QCoro::Task<ApiResponse> download(QString path, QueryParameters query, QString savePath,
                                      ProgressCallback onProgress) const;

    // collection + "/" + segment, the segment percent-encoded so that an id
    // can never reach another path; an empty, "." or ".." segment throws
    // std::invalid_argument before anything is sent.
    static QString pathOf(const QString &collection, const QString &segment);

    // The answer's body as one JSON object; anything else throws
    // JsonRecordError for `record`.
    static QJsonObject objectOf(const ApiResponse &response, const QString &record);
    // The answer's body as an array of objects.
    static QList<QJsonObject> objectsOf(const ApiResponse &response, const QString &record);

    template <class T> static T recordOf(const ApiResponse &response, const QString &record)
    {
        return T::fromJson(objectOf(response, record));
    }
    template <class T> static FindAllResponse<T> pageOf(const ApiResponse &response)
    {
        return FindAllResponse<T>::fromJson(objectOf(response, QStringLiteral("FindAllResponse")));
    }

    // A GET whose answer is decoded and read by `read` on a pool thread: a
    // page of thousands of records would keep the UI thread busy for a while.
    // A small answer (one record) is read here, in a fraction of a
    // millisecond: its hand-off would cost more, and would make the caller
    // share locks with the pool thread (the pool's queue, the future, the
    // memory allocator's), which it then waits for whenever the system
    // suspends their holder.
    template <class T>
    QCoro::Task<T> getOnPool(QString path, QueryParameters query, T (*read)(const ApiResponse &)) const
    {
        ApiRequest request;
        request.path = std::move(path);
        request.query = std::move(query);
        request.responseType = ResponseType::bytes;
        const ApiResponse answer = co_await send(request);
        if (answer.body.size() <= kReadHereBytes)
            co_return decodeAndRead(request, answer, read);
        // Named, not a temporary of the co_await: the compiler destroys such a
        // lambda twice.
        co_return co_await runOnPool([request, answer, read] { return decodeAndRead(request, answer, read); });
    }

    template <class T>
    static T decodeAndRead(const ApiRequest &request, const ApiResponse &answer, T (*read)(const ApiResponse &))
    {
        ApiResponse decoded = answer;
        decoded.data = decodeJsonAnswer(answer.body, request, answer.statusCode);
        return read(decoded);
    }

    template <class T> QCoro::Task<FindAllResponse<T>> getPage(QString path, QueryParameters query) const
    {
        return getOnPool<FindAllResponse<T>>(std::move(path), std::move(query), &pageOf<T>);
    }

    // A page whose unreadable items are set aside rather than failing it.
    template <class T> static FindAllResponse<T> goodItemsOf(const ApiResponse &response)
    {
        FindAllResponse<T> page =
            FindAllResponse<T>::fromJsonKeepingGood(objectOf(response, QStringLiteral("FindAllResponse")));
        page.date = answerDate(response);
        return page;
    }
    // The answer's "Date" header, when it has a readable one.
    static std::optional<QDateTime> answerDate(const ApiResponse &response);
    template <class T> QCoro::Task<FindAllResponse<T>> getGoodItems(QString path, QueryParameters query) const
    {
        return getOnPool<FindAllResponse<T>>(std::move(path), std::move(query), &goodItemsOf<T>);
    }

private:
    ApiClient *m_client;
};

} // namespace kelvora
