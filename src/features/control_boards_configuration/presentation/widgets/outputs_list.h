#pragma once

#include <functional>

#include "core/presentation/widgets/action_list_tile.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// The cards of an output's functions: each titled with its function and
// subtitled with the value its nibble selects.
namespace OutputsList {
// Nibbles absent (unreadable word) show "N/A"; a nibble no value names shows
// its number.
QList<ActionListItem> cards(const ControlBoardOutput &output, const std::optional<QList<int>> &nibbles,
                            const std::function<void(int function)> &onTap);
} // namespace OutputsList

} // namespace kelvora
