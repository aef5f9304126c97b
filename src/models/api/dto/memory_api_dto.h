/*
 * Declares the full receiver memory record: a Fields aggregate holding a nested memory type, a
 * user and an optional remote list, wrapped by MemoryDTO overrides. Nested members come back by
 * reference as their abstract DTO types. The remote list is exposed as pointers to RemoteDTO.
 */
#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/dto_list.h"
#include "models/abstract/dto/memory_dto.h"
#include "models/api/dto/memory_type_api_dto.h"
#include "models/api/dto/remote_api_dto.h"
#include "models/api/dto/user_api_dto.h"

namespace kelvora {

// A receiver memory, full form; address and remotes may be absent.
class MemoryApiDTO final : public MemoryDTO {
public:
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString name;
        std::optional<QString> address;
        MemoryTypeApiDTO memoryType;
        UserApiDTO user;
        // std::optional lets Fields tell a record with no remote list apart from one whose list is
        // empty.
        std::optional<QList<RemoteApiDTO>> remotes;
        ServerTime createdAt;
        ServerTime updatedAt;
        bool isDeleted = false;
        bool isBlocked = false;

        bool operator==(const Fields &) const = default;
    };

    MemoryApiDTO() = default;
    explicit MemoryApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static MemoryApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const MemoryApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    // Converts the plain QString into std::optional, so the result always holds a value, even for
    // a default-constructed memory.
    std::optional<QString> documentId() const override { return m_fields.documentId; }
    QString name() const override { return m_fields.name; }
    std::optional<QString> address() const override { return m_fields.address; }
    // Returns a reference into m_fields, valid only while this object lives and is not reassigned.
    const MemoryTypeDTO &memoryType() const override { return m_fields.memoryType; }
    const UserDTO &user() const override { return m_fields.user; }
    std::optional<QList<const RemoteDTO *>> remotes() const override
    {
        // Elements are typed as the abstract RemoteDTO, and the outer std::optional matches the
        // optional field.
        return dtoOptionalList<RemoteDTO>(m_fields.remotes);
    }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }
    bool isDeleted() const override { return m_fields.isDeleted; }
    bool isBlocked() const override { return m_fields.isBlocked; }

private:
    Fields m_fields;
};

} // namespace kelvora
