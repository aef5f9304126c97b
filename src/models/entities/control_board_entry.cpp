/*
 * Converts a stored board entry from its DTO into the domain entity and derives its insert and
 * update requests for the local store.
 */
#include "models/entities/control_board_entry.h"

#include "core/exceptions/failures/db_failures.h"
#include "models/abstract/dto/control_board_entry_dto.h"
#include "models/db/requests/db_requests.h"

namespace kelvora {

ControlBoardEntry ControlBoardEntry::fromDTO(const ControlBoardEntryDTO &dto)
{
    // user and gateway are not read from the DTO and stay default-built.
    ControlBoardEntry entry;
    entry.id = dto.id();
    entry.name = dto.name();
    entry.address = dto.address();
    entry.createdAt = dto.createdAt().toDateTime();
    entry.updatedAt = dto.updatedAt().toDateTime();
    entry.isDeleted = dto.isDeleted();
    entry.controlBoardModel = ControlBoardModelRelation::fromDTO(dto.controlBoardModel());
    entry.configuration = dto.configuration();
    entry.firmwareVersion = dto.firmwareVersion();
    return entry;
}

ControlBoardEntry ControlBoardEntry::copyWith(const Changes &changes) const
{
    // Starts from a full copy, so id, timestamps, model, configuration and firmware carry over; an
    // empty change keeps the current name or address.
    ControlBoardEntry copy = *this;
    copy.name = changes.name.value_or(name);
    copy.address = changes.address.value_or(address);
    return copy;
}

CreateControlBoardEntryDbRequest ControlBoardEntry::toCreateDbRequest() const
{
    // The model's externalCode is sent as boardId; id, timestamps and user are not part of the
    // insert.
    return {name, address, controlBoardModel.externalCode, configuration, firmwareVersion};
}

UpdateControlBoardEntryDbRequest ControlBoardEntry::toUpdateDbRequest() const
{
    // Throws DbNotFoundFailure for an unsaved entry; an update writes only name and address, so
    // edits to other fields are not stored by it.
    if (!id)
        throw DbNotFoundFailure(QStringLiteral("ControlBoardEntry id cannot be null for update."));
    return {*id, name, address};
}

} // namespace kelvora
