#pragma once

#include <QString>

#include "models/entities/control_board_model_relation.h"

namespace kelvora {

class ControlBoardEntrySimpleDTO;

// A saved board as a list item.
struct ControlBoardEntrySimple {
    qint64 id = 0;
    QString name;
    QString address;
    ControlBoardModelRelation controlBoardModel;

    static ControlBoardEntrySimple fromDTO(const ControlBoardEntrySimpleDTO &dto);
};

} // namespace kelvora
