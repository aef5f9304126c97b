/*
 * Builds the board model, user and board entry DTOs from database rows, and the board entry
 * requests sent to the server. Parsing the model settings stored as text is where stored data can
 * make a builder fail. Building the update request also fails when the entry has no server
 * document id.
 */
#include "models/db/dto/board_db_dtos.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "core/exceptions/failures/local_data_failures.h"
#include "core/exceptions/failures/unknown_failure.h"

namespace kelvora {

ServerTime recordDate(const std::optional<ServerTime> &server, const QDateTime &local)
{
    // A row with a server time uses it as is; a row without one has its local time converted by
    // ServerTime::fromDateTime.
    return server ? *server : ServerTime::fromDateTime(local);
}

ControlBoardModelRelationDbDTO ControlBoardModelRelationDbDTO::fromDb(const ControlBoardModelData &row)
{
    // Only identity fields are copied; the settings text is not parsed, so building a relation
    // never fails on damaged settings.
    ControlBoardModelRelationDbDTO dto;
    dto.m_id = row.id;
    dto.m_externalCode = row.externalCode;
    dto.m_name = row.name;
    return dto;
}

ControlBoardModelDbDTO ControlBoardModelDbDTO::fromDb(const ControlBoardModelData &row)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(row.settings.toUtf8(), &error);
    // Text that is not JSON and JSON that is not an object both raise DamagedLocalDataFailure
    // before the settings reader runs.
    if (error.error != QJsonParseError::NoError)
        throw DamagedLocalDataFailure(QStringLiteral("Board model settings are not JSON: ") + error.errorString());
    if (!document.isObject())
        throw DamagedLocalDataFailure(QStringLiteral("Board model settings are not a JSON object"));
    ControlBoardModelDbDTO dto;
    dto.m_id = row.id;
    dto.m_externalCode = row.externalCode;
    dto.m_name = row.name;
    // The settings reader gets the parsed object; whatever it rejects fails the whole model.
    dto.m_settings = ControlBoardModelSettingsApiDTO::fromJson(document.object());
    return dto;
}

UserRelationDbDTO UserRelationDbDTO::fromDb(const UserData &row)
{
    UserRelationDbDTO dto;
    dto.m_row = row;
    return dto;
}

UserDbDTO UserDbDTO::fromDb(const UserData &row)
{
    UserDbDTO dto;
    dto.m_row = row;
    return dto;
}

ControlBoardEntrySimpleDbDTO ControlBoardEntrySimpleDbDTO::fromDb(const ControlBoardEntryData &entry,
                                                                  const UserData &user,
                                                                  const ControlBoardModelData &model)
{
    ControlBoardEntrySimpleDbDTO dto;
    dto.m_entry = entry;
    // The relation DTOs are built here together with the entry, so the references its accessors
    // return point into this object.
    dto.m_user = UserRelationDbDTO::fromDb(user);
    dto.m_model = ControlBoardModelRelationDbDTO::fromDb(model);
    return dto;
}

ControlBoardEntryDbDTO ControlBoardEntryDbDTO::fromDb(const ControlBoardEntryData &entry, const UserData &user,
                                                      const ControlBoardModelData &model)
{
    ControlBoardEntryDbDTO dto;
    dto.m_entry = entry;
    dto.m_user = UserRelationDbDTO::fromDb(user);
    dto.m_model = ControlBoardModelRelationDbDTO::fromDb(model);
    return dto;
}

CreateControlBoardEntryApiRequest ControlBoardEntryDbDTO::toApiCreateRequest() const
{
    CreateControlBoardEntryApiRequest request;
    request.name = m_entry.name;
    request.address = m_entry.address;
    // The server knows the model by its external code, not by the local row id.
    request.controlBoardModel = m_model.externalCode();
    request.configuration = m_entry.configuration;
    request.firmwareVersion = m_entry.firmwareVersion;
    return request;
}

UpdateControlBoardEntryApiRequest ControlBoardEntryDbDTO::toApiUpdateRequest() const
{
    // An entry without a server document id cannot be named in an update, so this throws
    // UnknownFailure. Only name, address and the deletion flag are sent.
    if (!m_entry.serverDocumentId)
        throw UnknownFailure(QStringLiteral("Control board entry documentId is required for API update request"));
    UpdateControlBoardEntryApiRequest request;
    request.id = *m_entry.serverDocumentId;
    request.name = m_entry.name;
    request.address = m_entry.address;
    request.isDeleted = m_entry.isDeleted;
    return request;
}

} // namespace kelvora
