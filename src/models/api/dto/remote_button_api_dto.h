/*
 * Holds one remote button as a Fields value that fromJson fills and toJson reads. Each getter
 * overriding RemoteButtonDTO returns one member of it, and equality compares all members,
 * including documentId, which no getter returns.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/remote_button_dto.h"

namespace kelvora {

// One button of a remote.
class RemoteButtonApiDTO final : public RemoteButtonDTO {
public:
    // Plain value of the record's keys; the defaulted operator== compares them member by member,
    // so two objects read from the same JSON compare equal.
    struct Fields {
        qint64 id = 0;
        QString documentId;
        int order = 0;
        int channel = 0;
        ServerTime createdAt;
        ServerTime updatedAt;

        bool operator==(const Fields &) const = default;
    };

    RemoteButtonApiDTO() = default;
    explicit RemoteButtonApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static RemoteButtonApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const RemoteButtonApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    int order() const override { return m_fields.order; }
    int channel() const override { return m_fields.channel; }
    ServerTime createdAt() const override { return m_fields.createdAt; }
    ServerTime updatedAt() const override { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace kelvora
