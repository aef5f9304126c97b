#pragma once

#include <QCoroTask>

#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "models/responses/server_timed.h"
#include "repositories/online_repository.h"

namespace kelvora {

// The calls of an entity the cloud service keeps by document id: the paged
// list, one record, create, and update at the request's document id ("id").
// Derived names its collection path and record with collection() and record().
template <class Derived, class SimpleRecord, class Record, class CreateRequest, class UpdateRequest>
class DocumentOnlineRepository : protected OnlineRepository {
public:
    QCoro::Task<FindAllResponse<SimpleRecord>> findAll(FindAllRequest request) const
    {
        return getPage<SimpleRecord>(Derived::collection(), request.toJson());
    }

    // The same page, each item with its server update time to the microsecond.
    QCoro::Task<FindAllResponse<ServerTimed<SimpleRecord>>> findAllTimed(FindAllRequest request) const
    {
        return getPage<ServerTimed<SimpleRecord>>(Derived::collection(), request.toJson());
    }

    QCoro::Task<Record> findOne(QString documentId) const
    {
        co_return recordOf<Record>(co_await get(pathOf(Derived::collection(), documentId)), Derived::record());
    }

    QCoro::Task<Record> create(CreateRequest request) const
    {
        co_return recordOf<Record>(co_await post(Derived::collection(), request.toJson()), Derived::record());
    }

    QCoro::Task<Record> update(UpdateRequest request) const
    {
        co_return recordOf<Record>(co_await put(pathOf(Derived::collection(), request.id), request.toJson()),
                                   Derived::record());
    }
};

} // namespace kelvora
