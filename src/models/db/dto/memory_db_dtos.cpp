/*
 * Builds the memory, memory type, remote, button and file DTOs from database rows, and turns
 * memories and remotes into the requests uploaded to the server. Optional lists mark whether the
 * related rows were loaded: an absent list stays absent in the DTO, and a loaded one is kept even
 * when empty.
 */
#include "models/db/dto/memory_db_dtos.h"

#include "core/exceptions/failures/unknown_failure.h"

namespace kelvora {

MemoryTypeDbDTO MemoryTypeDbDTO::fromDb(const MemoryTypeData &row)
{
    MemoryTypeDbDTO dto;
    dto.m_row = row;
    return dto;
}

RemoteButtonDbDTO RemoteButtonDbDTO::fromDb(const RemoteButtonData &row)
{
    RemoteButtonDbDTO dto;
    dto.m_row = row;
    return dto;
}

UpdateRemoteButtonApiRequest RemoteButtonDbDTO::toCreateApiRequest() const
{
    // Only order and channel are sent; they are read through the accessors.
    return UpdateRemoteButtonApiRequest{order(), channel()};
}

RemoteDbDTO RemoteDbDTO::fromDb(const RemoteData &row, const std::optional<QList<RemoteButtonData>> &remoteButtonsData)
{
    RemoteDbDTO dto;
    dto.m_row = row;
    // The stored type value is turned into RemoteType by enumFromValue.
    dto.m_type = enumFromValue<RemoteType>(row.type);
    // Absent buttons stay nullopt, so an unloaded list stays distinct from a remote with no
    // buttons.
    if (remoteButtonsData) {
        QList<RemoteButtonDbDTO> buttons;
        for (const RemoteButtonData &button : *remoteButtonsData)
            buttons.append(RemoteButtonDbDTO::fromDb(button));
        dto.m_buttons = std::move(buttons);
    }
    return dto;
}

UpsertRemoteApiRequest RemoteDbDTO::toUpsertApiRequest() const
{
    UpsertRemoteApiRequest request;
    // serverDocumentId is empty for a remote the server has not seen, and the request then carries
    // no id.
    request.id = m_row.serverDocumentId;
    request.name = m_row.name;
    request.code = m_row.code;
    request.counter = m_row.counter;
    request.type = m_type;
    // Without loaded buttons the request carries an empty list.
    if (m_buttons) {
        for (const RemoteButtonDbDTO &button : *m_buttons)
            request.buttons.append(button.toCreateApiRequest());
    }
    return request;
}

MemorySimpleDbDTO MemorySimpleDbDTO::fromDb(const MemoryData &memory, const MemoryTypeData &memoryType)
{
    MemorySimpleDbDTO dto;
    dto.m_row = memory;
    dto.m_memoryType = MemoryTypeDbDTO::fromDb(memoryType);
    return dto;
}

MemoryDbDTO MemoryDbDTO::fromDb(const MemoryData &memory, const MemoryTypeData &memoryType,
                                const std::optional<QList<RemoteGroup>> &remotes, const UserData &user)
{
    MemoryDbDTO dto;
    dto.m_row = memory;
    dto.m_memoryType = MemoryTypeDbDTO::fromDb(memoryType);
    dto.m_user = UserDbDTO::fromDb(user);
    if (remotes) {
        QList<RemoteDbDTO> records;
        // Each group gives one remote, built with that group's own button rows.
        for (const RemoteGroup &group : *remotes)
            records.append(RemoteDbDTO::fromDb(group.remote, group.buttons));
        dto.m_remotes = std::move(records);
    }
    return dto;
}

CreateMemoryApiRequest MemoryDbDTO::toCreateApiRequest() const
{
    // The server names the memory type by its document id, so a type that has none stops the
    // upload with UnknownFailure before anything is built.
    if (!m_memoryType.documentId())
        throw UnknownFailure(QStringLiteral("MemoryType documentId is required for API create request"));
    CreateMemoryApiRequest request;
    request.name = m_row.name;
    request.address = m_row.address;
    request.memoryType = *m_memoryType.documentId();
    // remotes stays unset unless they were loaded with the memory.
    if (m_remotes) {
        QList<UpsertRemoteApiRequest> remotes;
        for (const RemoteDbDTO &remote : *m_remotes)
            remotes.append(remote.toUpsertApiRequest());
        request.remotes = std::move(remotes);
    }
    request.isBlocked = m_row.isBlocked;
    return request;
}

UpdateMemoryApiRequest MemoryDbDTO::toUpdateApiRequest() const
{
    // Needs the server document id. The update sends name, address and both flags, without remotes
    // or memory type.
    if (!m_row.serverDocumentId)
        throw UnknownFailure(QStringLiteral("Memory documentId is required for API update request"));
    UpdateMemoryApiRequest request;
    request.id = *m_row.serverDocumentId;
    request.name = m_row.name;
    request.address = m_row.address;
    request.isDeleted = m_row.isDeleted;
    request.isBlocked = m_row.isBlocked;
    return request;
}

FileSystemEntryDbDTO FileSystemEntryDbDTO::fromDb(const FileData &row)
{
    FileSystemEntryDbDTO dto;
    // Keeps only the id and path of the row.
    dto.m_id = row.id;
    dto.m_path = row.path;
    return dto;
}

} // namespace kelvora
