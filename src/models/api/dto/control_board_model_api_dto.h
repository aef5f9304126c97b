/*
 * Holds a board model in Fields, including its full settings tree by value, and exposes it through
 * ControlBoardModelDTO.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include "models/abstract/dto/control_board_model_dto.h"
#include "models/api/dto/control_board_model_settings_api_dto.h"

namespace kelvora {

// A board model with its settings.
class ControlBoardModelApiDTO final : public ControlBoardModelDTO {
public:
    // documentId has no getter in the interface and is reached through fields(). Equality compares
    // settings in full, down to every nested list.
    struct Fields {
        qint64 id = 0;
        QString documentId;
        QString externalCode;
        QString name;
        ControlBoardModelSettingsApiDTO settings;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardModelApiDTO() = default;
    explicit ControlBoardModelApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardModelApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardModelApiDTO &other) const { return m_fields == other.m_fields; }

    qint64 id() const override { return m_fields.id; }
    QString externalCode() const override { return m_fields.externalCode; }
    QString name() const override { return m_fields.name; }
    // Returns a reference into m_fields, which stays valid only while this model lives and is not
    // reassigned.
    const ControlBoardModelSettingsDTO &settings() const override { return m_fields.settings; }

private:
    Fields m_fields;
};

} // namespace kelvora
