/*
 * Read-only interface to a full board entry, implemented by concrete record types. Construction
 * and copying are protected, so code holds entries only by reference or pointer and can't slice
 * one by copying through this type.
 */
#pragma once

#include <optional>

#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

class ControlBoardModelRelationDTO;
class UserRelationDTO;

// A saved board entry, as the server sends it or the local database holds it.
class ControlBoardEntryDTO {
public:
    virtual ~ControlBoardEntryDTO() = default;

    virtual qint64 id() const = 0;
    virtual std::optional<QString> documentId() const = 0;
    virtual QString name() const = 0;
    virtual QString address() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;
    virtual bool isDeleted() const = 0;
    // Related records come back by reference, valid while this entry lives.
    virtual const UserRelationDTO &user() const = 0;
    virtual const ControlBoardModelRelationDTO &controlBoardModel() const = 0;
    virtual QString configuration() const = 0;
    virtual QString firmwareVersion() const = 0;

protected:
    ControlBoardEntryDTO() = default;
    ControlBoardEntryDTO(const ControlBoardEntryDTO &) = default;
    ControlBoardEntryDTO &operator=(const ControlBoardEntryDTO &) = default;
};

} // namespace kelvora
