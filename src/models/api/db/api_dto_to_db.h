#pragma once

#include "core/database/tables/row_records.h"
#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/gateway_relation_api_dto.h"
#include "models/api/dto/memory_api_dto.h"
#include "models/api/dto/memory_type_api_dto.h"
#include "models/api/dto/remote_api_dto.h"
#include "models/api/dto/remote_button_api_dto.h"
#include "models/api/dto/user_api_dto.h"

namespace kelvora {

// The partial rows of records received from the server: server ids and times
// and the record's own columns; local ids, local times, the export mark and the
// links to other rows stay absent for the stores to set.
ControlBoardEntryCompanion toDb(const ControlBoardEntryApiDTO &record);
ControlBoardModelCompanion toDb(const ControlBoardModelApiDTO &record);
GatewaysCompanion toDb(const GatewayRelationApiDTO &record);
UserCompanion toDb(const UserApiDTO &record);
MemoryCompanion toDb(const MemoryApiDTO &record);
MemoryTypeCompanion toDb(const MemoryTypeApiDTO &record);
RemoteCompanion toDb(const RemoteApiDTO &record);
RemoteButtonCompanion toDb(const RemoteButtonApiDTO &record);

} // namespace kelvora
