#include "models/entities/remote_button.h"

#include "models/abstract/dto/remote_button_dto.h"

namespace kelvora {

RemoteButton RemoteButton::fromDTO(const RemoteButtonDTO &dto)
{
    return {dto.id(), dto.order(), dto.channel(), dto.createdAt(), dto.updatedAt()};
}

RemoteButton RemoteButton::copyWith(const Changes &changes) const
{
    RemoteButton copy = *this;
    copy.channel = changes.channel.value_or(channel);
    return copy;
}

} // namespace kelvora
