/*
 * Declares the radio remote record: its Fields aggregate holds the optional counter and button
 * list. The RemoteDTO overrides return members by value, with the buttons exposed as pointers to
 * the abstract RemoteButtonDTO. RemoteApiDTO values fill MemoryApiDTO's optional remote list.
 */
#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/enums/remote_type.h"
#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/dto_list.h"
#include "models/abstract/dto/remote_dto.h"
#include "models/api/dto/remote_button_api_dto.h"

namespace kelvora {

// A radio remote; counter and remoteButtons may be absent.
class RemoteApiDTO final : public RemoteDTO {
public:
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString name;
        QString code;
        std::optional<QString> counter;
        // Only a default-constructed remote keeps virtual_; fromJson always sets the type.
        RemoteType type = RemoteType::virtual_;
        std::optional<QList<RemoteButtonApiDTO>> remoteButtons;
        ServerTime createdAt;
        ServerTime updatedAt;

        bool operator==(const Fields &) const = default;
    };

    RemoteApiDTO() = default;
    explicit RemoteApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static RemoteApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const RemoteApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    // The plain QString field converts to an engaged optional, so this never returns an empty
    // optional.
    std::optional<QString> documentId() const override { return m_fields.documentId; }
    QString name() const override { return m_fields.name; }
    QString code() const override { return m_fields.code; }
    std::optional<QString> counter() const override { return m_fields.counter; }
    RemoteType type() const override { return m_fields.type; }
    std::optional<QList<const RemoteButtonDTO *>> remoteButtons() const override
    {
        // Elements are typed as the abstract RemoteButtonDTO the interface expects, inside an
        // optional that matches the field.
        return dtoOptionalList<RemoteButtonDTO>(m_fields.remoteButtons);
    }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
