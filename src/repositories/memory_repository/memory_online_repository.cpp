/*
 * Sends memory requests to the cloud service under "/memories": findAll GETs a page, findOne GETs
 * one document, create POSTs to the collection and update PUTs to the document's path, and each
 * reads the reply as a page or as a MemoryApiDTO.
 */
#include "repositories/memory_repository/memory_online_repository.h"

#include "repositories/memory_repository/memory_abstract_repository.h"
#include "repositories/memory_repository/memory_offline_repository.h"

namespace kelvora {

// Compile-time checks that the online side fits the memory contract with QString document ids and
// the offline side with qint64 local row ids.
static_assert(MemoryAbstractRepository<MemoryOnlineRepository, QString, CreateMemoryApiRequest, UpdateMemoryApiRequest>);
static_assert(MemoryAbstractRepository<MemoryOfflineRepository, qint64, CreateMemoryDbRequest, UpdateMemoryDbRequest>);

namespace {
const QString collection = QStringLiteral("/memories");
// The record name handed to recordOf with each single-document reply.
const QString record = QStringLiteral("MemoryApiDTO");
} // namespace

QCoro::Task<FindAllResponse<MemorySimpleApiDTO>> MemoryOnlineRepository::findAll(FindAllRequest request) const
{
    co_return pageOf<MemorySimpleApiDTO>(co_await get(collection, request.toJson()));
}

QCoro::Task<MemoryApiDTO> MemoryOnlineRepository::findOne(QString documentId) const
{
    co_return recordOf<MemoryApiDTO>(co_await get(pathOf(collection, documentId)), record);
}

QCoro::Task<MemoryApiDTO> MemoryOnlineRepository::create(CreateMemoryApiRequest request) const
{
    co_return recordOf<MemoryApiDTO>(co_await post(collection, request.toJson()), record);
}

QCoro::Task<MemoryApiDTO> MemoryOnlineRepository::update(UpdateMemoryApiRequest request) const
{
    // The target document is taken from request.id, while the body comes from request.toJson().
    co_return recordOf<MemoryApiDTO>(co_await put(pathOf(collection, request.id), request.toJson()), record);
}

} // namespace kelvora
