/*
 * Declares the memory type record: a Fields aggregate filled by fromJson, written by toJson and
 * read through MemoryTypeDTO overrides that each return one member. MemoryApiDTO and
 * MemorySimpleApiDTO embed it by value and compare it through operator==.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/memory_type_dto.h"

namespace kelvora {

// A memory size published by the cloud service.
class MemoryTypeApiDTO final : public MemoryTypeDTO {
public:
    struct Fields {
        qint64 id = 0;
        QString documentId;
        int size = 0;
        QString type;
        ServerTime createdAt;
        ServerTime updatedAt;

        bool operator==(const Fields &) const = default;
    };

    // A default-constructed type has size 0 and empty strings; only fromJson or the Fields
    // constructor set real values.
    MemoryTypeApiDTO() = default;
    explicit MemoryTypeApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static MemoryTypeApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const MemoryTypeApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    // Wraps the plain QString field, so the optional always holds a value.
    std::optional<QString> documentId() const override { return m_fields.documentId; }
    int size() const override { return m_fields.size; }
    QString type() const override { return m_fields.type; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
