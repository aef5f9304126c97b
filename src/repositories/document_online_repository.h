#pragma once

#include <QCoroTask>

#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// The calls of an entity the cloud service keeps by document id: the paged
// list, one record, create, and update at the request's document id ("id").
// Derived names its collection path and record with collection() and record().
template <class Derived, class SimpleRecord, class Record, class CreateRequest, class UpdateRequest>
class DocumentOnlineRepository : protected OnlineRepository {
public:
    using OnlineRepository::OnlineRepository;

    QCoro::Task<FindAllResponse<SimpleRecord>> findAll(FindAllRequest request) const
    {
        return getPage<SimpleRecord>(Derived::collection(), request.toJson());
    }

    // As findAll; an item that cannot be read is set aside in the page's `refused`.
    QCoro::Task<FindAllResponse<SimpleRecord>> findAllKeepingGood(FindAllRequest request) const
    {
        return getGoodItems<SimpleRecord>(Derived::collection(), request.toJson());
    }

    QCoro::Task<Record> findOne(QString documentId) const
    {
        co_return co_await getOnPool<Record>(pathOf(Derived::collection(), documentId), {}, &readRecord);
    }

    QCoro::Task<Record> create(CreateRequest request) const { co_return (co_await createDated(request)).record; }
    QCoro::Task<Record> update(UpdateRequest request) const { co_return (co_await updateDated(request)).record; }

    // The same, with the answer's date.
    QCoro::Task<Answered<Record>> createDated(CreateRequest request) const
    {
        co_return answered(co_await post(Derived::collection(), request.toJson()));
    }
    QCoro::Task<Answered<Record>> updateDated(UpdateRequest request) const
    {
        co_return answered(co_await put(pathOf(Derived::collection(), request.id), request.toJson()));
    }

private:
    static Answered<Record> answered(const ApiResponse &response)
    {
        return {recordOf<Record>(response, Derived::record()), answerDate(response)};
    }
    static Record readRecord(const ApiResponse &response) { return recordOf<Record>(response, Derived::record()); }
};

} // namespace kelvora
