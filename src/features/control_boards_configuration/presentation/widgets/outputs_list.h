#pragma once

#include <functional>

#include "core/presentation/widgets/action_list_tile.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// The cards of an output's functions: each titled with its function and
// subtitled with the value its nibble selects.
namespace OutputsList {
// Nibbles absent (unreadable word) show "N/A".
QList<ActionListItem> cards(const ControlBoardOutput &output, const std::optional<QList<int>> &nibbles,
                            const std::function<void(int function)> &onTap);
// The name of the value a nibble selects; one that no value names is unknown, with its number.
QString valueText(const ControlBoardOutputFunction &function, int nibble);
bool namesValue(const ControlBoardOutputFunction &function, int nibble);
} // namespace OutputsList

} // namespace kelvora
