/*
 * Turns each server record into its companion row. Every toDb reads the record's fields(), copies
 * the server id and document id through serverColumns, adds the server creation and update times
 * through serverTimes when the record has them, and then copies the record's own columns.
 */
#include "models/api/db/api_dto_to_db.h"

#include <QJsonDocument>

namespace kelvora {

namespace {
// Works for any row and Fields pair that has the named members, with no shared base class; a type
// missing one fails to compile rather than at run time.
template <class Companion, class Fields> void serverColumns(Companion &row, const Fields &f)
{
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
}
template <class Companion, class Fields> void serverTimes(Companion &row, const Fields &f)
{
    row.createdAtServer = std::optional(f.createdAt);
    row.updatedAtServer = std::optional(f.updatedAt);
}
} // namespace

ControlBoardEntryCompanion toDb(const ControlBoardEntryApiDTO &record)
{
    const auto &f = record.fields();
    ControlBoardEntryCompanion row;
    serverColumns(row, f);
    serverTimes(row, f);
    row.isDeleted = f.isDeleted;
    row.name = f.name;
    row.address = f.address;
    row.configuration = f.configuration;
    row.firmwareVersion = f.firmwareVersion;
    return row;
}

// There is no serverTimes call here because the model's Fields carry no createdAt or updatedAt, so
// this row gets no server times.
ControlBoardModelCompanion toDb(const ControlBoardModelApiDTO &record)
{
    const auto &f = record.fields();
    ControlBoardModelCompanion row;
    serverColumns(row, f);
    row.externalCode = f.externalCode;
    row.name = f.name;
    // Writes the whole settings tree as compact JSON with no spaces or line breaks and stores it
    // as text decoded from UTF-8; settings with enginesNumber 2 give text containing
    // "enginesNumber":2.
    row.settings = QString::fromUtf8(QJsonDocument(f.settings.toJson()).toJson(QJsonDocument::Compact));
    return row;
}

GatewaysCompanion toDb(const GatewayRelationApiDTO &record)
{
    const auto &f = record.fields();
    GatewaysCompanion row;
    serverColumns(row, f);
    serverTimes(row, f);
    row.gatewayId = f.gatewayId;
    // The model as the server names it: its server id.
    row.controlBoardModel = std::optional<qint64>(f.controlBoardModel.id());
    return row;
}

UserCompanion toDb(const UserApiDTO &record)
{
    const auto &f = record.fields();
    UserCompanion row;
    serverColumns(row, f);
    serverTimes(row, f);
    row.username = f.email; // the e-mail is the user's key here
    row.active = f.active;
    row.firstname = f.firstname;
    row.lastname = f.lastname;
    row.email = f.email;
    row.role = f.role;
    row.hasCloud = f.hasCloud;
    return row;
}

MemoryCompanion toDb(const MemoryApiDTO &record)
{
    const auto &f = record.fields();
    MemoryCompanion row;
    serverColumns(row, f);
    serverTimes(row, f);
    row.name = f.name;
    // The address is copied only when the record carries one; otherwise the row keeps the value it
    // was constructed with.
    if (f.address)
        row.address = *f.address;
    row.isBlocked = f.isBlocked;
    return row;
}

MemoryTypeCompanion toDb(const MemoryTypeApiDTO &record)
{
    const auto &f = record.fields();
    MemoryTypeCompanion row;
    serverColumns(row, f);
    serverTimes(row, f);
    // Cast explicitly to qint64 before assignment; order and channel below are handled the same
    // way.
    row.size = qint64(f.size);
    row.type = f.type;
    return row;
}

RemoteCompanion toDb(const RemoteApiDTO &record)
{
    const auto &f = record.fields();
    RemoteCompanion row;
    serverColumns(row, f);
    serverTimes(row, f);
    row.name = f.name;
    row.code = f.code;
    row.counter = f.counter;
    // The enum is stored through enumValue, the same conversion the settings JSON uses for
    // DataType.
    row.type = enumValue(f.type);
    return row;
}

RemoteButtonCompanion toDb(const RemoteButtonApiDTO &record)
{
    const auto &f = record.fields();
    RemoteButtonCompanion row;
    serverColumns(row, f);
    serverTimes(row, f);
    row.order = qint64(f.order);
    row.channel = qint64(f.channel);
    return row;
}

} // namespace kelvora
