/*
 * Describes each database table of the current schema twice: once as a list of columns, and once
 * as C++ types generated from that list. Each KELVORA_*_COLUMNS macro passes every column to a
 * callback macro as member, SQL name, value type and nullability. KELVORA_DECLARE_ROW feeds one
 * list to two callbacks: a full row struct read from a statement, and a companion of ColumnValue
 * wrappers that turns into a ColumnMap for writes. The lists follow the column order and
 * nullability of the schema 16 tables built in table_schema.cpp, with bookkeeping first, so a
 * column added there needs an entry here too. The previous namespace holds the schema 15 shape of
 * the one table that differs.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include "core/database/sqlite/sql_value.h"
#include "core/database/tables/column_value.h"
#include "core/enums/file_scope.h"
#include "core/enums/role.h"
#include "core/utils/json_parser_utils.h"

namespace kelvora {

// A declaration is enough here because fromRow only takes the statement by const reference.
class SqliteStatement;

// A server time as a column holds it: whole seconds, or seconds with their
// fraction when it has microseconds.
ServerTime serverTimeOf(const SqlValue &value);
// The reverse of serverTimeOf: turns a ServerTime back into the SqlValue form that a column holds.
SqlValue serverTimeValue(ServerTime time);

// The columns of each table: X(member, "sql_name", type, nullable), in column order.
#define KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                 \
    X(id, "id", qint64, false)                                                                                         \
    X(serverId, "server_id", qint64, true)                                                                             \
    X(serverDocumentId, "server_document_id", QString, true)                                                           \
    X(createdAtLocal, "created_at_local", QDateTime, false)                                                            \
    X(updatedAtLocal, "updated_at_local", QDateTime, false)                                                            \
    X(createdAtServer, "created_at_server", ServerTime, true)                                                          \
    X(updatedAtServer, "updated_at_server", ServerTime, true)                                                          \
    X(isDeleted, "is_deleted", bool, false)                                                                            \
    X(toExport, "to_export", bool, false)

// configuration and firmware_version are NOT NULL but default to '' in the schema, so only name
// and address are required at insert. ControlBoardEntryCompanion::insert takes just those two.
#define KELVORA_CONTROL_BOARD_ENTRY_COLUMNS(X)                                                                         \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(name, "name", QString, false)                                                                                    \
    X(address, "address", QString, false)                                                                              \
    X(configuration, "configuration", QString, false)                                                                  \
    X(firmwareVersion, "firmware_version", QString, false)

// external_code is UNIQUE in the schema, so no two models can share it. None of the three own
// columns has a default, so all three are insert parameters.
#define KELVORA_CONTROL_BOARD_MODEL_COLUMNS(X)                                                                         \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(externalCode, "external_code", QString, false)                                                                   \
    X(settings, "settings", QString, false)                                                                            \
    X(name, "name", QString, false)

// active and has_cloud are booleans with a 0 default, so they stay out of UserCompanion::insert.
// role is a TEXT column in the schema but a Role member here, and email is UNIQUE.
#define KELVORA_USER_COLUMNS(X)                                                                                        \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(username, "username", QString, false)                                                                            \
    X(active, "active", bool, false)                                                                                   \
    X(firstname, "firstname", QString, false)                                                                          \
    X(lastname, "lastname", QString, false)                                                                            \
    X(email, "email", QString, false)                                                                                  \
    X(role, "role", Role, false)                                                                                       \
    X(hasCloud, "has_cloud", bool, false)

// Link tables carry no bookkeeping and no id. Their key is the pair of these two columns, so each
// entry–user pair can be stored at most once, and the companion adds a separate rowid member.
#define KELVORA_CONTROL_BOARD_ENTRY_USER_RELATION_COLUMNS(X)                                                           \
    X(controlBoardEntry, "control_board_entry", qint64, false)                                                         \
    X(user, "user", qint64, false)

// Same shape as the entry–user link: it pairs a board entry with a board model under a two-column
// key.
#define KELVORA_CONTROL_BOARD_ENTRY_MODEL_RELATION_COLUMNS(X)                                                          \
    X(controlBoardEntry, "control_board_entry", qint64, false)                                                         \
    X(controlBoardModel, "control_board_model", qint64, false)

// sync_status has its own id but none of the other bookkeeping columns. entity is UNIQUE, giving
// one row per entity name, and both sync times are NULL when an insert leaves them out.
#define KELVORA_SYNC_STATUS_COLUMNS(X)                                                                                 \
    X(id, "id", qint64, false)                                                                                         \
    X(entity, "entity", QString, false)                                                                                \
    X(lastSyncServer, "last_sync_server", QDateTime, true)                                                             \
    X(lastSyncLocal, "last_sync_local", QDateTime, true)

// In schema 16 a gateway points to a board model through a nullable reference, and gateway_id is
// UNIQUE. The schema 15 layout under the same type names lives in the previous namespace.
#define KELVORA_GATEWAYS_COLUMNS(X)                                                                                    \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(gatewayId, "gateway_id", QString, false)                                                                         \
    X(controlBoardModel, "control_board_model", qint64, true)

// The earlier build's gateways (schema 15) point to a board entry instead.
#define KELVORA_PREVIOUS_GATEWAYS_COLUMNS(X)                                                                           \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(gatewayId, "gateway_id", QString, false)                                                                         \
    X(controlBoardEntry, "control_board_entry", qint64, true)

// size is an INTEGER column read as qint64; both own columns are required at insert.
#define KELVORA_MEMORY_TYPE_COLUMNS(X)                                                                                 \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(size, "size", qint64, false)                                                                                     \
    X(type, "type", QString, false)

// address is nullable from schema 11 on, and is_blocked exists from schema 13 with a 0 default.
// memory_type and user are non-null references, so an insert needs both ids.
#define KELVORA_MEMORY_COLUMNS(X)                                                                                      \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(name, "name", QString, false)                                                                                    \
    X(address, "address", QString, true)                                                                               \
    X(memoryType, "memory_type", qint64, false)                                                                        \
    X(user, "user", qint64, false)                                                                                     \
    X(isBlocked, "is_blocked", bool, false)

// counter is nullable from schema 9 on. The schema's memory and remote_group columns of remote
// exist only up to versions 8 and 13, so the current row has no member for them.
#define KELVORA_REMOTE_COLUMNS(X)                                                                                      \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(name, "name", QString, false)                                                                                    \
    X(code, "code", QString, false)                                                                                    \
    X(counter, "counter", QString, true)                                                                               \
    X(type, "type", QString, false)

// order is an SQL keyword; ColumnDef::definition puts every column name in double quotes, which
// lets it serve as a column name. From schema 12 on, remote and memory are both nullable
// references, so a button may point to a remote, a memory or neither.
#define KELVORA_REMOTE_BUTTON_COLUMNS(X)                                                                               \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(order, "order", qint64, false)                                                                                   \
    X(channel, "channel", qint64, false)                                                                               \
    X(remote, "remote", qint64, true)                                                                                  \
    X(memory, "memory", qint64, true)

// Links memories and remotes with the pair as the key; the table exists from schema 9.
#define KELVORA_MEMORY_REMOTE_RELATION_COLUMNS(X)                                                                      \
    X(memory, "memory", qint64, false)                                                                                 \
    X(remote, "remote", qint64, false)

// scope is a TEXT column in the schema but a FileScope member here; the table exists from schema
// 15.
#define KELVORA_FILE_COLUMNS(X)                                                                                        \
    KELVORA_BOOKKEEPING_COLUMNS(X)                                                                                     \
    X(path, "path", QString, false)                                                                                    \
    X(scope, "scope", FileScope, false)

// Each column becomes a brace-initialized member of FieldType<Type, nullable>. Only the member
// name is used in the struct; the SQL name is ignored here.
#define KELVORA_ROW_FIELD(member, sql, Type, nullable) FieldType<Type, nullable> member{};
// In the companion, each column is wrapped in ColumnValue with no initializer, so it takes
// ColumnValue's default. toColumns collects these members into a ColumnMap, and companion equality
// compares those maps.
#define KELVORA_PARTIAL_FIELD(member, sql, Type, nullable) ColumnValue<FieldType<Type, nullable>> member;

// A row record (one complete row as read) and its partial row (the chosen
// columns of an insert or update). Extra members of the partial row follow.
#define KELVORA_DECLARE_ROW(Data, Companion, TABLE, COLUMNS, ...)                                                      \
    struct Data {                                                                                                      \
        COLUMNS(KELVORA_ROW_FIELD)                                                                                     \
        static constexpr const char *tableName = TABLE;                                                                \
        /* Reads the current result row; `prefix` names the table's columns in a join. */                              \
        static Data fromRow(const SqliteStatement &row, const QByteArray &prefix = {});                                \
        QJsonObject toJson() const;                                                                                    \
        QString toString() const;                                                                                      \
        bool operator==(const Data &) const = default;                                                                 \
    };                                                                                                                 \
    size_t qHash(const Data &row, size_t seed = 0);                                                                    \
    struct Companion {                                                                                                 \
        using Row = Data;                                                                                              \
        static constexpr const char *tableName = TABLE;                                                                \
        COLUMNS(KELVORA_PARTIAL_FIELD)                                                                                 \
        __VA_ARGS__                                                                                                    \
        ColumnMap toColumns() const;                                                                                   \
        QString toString() const;                                                                                      \
        bool operator==(const Companion &other) const { return toColumns() == other.toColumns(); }                     \
    };                                                                                                                 \
    size_t qHash(const Companion &row, size_t seed = 0);

// Each table gets its pair of types here. Every static insert takes exactly the columns that
// ColumnDef::isRequired marks in the current schema: NOT NULL, no default, not AUTOINCREMENT. For
// example, user's active and has_cloud default to 0, and remote_button's remote and memory are
// nullable, so none of them is a parameter. The three link tables add a rowid member through the
// variadic argument.
KELVORA_DECLARE_ROW(ControlBoardEntryData, ControlBoardEntryCompanion, "control_board_entry",
                    KELVORA_CONTROL_BOARD_ENTRY_COLUMNS,
                    static ControlBoardEntryCompanion insert(QString name, QString address);)
KELVORA_DECLARE_ROW(ControlBoardModelData, ControlBoardModelCompanion, "control_board_model",
                    KELVORA_CONTROL_BOARD_MODEL_COLUMNS,
                    static ControlBoardModelCompanion insert(QString externalCode, QString settings, QString name);)
KELVORA_DECLARE_ROW(UserData, UserCompanion, "user", KELVORA_USER_COLUMNS,
                    static UserCompanion insert(QString username, QString firstname, QString lastname, QString email,
                                                Role role);)
KELVORA_DECLARE_ROW(ControlBoardEntryUserRelationData, ControlBoardEntryUserRelationCompanion,
                    "control_board_entry_user_relation", KELVORA_CONTROL_BOARD_ENTRY_USER_RELATION_COLUMNS,
                    ColumnValue<qint64> rowid;
                    static ControlBoardEntryUserRelationCompanion insert(qint64 controlBoardEntry, qint64 user);)
KELVORA_DECLARE_ROW(ControlBoardEntryModelRelationData, ControlBoardEntryModelRelationCompanion,
                    "control_board_entry_model_relation", KELVORA_CONTROL_BOARD_ENTRY_MODEL_RELATION_COLUMNS,
                    ColumnValue<qint64> rowid;
                    static ControlBoardEntryModelRelationCompanion insert(qint64 controlBoardEntry,
                                                                          qint64 controlBoardModel);)
KELVORA_DECLARE_ROW(SyncStatusData, SyncStatusCompanion, "sync_status", KELVORA_SYNC_STATUS_COLUMNS,
                    static SyncStatusCompanion insert(QString entity);)
KELVORA_DECLARE_ROW(Gateway, GatewaysCompanion, "gateways", KELVORA_GATEWAYS_COLUMNS,
                    static GatewaysCompanion insert(QString gatewayId);)
KELVORA_DECLARE_ROW(MemoryTypeData, MemoryTypeCompanion, "memory_type", KELVORA_MEMORY_TYPE_COLUMNS,
                    static MemoryTypeCompanion insert(qint64 size, QString type);)
KELVORA_DECLARE_ROW(MemoryData, MemoryCompanion, "memory", KELVORA_MEMORY_COLUMNS,
                    static MemoryCompanion insert(QString name, qint64 memoryType, qint64 user);)
KELVORA_DECLARE_ROW(RemoteData, RemoteCompanion, "remote", KELVORA_REMOTE_COLUMNS,
                    static RemoteCompanion insert(QString name, QString code, QString type);)
KELVORA_DECLARE_ROW(RemoteButtonData, RemoteButtonCompanion, "remote_button", KELVORA_REMOTE_BUTTON_COLUMNS,
                    static RemoteButtonCompanion insert(qint64 order, qint64 channel);)
KELVORA_DECLARE_ROW(MemoryRemoteRelationData, MemoryRemoteRelationCompanion, "memory_remote_relation",
                    KELVORA_MEMORY_REMOTE_RELATION_COLUMNS, ColumnValue<qint64> rowid;
                    static MemoryRemoteRelationCompanion insert(qint64 memory, qint64 remote);)
KELVORA_DECLARE_ROW(FileData, FileCompanion, "file", KELVORA_FILE_COLUMNS,
                    static FileCompanion insert(QString path, FileScope scope);)

// What only the earlier build has; the names are those of the current build's
// counterparts, so the namespace keeps them apart.
namespace previous {
// Declares previous::Gateway and previous::GatewaysCompanion for the schema 15 gateways table,
// whose nullable reference column is control_board_entry instead of control_board_model.
// previousSchema is a compile-time marker; only this companion declares it.
KELVORA_DECLARE_ROW(Gateway, GatewaysCompanion, "gateways", KELVORA_PREVIOUS_GATEWAYS_COLUMNS,
                    static constexpr bool previousSchema = true;
                    static GatewaysCompanion insert(QString gatewayId);)
} // namespace previous

} // namespace kelvora
