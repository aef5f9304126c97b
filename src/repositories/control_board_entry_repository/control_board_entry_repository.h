#pragma once

#include "repositories/control_board_entry_repository/control_board_entry_offline_repository.h"
#include "repositories/control_board_entry_repository/control_board_entry_online_repository.h"

namespace kelvora {

// Picks a side; every call makes a new, stateless repository.
struct ControlBoardEntryRepository final {
    static ControlBoardEntryOnlineRepository online() { return {}; }
    static ControlBoardEntryOfflineRepository offline() { return {}; }
};

} // namespace kelvora
