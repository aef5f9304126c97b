/*
 * Read-only interface to a board model in list form, with document id and timestamps but no
 * settings. Protected construction and copying keep it usable only through derived records.
 */
#pragma once

#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

// A board model as a list item.
class ControlBoardModelSimpleDTO {
public:
    virtual ~ControlBoardModelSimpleDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString documentId() const = 0;
    virtual QString externalCode() const = 0;
    virtual QString name() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    ControlBoardModelSimpleDTO() = default;
    ControlBoardModelSimpleDTO(const ControlBoardModelSimpleDTO &) = default;
    ControlBoardModelSimpleDTO &operator=(const ControlBoardModelSimpleDTO &) = default;
};

} // namespace kelvora
