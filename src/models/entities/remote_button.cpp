/*
 * Converts a remote button between its stored record, an edited copy and a create request.
 * copyWith replaces only the channel. The create request carries order and channel with the owning
 * remote and memory ids, never the button's own id or timestamps.
 */
#include "models/entities/remote_button.h"

#include "models/abstract/dto/remote_button_dto.h"
#include "models/db/requests/db_requests.h"

namespace kelvora {

RemoteButton RemoteButton::fromDTO(const RemoteButtonDTO &dto)
{
    return {dto.id(), dto.order(), dto.channel(), dto.createdAt().toDateTime(), dto.updatedAt().toDateTime()};
}

RemoteButton RemoteButton::copyWith(const Changes &changes) const
{
    RemoteButton copy = *this;
    copy.channel = changes.channel.value_or(channel);
    return copy;
}

CreateRemoteButtonDbRequest RemoteButton::toCreateDbRequest(qint64 remoteId, qint64 memoryId) const
{
    return {order, channel, remoteId, memoryId};
}

} // namespace kelvora
