/*
 * Sends board entry calls to the cloud service's "/control-board-entries" collection and reads the
 * answers into API records. Each call awaits one request: the paged list is a GET with the
 * request's JSON, one record is a GET at its document id, create is a POST, and update is a PUT at
 * the request's id.
 */
#include "repositories/control_board_entry_repository/control_board_entry_online_repository.h"

#include "repositories/control_board_entry_repository/control_board_entry_abstract_repository.h"
#include "repositories/control_board_entry_repository/control_board_entry_offline_repository.h"

namespace kelvora {

// Checks at compile time that the cloud side fits the shared entry contract, with text document
// ids.
static_assert(ControlBoardEntryAbstractRepository<ControlBoardEntryOnlineRepository, QString,
                                                  CreateControlBoardEntryApiRequest, UpdateControlBoardEntryApiRequest>);
// The local side fits the same contract with integer row ids and its own request types.
static_assert(ControlBoardEntryAbstractRepository<ControlBoardEntryOfflineRepository, qint64,
                                                  CreateControlBoardEntryDbRequest, UpdateControlBoardEntryDbRequest>);

namespace {
const QString collection = QStringLiteral("/control-board-entries");
// The record name handed to recordOf with each single-record answer.
const QString record = QStringLiteral("ControlBoardEntryApiDTO");
} // namespace

QCoro::Task<FindAllResponse<ControlBoardEntrySimpleApiDTO>>
ControlBoardEntryOnlineRepository::findAll(FindAllRequest request) const
{
    co_return pageOf<ControlBoardEntrySimpleApiDTO>(co_await get(collection, request.toJson()));
}

QCoro::Task<ControlBoardEntryApiDTO> ControlBoardEntryOnlineRepository::findOne(QString documentId) const
{
    co_return recordOf<ControlBoardEntryApiDTO>(co_await get(pathOf(collection, documentId)), record);
}

QCoro::Task<ControlBoardEntryApiDTO> ControlBoardEntryOnlineRepository::create(CreateControlBoardEntryApiRequest request) const
{
    co_return recordOf<ControlBoardEntryApiDTO>(co_await post(collection, request.toJson()), record);
}

QCoro::Task<ControlBoardEntryApiDTO> ControlBoardEntryOnlineRepository::update(UpdateControlBoardEntryApiRequest request) const
{
    co_return recordOf<ControlBoardEntryApiDTO>(co_await put(pathOf(collection, request.id), request.toJson()), record);
}

} // namespace kelvora
