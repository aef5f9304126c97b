/*
 * Reads board models from the cloud's "/control-board-models" collection. The two list calls
 * differ only in whether an unreadable item fails the page. A single model is looked up by board
 * id under "/control-board-models/board-id".
 */
#include "repositories/control_board_model_repository/control_board_model_online_repository.h"

namespace kelvora {

QCoro::Task<FindAllResponse<ControlBoardModelSimpleApiDTO>>
ControlBoardModelOnlineRepository::findAll(FindAllRequest request) const
{
    return getPage<ControlBoardModelSimpleApiDTO>(QStringLiteral("/control-board-models"), request.toJson());
}

QCoro::Task<FindAllResponse<ControlBoardModelSimpleApiDTO>>
ControlBoardModelOnlineRepository::findAllKeepingGood(FindAllRequest request) const
{
    // getGoodItems keeps the readable items; the rest go to the page's refused list.
    return getGoodItems<ControlBoardModelSimpleApiDTO>(QStringLiteral("/control-board-models"), request.toJson());
}

QCoro::Task<ControlBoardModelApiDTO> ControlBoardModelOnlineRepository::findOneByBoardId(QString boardId) const
{
    co_return recordOf<ControlBoardModelApiDTO>(
        co_await get(pathOf(QStringLiteral("/control-board-models/board-id"), boardId)),
        QStringLiteral("ControlBoardModelApiDTO"));
}

} // namespace kelvora
