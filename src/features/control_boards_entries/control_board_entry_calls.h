#pragma once

#include <functional>

#include <QCoroTask>

#include "models/entities/control_board_entry.h"

namespace kelvora {

// What the entry screens do with one saved entry; the application binds
// them to the entry service.
struct ControlBoardEntryCalls {
    std::function<QCoro::Task<ControlBoardEntry>(qint64 id)> findOne;
    std::function<QCoro::Task<qint64>(ControlBoardEntry entry)> update;
    std::function<QCoro::Task<>(qint64 id)> remove;
};

} // namespace kelvora
