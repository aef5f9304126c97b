/*
 * Wraps rows read from the local database in the abstract DTO interfaces, so entity fromDTO code
 * can read stored records the same way it reads other DTOs. Each class keeps the row it was built
 * from, and most getters answer straight from its columns. createdAt and updatedAt hand the row's
 * server and local timestamps to recordDate. The classes nest: MemoryDbDTO owns a MemoryTypeDbDTO,
 * a UserDbDTO and an optional list of RemoteDbDTO, and each RemoteDbDTO owns an optional list of
 * RemoteButtonDbDTO. References returned by memoryType() and user() therefore point into the
 * owning object and last only as long as it does. Several classes also turn the stored record back
 * into API requests for upload.
 */
#pragma once

#include <optional>

#include <QList>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/dto_list.h"
#include "models/abstract/dto/file_system_entry_dto.h"
#include "models/abstract/dto/memory_dto.h"
#include "models/abstract/dto/memory_simple_dto.h"
#include "models/abstract/dto/memory_type_dto.h"
#include "models/abstract/dto/remote_button_dto.h"
#include "models/abstract/dto/remote_dto.h"
#include "models/api/requests/create_memory_api_request.h"
#include "models/api/requests/update_memory_api_request.h"
#include "models/api/requests/upsert_remote_api_request.h"
#include "models/db/dto/board_db_dtos.h"

namespace kelvora {

// A stored memory type row presented through the MemoryTypeDTO interface.
class MemoryTypeDbDTO final : public MemoryTypeDTO {
public:
    static MemoryTypeDbDTO fromDb(const MemoryTypeData &row);

    qint64 id() const override { return m_row.id; }
    std::optional<QString> documentId() const override { return m_row.serverDocumentId; }
    // The stored size is cast to int, so only values inside int range come through unchanged.
    int size() const override { return int(m_row.size); }
    QString type() const override { return m_row.type; }
    ServerTime createdAt() const override { return recordDate(m_row.createdAtServer, m_row.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_row.updatedAtServer, m_row.updatedAtLocal); }

private:
    MemoryTypeData m_row;
};

class RemoteButtonDbDTO final : public RemoteButtonDTO {
public:
    static RemoteButtonDbDTO fromDb(const RemoteButtonData &row);

    qint64 id() const override { return m_row.id; }
    // order and channel are narrowed to int here, while CreateRemoteButtonDbRequest carries them
    // as qint64.
    int order() const override { return int(m_row.order); }
    int channel() const override { return int(m_row.channel); }
    ServerTime createdAt() const override { return recordDate(m_row.createdAtServer, m_row.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_row.updatedAtServer, m_row.updatedAtLocal); }

    UpdateRemoteButtonApiRequest toCreateApiRequest() const;

private:
    RemoteButtonData m_row;
};

// A stored remote row with its optional buttons; the type text of the row is parsed once in fromDb
// rather than on each call.
class RemoteDbDTO final : public RemoteDTO {
public:
    // Throws when the stored type text is no remote type.
    static RemoteDbDTO fromDb(const RemoteData &row, const std::optional<QList<RemoteButtonData>> &remoteButtonsData);

    qint64 id() const override { return m_row.id; }
    std::optional<QString> documentId() const override { return m_row.serverDocumentId; }
    QString name() const override { return m_row.name; }
    QString code() const override { return m_row.code; }
    std::optional<QString> counter() const override { return m_row.counter; }
    // Answers the RemoteType parsed in fromDb, not the row's text; a default-built object reports
    // physical.
    RemoteType type() const override { return m_type; }
    std::optional<QList<const RemoteButtonDTO *>> remoteButtons() const override
    {
        return dtoOptionalList<RemoteButtonDTO>(m_buttons);
    }
    ServerTime createdAt() const override { return recordDate(m_row.createdAtServer, m_row.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_row.updatedAtServer, m_row.updatedAtLocal); }
    // Gives the concrete button records, which offer toCreateApiRequest; the RemoteButtonDTO
    // pointers from remoteButtons() do not.
    const std::optional<QList<RemoteButtonDbDTO>> &buttons() const { return m_buttons; }

    UpsertRemoteApiRequest toUpsertApiRequest() const;

private:
    RemoteData m_row;
    RemoteType m_type = RemoteType::physical;
    std::optional<QList<RemoteButtonDbDTO>> m_buttons;
};

// List-item view of a memory row joined with its memory type row; unlike MemoryDbDTO it carries no
// document id, owner, remotes or deleted flag.
class MemorySimpleDbDTO final : public MemorySimpleDTO {
public:
    static MemorySimpleDbDTO fromDb(const MemoryData &memory, const MemoryTypeData &memoryType);

    qint64 id() const override { return m_row.id; }
    QString name() const override { return m_row.name; }
    std::optional<QString> address() const override { return m_row.address; }
    bool isBlocked() const override { return m_row.isBlocked; }
    // Returns a reference into this object, valid only while the object lives.
    const MemoryTypeDTO &memoryType() const override { return m_memoryType; }
    ServerTime createdAt() const override { return recordDate(m_row.createdAtServer, m_row.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_row.updatedAtServer, m_row.updatedAtLocal); }

private:
    MemoryData m_row;
    MemoryTypeDbDTO m_memoryType;
};

// One remote of a memory with its buttons in that memory (none when it has none).
struct RemoteGroup {
    RemoteData remote;
    std::optional<QList<RemoteButtonData>> buttons;
};

// Full view of a memory: its row, its type row, its owner and its remotes, each with its buttons
// as grouped by RemoteGroup.
class MemoryDbDTO final : public MemoryDTO {
public:
    static MemoryDbDTO fromDb(const MemoryData &memory, const MemoryTypeData &memoryType,
                              const std::optional<QList<RemoteGroup>> &remotes, const UserData &user);

    qint64 id() const override { return m_row.id; }
    std::optional<QString> documentId() const override { return m_row.serverDocumentId; }
    QString name() const override { return m_row.name; }
    std::optional<QString> address() const override { return m_row.address; }
    const MemoryTypeDTO &memoryType() const override { return m_memoryType; }
    const UserDTO &user() const override { return m_user; }
    std::optional<QList<const RemoteDTO *>> remotes() const override { return dtoOptionalList<RemoteDTO>(m_remotes); }
    ServerTime createdAt() const override { return recordDate(m_row.createdAtServer, m_row.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_row.updatedAtServer, m_row.updatedAtLocal); }
    bool isDeleted() const override { return m_row.isDeleted; }
    bool isBlocked() const override { return m_row.isBlocked; }
    // Concrete remote records for building upload requests with toUpsertApiRequest, which the
    // RemoteDTO pointers from remotes() do not offer.
    const std::optional<QList<RemoteDbDTO>> &remoteRecords() const { return m_remotes; }

    // Throws std::logic_error when the memory type was never uploaded.
    CreateMemoryApiRequest toCreateApiRequest() const;
    // Throws std::logic_error when the memory was never uploaded.
    UpdateMemoryApiRequest toUpdateApiRequest() const;

private:
    MemoryData m_row;
    MemoryTypeDbDTO m_memoryType;
    UserDbDTO m_user;
    std::optional<QList<RemoteDbDTO>> m_remotes;
};

// A stored file presented as a file-system entry; only the id and the path are kept from the row.
class FileSystemEntryDbDTO final : public FileSystemEntryDTO {
public:
    static FileSystemEntryDbDTO fromDb(const FileData &row);

    // Always engaged, because m_id is a plain qint64; a default-built object reports 0.
    std::optional<qint64> id() const override { return m_id; }
    QString path() const override { return m_path; }
    // Every entry from this class reports file, whatever the path looks like.
    FileSystemEntryType type() const override { return FileSystemEntryType::file; }

private:
    qint64 m_id = 0;
    QString m_path;
};

} // namespace kelvora
