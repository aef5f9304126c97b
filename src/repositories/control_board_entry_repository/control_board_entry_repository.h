#pragma once

#include "repositories/control_board_entry_repository/control_board_entry_abstract_repository.h"
#include "repositories/control_board_entry_repository/control_board_entry_offline_repository.h"
#include "repositories/control_board_entry_repository/control_board_entry_online_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

static_assert(
    ControlBoardEntryAbstractRepository<ControlBoardEntryOnlineRepository, QString, CreateControlBoardEntryApiRequest,
                                        UpdateControlBoardEntryApiRequest>);
// The local side's create also takes the signed-in user's e-mail, which its caller reads.

using ControlBoardEntryRepository =
    RepositoryFacade<ControlBoardEntryOnlineRepository, ControlBoardEntryOfflineRepository>;

} // namespace kelvora
