/*
 * Joins the cloud and local board model repositories behind one facade, and checks that both offer
 * the model lookup by board id.
 */
#pragma once

#include "repositories/control_board_model_repository/control_board_model_abstract_repository.h"
#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"
#include "repositories/control_board_model_repository/control_board_model_online_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

static_assert(ControlBoardModelAbstractRepository<ControlBoardModelOnlineRepository>);
// The local side's lookup returns a database DTO that must also satisfy TaskOfRecord.
static_assert(ControlBoardModelAbstractRepository<ControlBoardModelOfflineRepository>);

using ControlBoardModelRepository =
    RepositoryFacade<ControlBoardModelOnlineRepository, ControlBoardModelOfflineRepository>;

} // namespace kelvora
