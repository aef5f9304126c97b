#pragma once

#include <QCoroTask>
#include <QString>

#include "models/abstract/dto/control_board_model_dto.h"
#include "repositories/repository_concepts.h"

namespace kelvora {

// What both sides offer for board models.
// clang-format off
template <class R>
concept ControlBoardModelAbstractRepository = requires(const R &repository, QString boardId) {
    { repository.findOneByBoardId(boardId) } -> TaskOfRecord<ControlBoardModelDTO>;
};
// clang-format on

} // namespace kelvora
