/*
 * Declares the list-item form of a receiver memory: it holds its values in one Fields aggregate
 * and answers the MemorySimpleDTO getters from it. The nested memoryType is handed out by
 * reference as MemoryTypeDTO.
 */
#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/memory_simple_dto.h"
#include "models/api/dto/memory_type_api_dto.h"

namespace kelvora {

// A receiver memory as a list item.
class MemorySimpleApiDTO final : public MemorySimpleDTO {
public:
    struct Fields {
        qint64 id = 0;
        // Read from and written to JSON and reachable through fields(), but no accessor below
        // returns it.
        QString documentId;
        QString name;
        std::optional<QString> address;
        bool isBlocked = false;
        MemoryTypeApiDTO memoryType;
        ServerTime createdAt;
        ServerTime updatedAt;

        // Compares the nested memoryType through MemoryTypeApiDTO's own operator==.
        bool operator==(const Fields &) const = default;
    };

    MemorySimpleApiDTO() = default;
    explicit MemorySimpleApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static MemorySimpleApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const MemorySimpleApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    QString name() const override { return m_fields.name; }
    std::optional<QString> address() const override { return m_fields.address; }
    bool isBlocked() const override { return m_fields.isBlocked; }
    // The reference points into m_fields, so it must not outlive this object.
    const MemoryTypeDTO &memoryType() const override { return m_fields.memoryType; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
