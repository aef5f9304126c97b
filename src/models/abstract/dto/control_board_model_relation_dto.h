#pragma once

#include <QString>

namespace kelvora {

// A board model as other records refer to it.
class ControlBoardModelRelationDTO {
public:
    virtual ~ControlBoardModelRelationDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString externalCode() const = 0;
    virtual QString name() const = 0;

protected:
    ControlBoardModelRelationDTO() = default;
    ControlBoardModelRelationDTO(const ControlBoardModelRelationDTO &) = default;
    ControlBoardModelRelationDTO &operator=(const ControlBoardModelRelationDTO &) = default;
};

} // namespace kelvora
