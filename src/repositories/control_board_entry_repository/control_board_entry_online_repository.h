#pragma once

#include <QCoroTask>

#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_entry_simple_api_dto.h"
#include "models/api/requests/create_control_board_entry_api_request.h"
#include "models/api/requests/update_control_board_entry_api_request.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// Board entries on the cloud service ("/control-board-entries"). Errors of
// the client and of the readers reach the caller unchanged.
class ControlBoardEntryOnlineRepository final : private OnlineRepository {
public:
    QCoro::Task<FindAllResponse<ControlBoardEntrySimpleApiDTO>> findAll(FindAllRequest request) const;
    QCoro::Task<ControlBoardEntryApiDTO> findOne(QString documentId) const;
    QCoro::Task<ControlBoardEntryApiDTO> create(CreateControlBoardEntryApiRequest request) const;
    // PUT to the request's document id.
    QCoro::Task<ControlBoardEntryApiDTO> update(UpdateControlBoardEntryApiRequest request) const;
};

} // namespace kelvora
