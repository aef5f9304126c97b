#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_state.h"

class QWidget;

namespace kelvora {

// One entry of the summary's editor menu.
struct SummaryMenuEntry {
    enum class Kind { parameters, dipSwitch, output, firmware, remotes };
    Kind kind;
    int index = 0; // the group's position in its list, from 0
    QString label;
    QString objectName;
};

// The parts of the configuration summary: information card, editor menu and
// buttons.
namespace SummaryUtils {

// The model's variant name at the board's index, or a dash for an index the
// model does not list.
QString variantName(const ControlBoardModel &model, int modelIndex);

// Groups of parameters, DIP switches and outputs when the model is known,
// then firmware and, unless left out, remotes. A list of one group carries no
// number.
QList<SummaryMenuEntry> menuEntries(const std::optional<ControlBoardModel> &model, bool withRemotes = true);

QWidget *buildInfo(const std::optional<ControlBoardInfo> &boardInfo, const std::optional<ControlBoardModel> &model,
                   QWidget *parent);

} // namespace SummaryUtils

} // namespace kelvora
