#pragma once

#include <QString>

namespace kelvora {

class ControlBoardModelRelationDTO;

// A board model as a board entry or a gateway refers to it.
struct ControlBoardModelRelation {
    QString externalCode;
    QString name;

    static ControlBoardModelRelation fromDTO(const ControlBoardModelRelationDTO &dto);
    bool operator==(const ControlBoardModelRelation &) const = default;
};

} // namespace kelvora
