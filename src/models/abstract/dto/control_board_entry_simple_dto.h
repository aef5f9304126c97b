/*
 * Read-only interface to a board entry in list form. It has the full entry's fields without the
 * document id, configuration and firmware version. Protected construction and copying keep it
 * usable only through a derived record.
 */
#pragma once

#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

class ControlBoardModelRelationDTO;
class UserRelationDTO;

// A board entry as a list item.
class ControlBoardEntrySimpleDTO {
public:
    virtual ~ControlBoardEntrySimpleDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString name() const = 0;
    virtual QString address() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;
    virtual bool isDeleted() const = 0;
    virtual const UserRelationDTO &user() const = 0;
    virtual const ControlBoardModelRelationDTO &controlBoardModel() const = 0;

protected:
    ControlBoardEntrySimpleDTO() = default;
    ControlBoardEntrySimpleDTO(const ControlBoardEntrySimpleDTO &) = default;
    ControlBoardEntrySimpleDTO &operator=(const ControlBoardEntrySimpleDTO &) = default;
};

} // namespace kelvora
