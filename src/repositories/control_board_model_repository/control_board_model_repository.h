#pragma once

#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"
#include "repositories/control_board_model_repository/control_board_model_online_repository.h"

namespace kelvora {

// Picks a side; every call makes a new, stateless repository.
struct ControlBoardModelRepository final {
    static ControlBoardModelOnlineRepository online() { return {}; }
    static ControlBoardModelOfflineRepository offline() { return {}; }
};

} // namespace kelvora
