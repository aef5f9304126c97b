#pragma once

#include <QCoroTask>

#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/control_board_model_simple_api_dto.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// Board models on the cloud service ("/control-board-models").
class ControlBoardModelOnlineRepository final : private OnlineRepository {
public:
    using OnlineRepository::OnlineRepository;

    QCoro::Task<FindAllResponse<ControlBoardModelSimpleApiDTO>> findAll(FindAllRequest request) const;
    // As findAll; an item that cannot be read is set aside in the page's `refused`.
    QCoro::Task<FindAllResponse<ControlBoardModelSimpleApiDTO>> findAllKeepingGood(FindAllRequest request) const;
    // The model whose external code is boardId.
    QCoro::Task<ControlBoardModelApiDTO> findOneByBoardId(QString boardId) const;
};

} // namespace kelvora
