#include "models/entities/control_board_entry.h"

#include "models/abstract/dto/control_board_entry_dto.h"

namespace kelvora {

ControlBoardEntry ControlBoardEntry::fromDTO(const ControlBoardEntryDTO &dto)
{
    ControlBoardEntry entry;
    entry.id = dto.id();
    entry.name = dto.name();
    entry.address = dto.address();
    entry.createdAt = dto.createdAt();
    entry.updatedAt = dto.updatedAt();
    entry.isDeleted = dto.isDeleted();
    entry.controlBoardModel = ControlBoardModelRelation::fromDTO(dto.controlBoardModel());
    entry.configuration = dto.configuration();
    entry.firmwareVersion = dto.firmwareVersion();
    return entry;
}

ControlBoardEntry ControlBoardEntry::copyWith(const Changes &changes) const
{
    ControlBoardEntry copy = *this;
    copy.name = changes.name.value_or(name);
    copy.address = changes.address.value_or(address);
    return copy;
}

} // namespace kelvora
