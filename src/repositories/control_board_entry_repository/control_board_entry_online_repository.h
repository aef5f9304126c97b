#pragma once

#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_entry_simple_api_dto.h"
#include "models/api/requests/create_control_board_entry_api_request.h"
#include "models/api/requests/update_control_board_entry_api_request.h"
#include "repositories/document_online_repository.h"

namespace kelvora {

// Board entries on the cloud service. Errors of the client and of the
// readers reach the caller unchanged.
class ControlBoardEntryOnlineRepository final
    : public DocumentOnlineRepository<ControlBoardEntryOnlineRepository, ControlBoardEntrySimpleApiDTO,
                                      ControlBoardEntryApiDTO, CreateControlBoardEntryApiRequest,
                                      UpdateControlBoardEntryApiRequest> {
public:
    using DocumentOnlineRepository::DocumentOnlineRepository;

    static QString collection() { return QStringLiteral("/control-board-entries"); }
    static QString record() { return QStringLiteral("ControlBoardEntryApiDTO"); }
};

} // namespace kelvora
