/*
 * Builds Remote values from stored records and turns them back into create and update requests for
 * the store, and reads a remote's code as a number. fromDTO fills every field except slotKeys, and
 * copyWith derives edited copies. The update request needs an id, which only a remote read from
 * the store has.
 */
#include "models/entities/remote.h"

#include "core/exceptions/failures/db_failures.h"
#include "models/abstract/dto/remote_button_dto.h"
#include "models/abstract/dto/remote_dto.h"
#include "models/db/requests/db_requests.h"
#include "models/entities/entity_list.h"

namespace kelvora {

Remote Remote::fromDTO(const RemoteDTO &dto)
{
    Remote remote;
    remote.id = dto.id();
    remote.name = dto.name();
    remote.code = dto.code();
    remote.counter = dto.counter();
    remote.type = dto.type();
    // Buttons stay none, not an empty list, when the record comes without them, so such a remote
    // never equals one with zero buttons.
    if (const auto buttons = dto.remoteButtons())
        remote.remoteButtons = entitiesFromDTOs<RemoteButton>(*buttons);
    remote.createdAt = dto.createdAt().toDateTime();
    remote.updatedAt = dto.updatedAt().toDateTime();
    return remote;
}

std::optional<quint32> Remote::codeValue(const QString &code)
{
    constexpr quint32 largest = 0xFFFFFF;
    // Eight digits hold every code; more would only be leading zeros or junk.
    if (code.isEmpty() || code.size() > 8)
        return std::nullopt;
    // At most eight digits get here, so the value stays below 100000000 and cannot overflow a
    // quint32. For example "00012" gives 12, and "16777216" is refused below.
    quint32 value = 0;
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + static_cast<quint32>(c.unicode() - '0');
    }
    if (value == 0 || value > largest)
        return std::nullopt;
    return value;
}

Remote Remote::copyWith(const Changes &changes) const
{
    // Code, counter and slotKeys have no entry in Changes, so they always carry over from this
    // remote.
    Remote copy = *this;
    copy.createdAt = changes.createdAt.value_or(createdAt);
    copy.id = changes.id.value_or(id);
    copy.name = changes.name.value_or(name);
    copy.remoteButtons = changes.remoteButtons.value_or(remoteButtons);
    copy.type = changes.type.value_or(type);
    copy.updatedAt = changes.updatedAt.value_or(updatedAt);
    return copy;
}

CreateRemoteDbRequest Remote::toCreateDbRequest() const
{
    return {name, code, counter.value_or(QStringLiteral("")), type};
}

UpdateRemoteDbRequest Remote::toUpdateDbRequest() const
{
    // A remote with no id gets a DbNotFoundFailure instead of a request.
    if (!id)
        throw DbNotFoundFailure(QStringLiteral("Cannot create update request without an ID"));
    return {*id, name, code, counter.value_or(QStringLiteral("")), type};
}

} // namespace kelvora
