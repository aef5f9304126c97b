#pragma once

#include <QString>

#include "models/entities/control_board_model_relation.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

class ControlBoardModelDTO;

// A board model; its external code is the board id that boards of the model report.
struct ControlBoardModel {
    qint64 id = 0;
    QString externalCode;
    QString name;
    ControlBoardModelSettings settings;

    static ControlBoardModel fromDTO(const ControlBoardModelDTO &dto);
    ControlBoardModelRelation toRelation() const { return {externalCode, name}; }

    bool operator==(const ControlBoardModel &) const = default;
};

} // namespace kelvora
