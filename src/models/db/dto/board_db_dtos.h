/*
 * Adapts rows from the local database to the shared DTO interfaces for board models, users and
 * board entries. Each fromDb copies the row, or the fields it needs, and the accessors read from
 * that copy, with every timestamp resolved by recordDate. Entry DTOs build their user and model
 * relations as members at the same time and return references to them, so those references last
 * only as long as the entry DTO. ControlBoardEntryDbDTO also turns itself into the create and
 * update requests for the server.
 */
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/database/tables/row_records.h"
#include "core/utils/json_parser_utils.h"
#include "models/abstract/dto/control_board_entry_dto.h"
#include "models/abstract/dto/control_board_entry_simple_dto.h"
#include "models/abstract/dto/control_board_model_dto.h"
#include "models/abstract/dto/control_board_model_relation_dto.h"
#include "models/abstract/dto/user_dto.h"
#include "models/abstract/dto/user_relation_dto.h"
#include "models/api/dto/control_board_model_settings_api_dto.h"
#include "models/api/requests/create_control_board_entry_api_request.h"
#include "models/api/requests/update_control_board_entry_api_request.h"

namespace kelvora {

// The server's time where the row has one, else the local one.
ServerTime recordDate(const std::optional<ServerTime> &server, const QDateTime &local);

// A board model as a board entry refers to it.
class ControlBoardModelRelationDbDTO final : public ControlBoardModelRelationDTO {
public:
    // Keeps only id, external code and name. The settings text in the row is not read, so this
    // does not throw.
    static ControlBoardModelRelationDbDTO fromDb(const ControlBoardModelData &row);

    qint64 id() const override { return m_id; }
    QString externalCode() const override { return m_externalCode; }
    QString name() const override { return m_name; }

private:
    qint64 m_id = 0;
    QString m_externalCode;
    QString m_name;
};

// A board model with its decoded settings.
class ControlBoardModelDbDTO final : public ControlBoardModelDTO {
public:
    // Throws when the stored settings are not a JSON object the settings reader accepts.
    static ControlBoardModelDbDTO fromDb(const ControlBoardModelData &row);

    qint64 id() const override { return m_id; }
    QString externalCode() const override { return m_externalCode; }
    QString name() const override { return m_name; }
    // settings() and settingsRecord() return the same decoded object, the first through the shared
    // base type, the second as the concrete API record.
    const ControlBoardModelSettingsDTO &settings() const override { return m_settings; }
    const ControlBoardModelSettingsApiDTO &settingsRecord() const { return m_settings; }

private:
    qint64 m_id = 0;
    QString m_externalCode;
    QString m_name;
    ControlBoardModelSettingsApiDTO m_settings;
};

// A user as an entry refers to it. It keeps the whole row but exposes no username, active flag or
// cloud flag.
class UserRelationDbDTO final : public UserRelationDTO {
public:
    static UserRelationDbDTO fromDb(const UserData &row);

    qint64 id() const override { return m_row.id; }
    QString firstname() const override { return m_row.firstname; }
    QString lastname() const override { return m_row.lastname; }
    QString email() const override { return m_row.email; }
    Role role() const override { return m_row.role; }
    // Each timestamp prefers the server's value and falls back to the local one when the server's
    // is absent.
    ServerTime createdAt() const override { return recordDate(m_row.createdAtServer, m_row.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_row.updatedAtServer, m_row.updatedAtLocal); }

private:
    // A copy of the row; later changes to the database are not seen.
    UserData m_row;
};

// A user in full, built from the same row type as UserRelationDbDTO.
class UserDbDTO final : public UserDTO {
public:
    static UserDbDTO fromDb(const UserData &row);

    qint64 id() const override { return m_row.id; }
    QString username() const override { return m_row.username; }
    bool active() const override { return m_row.active; }
    QString firstname() const override { return m_row.firstname; }
    QString lastname() const override { return m_row.lastname; }
    QString email() const override { return m_row.email; }
    ServerTime createdAt() const override { return recordDate(m_row.createdAtServer, m_row.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_row.updatedAtServer, m_row.updatedAtLocal); }
    Role role() const override { return m_row.role; }
    bool hasCloud() const override { return m_row.hasCloud; }

private:
    UserData m_row;
};

// A saved board entry as listed.
class ControlBoardEntrySimpleDbDTO final : public ControlBoardEntrySimpleDTO {
public:
    static ControlBoardEntrySimpleDbDTO fromDb(const ControlBoardEntryData &entry, const UserData &user,
                                               const ControlBoardModelData &model);

    qint64 id() const override { return m_entry.id; }
    QString name() const override { return m_entry.name; }
    QString address() const override { return m_entry.address; }
    ServerTime createdAt() const override { return recordDate(m_entry.createdAtServer, m_entry.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_entry.updatedAtServer, m_entry.updatedAtLocal); }
    bool isDeleted() const override { return m_entry.isDeleted; }
    // Both references point into this object and are valid only while it lives.
    const UserRelationDTO &user() const override { return m_user; }
    const ControlBoardModelRelationDTO &controlBoardModel() const override { return m_model; }

private:
    ControlBoardEntryData m_entry;
    UserRelationDbDTO m_user;
    ControlBoardModelRelationDbDTO m_model;
};

// A saved board entry in full, as shown and as uploaded.
class ControlBoardEntryDbDTO final : public ControlBoardEntryDTO {
public:
    static ControlBoardEntryDbDTO fromDb(const ControlBoardEntryData &entry, const UserData &user,
                                         const ControlBoardModelData &model);

    qint64 id() const override { return m_entry.id; }
    // Empty for an entry the server has not given a document id; toApiUpdateRequest throws in that
    // case.
    std::optional<QString> documentId() const override { return m_entry.serverDocumentId; }
    QString name() const override { return m_entry.name; }
    QString address() const override { return m_entry.address; }
    ServerTime createdAt() const override { return recordDate(m_entry.createdAtServer, m_entry.createdAtLocal); }
    ServerTime updatedAt() const override { return recordDate(m_entry.updatedAtServer, m_entry.updatedAtLocal); }
    bool isDeleted() const override { return m_entry.isDeleted; }
    const UserRelationDTO &user() const override { return m_user; }
    const ControlBoardModelRelationDTO &controlBoardModel() const override { return m_model; }
    QString configuration() const override { return m_entry.configuration; }
    QString firmwareVersion() const override { return m_entry.firmwareVersion; }

    // Sends the model by its external code, together with name, address, configuration and
    // firmware version.
    CreateControlBoardEntryApiRequest toApiCreateRequest() const;
    // Throws std::logic_error for an entry that was never uploaded.
    UpdateControlBoardEntryApiRequest toApiUpdateRequest() const;

private:
    // The entry row and both relations are filled together by fromDb.
    ControlBoardEntryData m_entry;
    UserRelationDbDTO m_user;
    ControlBoardModelRelationDbDTO m_model;
};

} // namespace kelvora
