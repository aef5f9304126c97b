/*
 * Read-only interface to a board model, implemented by concrete record types. Protected
 * construction and copying stop direct instances and slicing copies.
 */
#pragma once

#include <QString>

namespace kelvora {

class ControlBoardModelSettingsDTO;

// A board model with its settings.
class ControlBoardModelDTO {
public:
    virtual ~ControlBoardModelDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString externalCode() const = 0;
    virtual QString name() const = 0;
    // A reference, valid as long as this model lives.
    virtual const ControlBoardModelSettingsDTO &settings() const = 0;

protected:
    ControlBoardModelDTO() = default;
    ControlBoardModelDTO(const ControlBoardModelDTO &) = default;
    ControlBoardModelDTO &operator=(const ControlBoardModelDTO &) = default;
};

} // namespace kelvora
