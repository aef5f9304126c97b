/*
 * Converts each table's rows between SQLite values, JSON, text and hashes. A table's column list
 * is a macro that calls a given per-field macro once per column, and KELVORA_DEFINE_ROW runs that
 * list through each per-field macro to define the read type's fromRow, toJson, toString and qHash,
 * and the companion's toColumns, toString and qHash. Overloads in the anonymous namespace choose
 * the conversion for each field type, and std::optional wraps any of them for nullable columns. A
 * companion puts only its present fields into the column map, so a statement built from it writes
 * just the columns that were set.
 */
#include "core/database/tables/row_records.h"

#include <cmath>

#include <QHash>

#include "core/database/sqlite/sqlite_statement.h"
#include "core/exceptions/failures/local_data_failures.h"

namespace kelvora {

ServerTime serverTimeOf(const SqlValue &value)
{
    if (const double *seconds = std::get_if<double>(&value)) {
        // The fraction apart from the whole seconds, so that rounding it to
        // the microsecond stays exact for any date the column can hold.
        const double whole = std::floor(*seconds);
        // Floor rather than truncation keeps the fraction in [0, 1) for times before the epoch.
        // Example: -0.5 gives floor -1 and fraction 0.5, so -1000000 + 500000 = -500000.
        return ServerTime{qint64(whole) * 1000000 + std::llround((*seconds - whole) * 1e6)};
    }
    if (const qint64 *seconds = std::get_if<qint64>(&value))
        return ServerTime{*seconds * 1000000};
    // Any value that is neither real nor integer gives a default ServerTime.
    return ServerTime{};
}

// The fraction makes the value a real number of seconds, which sorts with the
// whole seconds of older rows and which a reader of whole seconds still reads,
// cut to the second.
SqlValue serverTimeValue(ServerTime time)
{
    // Whole seconds are written as an integer and anything else as a real. Example: 3000000
    // microseconds writes 3, and 3500000 writes 3.5. serverTimeOf reads both forms back to the
    // same microseconds.
    if (time.micros % 1000000 == 0)
        return qint64(time.micros / 1000000);
    return double(time.micros) / 1e6;
}

namespace {

// --- Values toward the database -------------------------------------------------
SqlValue toSql(qint64 v)
{
    return v;
}
SqlValue toSql(const QString &v)
{
    return v;
}
SqlValue toSql(bool v)
{
    // Written as 0 or 1; readValue reads any nonzero integer back as true.
    return qint64(v ? 1 : 0);
}
// Division rounds toward negative infinity, so times before the epoch also drop their fraction
// downward. Example: -1500 ms gives (-1500 - 999) / 1000 = -2 seconds, where plain division would
// give -1. 1500 ms gives 1.
SqlValue toSql(const QDateTime &v)
{
    // Whole seconds: the fraction is dropped.
    return qint64(v.toMSecsSinceEpoch() >= 0 ? v.toMSecsSinceEpoch() / 1000 : (v.toMSecsSinceEpoch() - 999) / 1000);
}
// The server's times keep their microseconds.
SqlValue toSql(ServerTime v)
{
    return serverTimeValue(v);
}
SqlValue toSql(Role v)
{
    // Stored as the enum's name, which readValue turns back with enumFromName.
    return enumName(v);
}
SqlValue toSql(FileScope v)
{
    return enumName(v);
}
// An empty optional gives a default SqlValue. This is what a present-with-null field of a
// companion writes, while an absent field writes nothing.
template <class T> SqlValue toSql(const std::optional<T> &v)
{
    return v ? toSql(*v) : SqlValue{};
}

// --- Values from a result row -----------------------------------------------------
int columnOf(const SqliteStatement &row, const QByteArray &prefix, const char *sql)
{
    // With a prefix the column is looked up as "prefix.sql", for example "m" and "name" give
    // "m.name". This lets one result row carry the columns of several aliased tables.
    return row.requireColumn(prefix.isEmpty() ? QByteArray(sql) : prefix + '.' + sql);
}

void readValue(const SqliteStatement &row, int c, qint64 &out)
{
    out = row.integer(c);
}
void readValue(const SqliteStatement &row, int c, QString &out)
{
    out = row.text(c);
}
void readValue(const SqliteStatement &row, int c, bool &out)
{
    out = row.integer(c) != 0;
}
// Read as whole seconds, matching toSql, which drops any fraction on writing.
void readValue(const SqliteStatement &row, int c, QDateTime &out)
{
    // In UTC, as the time was written: a local time takes Qt's process-wide
    // environment lock for every value, and the user-interface thread takes
    // that lock for every request it sends.
    out = QDateTime::fromSecsSinceEpoch(row.integer(c), Qt::UTC);
}
void readValue(const SqliteStatement &row, int c, ServerTime &out)
{
    out = serverTimeOf(row.value(c));
}
void readValue(const SqliteStatement &row, int c, Role &out)
{
    out = enumFromName<Role>(row.text(c));
}
void readValue(const SqliteStatement &row, int c, FileScope &out)
{
    out = enumFromName<FileScope>(row.text(c));
}

// For a non-nullable field, a NULL throws DamagedLocalDataFailure naming the column, so a broken
// row is never read as zero or empty.
template <class T> void readColumn(const SqliteStatement &row, const QByteArray &prefix, const char *sql, T &out)
{
    const int c = columnOf(row, prefix, sql);
    if (row.isNull(c))
        throw DamagedLocalDataFailure(QStringLiteral("Missing value in the non-null column ") + QLatin1String(sql));
    readValue(row, c, out);
}
// For a nullable field, NULL resets the optional. Otherwise the value is read into a default T and
// moved in.
template <class T>
void readColumn(const SqliteStatement &row, const QByteArray &prefix, const char *sql, std::optional<T> &out)
{
    const int c = columnOf(row, prefix, sql);
    if (row.isNull(c)) {
        out.reset();
        return;
    }
    T value{};
    readValue(row, c, value);
    out = std::move(value);
}

// --- JSON and text forms -----------------------------------------------------------
QJsonValue toJsonValue(qint64 v)
{
    return QJsonValue(v);
}
QJsonValue toJsonValue(const QString &v)
{
    return v;
}
QJsonValue toJsonValue(bool v)
{
    return v;
}
QJsonValue toJsonValue(const QDateTime &v)
{
    // JSON gives local times as milliseconds since the epoch.
    return QJsonValue(v.toMSecsSinceEpoch());
}
QJsonValue toJsonValue(ServerTime v)
{
    // A server time also goes out as milliseconds, through its QDateTime.
    return QJsonValue(v.toDateTime().toMSecsSinceEpoch());
}
QJsonValue toJsonValue(Role v)
{
    return enumName(v);
}
QJsonValue toJsonValue(FileScope v)
{
    return enumName(v);
}
template <class T> QJsonValue toJsonValue(const std::optional<T> &v)
{
    // A null field still appears in the JSON, with the value null, rather than being left out.
    return v ? toJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QString toText(qint64 v)
{
    return QString::number(v);
}
QString toText(const QString &v)
{
    return v;
}
QString toText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString toText(const QDateTime &v)
{
    return v.toString(Qt::ISODate);
}
QString toText(ServerTime v)
{
    // Server times use the JSON date-time text form of JsonParserUtils.
    return JsonParserUtils::toJsonDateTime(v);
}
QString toText(Role v)
{
    return enumToString(v);
}
QString toText(FileScope v)
{
    return enumToString(v);
}
template <class T> QString toText(const std::optional<T> &v)
{
    // Null is shown as the word null. A companion's field therefore reads "Value(null)" when
    // present with null, and "Value.absent()" when absent.
    return v ? toText(*v) : QStringLiteral("null");
}
// Shows whether a companion field is set, for example "Value(5)" against "Value.absent()".
template <class T> QString toText(const ColumnValue<T> &v)
{
    return v.present() ? QStringLiteral("Value(") + toText(v.value()) + QLatin1Char(')')
                       : QStringLiteral("Value.absent()");
}

size_t hashValue(qint64 v, size_t seed)
{
    return ::qHash(v, seed);
}
size_t hashValue(const QString &v, size_t seed)
{
    return ::qHash(v, seed);
}
size_t hashValue(bool v, size_t seed)
{
    return ::qHash(v, seed);
}
size_t hashValue(const QDateTime &v, size_t seed)
{
    return ::qHash(v, seed);
}
size_t hashValue(ServerTime v, size_t seed)
{
    return ::qHash(v.micros, seed);
}
size_t hashValue(Role v, size_t seed)
{
    // Enums hash by their integer value.
    return ::qHash(int(v), seed);
}
size_t hashValue(FileScope v, size_t seed)
{
    return ::qHash(int(v), seed);
}
template <class T> size_t hashValue(const std::optional<T> &v, size_t seed)
{
    // Every null of a field hashes the same fixed constant in place of a value.
    return v ? hashValue(*v, seed) : ::qHash(0x9e37, seed);
}

// Combines each present column's name and its value's text, in map order. Absent fields add
// nothing, so two companions that would write the same columns and values hash alike.
size_t hashColumns(const ColumnMap &columns, size_t seed)
{
    QtPrivate::QHashCombine combine;
    for (const ColumnEntry &entry : columns) {
        seed = combine(seed, ::qHash(QLatin1String(entry.name)));
        seed = combine(seed, ::qHash(sqlValueText(entry.value)));
    }
    return seed;
}

// An absent field is left out of the map, so the statement built from it leaves that column
// untouched. A present null still enters, as a NULL value.
template <class T> void addColumn(ColumnMap &map, const char *sql, const ColumnValue<T> &field)
{
    if (field.present())
        map.push_back(ColumnEntry{sql, toSql(field.value())});
}

// Relation companions carry SQLite's own row key as a column named "rowid", written only when set.
void addRowid(ColumnMap &map, const ColumnValue<qint64> &rowid)
{
    addColumn(map, "rowid", rowid);
}

} // namespace

// Each per-field macro receives member, SQL name, type and nullability for one column. Each one
// uses names that the KELVORA_DEFINE_ROW function bodies declare: row, prefix, data, json, parts,
// seed, combine and map.
#define KELVORA_READ_FIELD(member, sql, Type, nullable) readColumn(row, prefix, sql, data.member);
#define KELVORA_JSON_FIELD(member, sql, Type, nullable) json.insert(QStringLiteral(#member), toJsonValue(member));
#define KELVORA_TEXT_FIELD(member, sql, Type, nullable) parts << QStringLiteral(#member ": ") + toText(member);
// Each member is hashed with seed 0 and then combined into the running seed, so the seed passed in
// starts the chain.
#define KELVORA_HASH_FIELD(member, sql, Type, nullable) seed = combine(seed, hashValue(row.member, 0));
#define KELVORA_COLUMN_FIELD(member, sql, Type, nullable) addColumn(map, sql, member);

// For a read type Data and its partial-row Companion, expands the six definitions from one column
// list. EXTRA_COLUMNS and EXTRA_TEXT are appended after the listed columns. The companion's qHash
// hashes its toColumns map, so it agrees with exactly what the companion writes.
#define KELVORA_DEFINE_ROW(Data, Companion, COLUMNS, EXTRA_COLUMNS, EXTRA_TEXT)                                        \
    Data Data::fromRow(const SqliteStatement &row, const QByteArray &prefix)                                           \
    {                                                                                                                  \
        Data data;                                                                                                     \
        COLUMNS(KELVORA_READ_FIELD)                                                                                    \
        return data;                                                                                                   \
    }                                                                                                                  \
    QJsonObject Data::toJson() const                                                                                   \
    {                                                                                                                  \
        QJsonObject json;                                                                                              \
        COLUMNS(KELVORA_JSON_FIELD)                                                                                    \
        return json;                                                                                                   \
    }                                                                                                                  \
    QString Data::toString() const                                                                                     \
    {                                                                                                                  \
        QStringList parts;                                                                                             \
        COLUMNS(KELVORA_TEXT_FIELD)                                                                                    \
        return QStringLiteral(#Data "(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');                        \
    }                                                                                                                  \
    size_t qHash(const Data &row, size_t seed)                                                                         \
    {                                                                                                                  \
        QtPrivate::QHashCombine combine;                                                                               \
        COLUMNS(KELVORA_HASH_FIELD)                                                                                    \
        return seed;                                                                                                   \
    }                                                                                                                  \
    ColumnMap Companion::toColumns() const                                                                             \
    {                                                                                                                  \
        ColumnMap map;                                                                                                 \
        COLUMNS(KELVORA_COLUMN_FIELD)                                                                                  \
        EXTRA_COLUMNS                                                                                                  \
        return map;                                                                                                    \
    }                                                                                                                  \
    QString Companion::toString() const                                                                                \
    {                                                                                                                  \
        QStringList parts;                                                                                             \
        COLUMNS(KELVORA_TEXT_FIELD)                                                                                    \
        EXTRA_TEXT                                                                                                     \
        return QStringLiteral(#Companion "(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');                   \
    }                                                                                                                  \
    size_t qHash(const Companion &row, size_t seed)                                                                    \
    {                                                                                                                  \
        return hashColumns(row.toColumns(), seed);                                                                     \
    }

#define KELVORA_NO_EXTRA
// Used by the relation tables, whose companions also carry a rowid.
#define KELVORA_ROWID_COLUMN addRowid(map, rowid);
#define KELVORA_ROWID_TEXT parts << QStringLiteral("rowid: ") + toText(rowid);

// One expansion per table, pairing its read type with its companion and its column list. Only the
// relation tables add the rowid column and text.
KELVORA_DEFINE_ROW(ControlBoardEntryData, ControlBoardEntryCompanion, KELVORA_CONTROL_BOARD_ENTRY_COLUMNS,
                   KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(ControlBoardModelData, ControlBoardModelCompanion, KELVORA_CONTROL_BOARD_MODEL_COLUMNS,
                   KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(UserData, UserCompanion, KELVORA_USER_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(ControlBoardEntryUserRelationData, ControlBoardEntryUserRelationCompanion,
                   KELVORA_CONTROL_BOARD_ENTRY_USER_RELATION_COLUMNS, KELVORA_ROWID_COLUMN, KELVORA_ROWID_TEXT)
KELVORA_DEFINE_ROW(ControlBoardEntryModelRelationData, ControlBoardEntryModelRelationCompanion,
                   KELVORA_CONTROL_BOARD_ENTRY_MODEL_RELATION_COLUMNS, KELVORA_ROWID_COLUMN, KELVORA_ROWID_TEXT)
KELVORA_DEFINE_ROW(SyncStatusData, SyncStatusCompanion, KELVORA_SYNC_STATUS_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(Gateway, GatewaysCompanion, KELVORA_GATEWAYS_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(MemoryTypeData, MemoryTypeCompanion, KELVORA_MEMORY_TYPE_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(MemoryData, MemoryCompanion, KELVORA_MEMORY_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(RemoteData, RemoteCompanion, KELVORA_REMOTE_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(RemoteButtonData, RemoteButtonCompanion, KELVORA_REMOTE_BUTTON_COLUMNS, KELVORA_NO_EXTRA,
                   KELVORA_NO_EXTRA)
KELVORA_DEFINE_ROW(MemoryRemoteRelationData, MemoryRemoteRelationCompanion, KELVORA_MEMORY_REMOTE_RELATION_COLUMNS,
                   KELVORA_ROWID_COLUMN, KELVORA_ROWID_TEXT)
KELVORA_DEFINE_ROW(FileData, FileCompanion, KELVORA_FILE_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)

// --- Inserts with the required columns ---------------------------------------------------
ControlBoardEntryCompanion ControlBoardEntryCompanion::insert(QString name, QString address)
{
    // Each insert sets only the columns the table requires. Assigning a plain value to a field
    // makes it present, and every other field stays absent, out of the column map.
    ControlBoardEntryCompanion c;
    c.name = std::move(name);
    c.address = std::move(address);
    return c;
}

ControlBoardModelCompanion ControlBoardModelCompanion::insert(QString externalCode, QString settings, QString name)
{
    ControlBoardModelCompanion c;
    c.externalCode = std::move(externalCode);
    c.settings = std::move(settings);
    c.name = std::move(name);
    return c;
}

UserCompanion UserCompanion::insert(QString username, QString firstname, QString lastname, QString email, Role role)
{
    // A new user's role is set here with the other required fields.
    UserCompanion c;
    c.username = std::move(username);
    c.firstname = std::move(firstname);
    c.lastname = std::move(lastname);
    c.email = std::move(email);
    c.role = role;
    return c;
}

ControlBoardEntryUserRelationCompanion ControlBoardEntryUserRelationCompanion::insert(qint64 controlBoardEntry,
                                                                                      qint64 user)
{
    // A relation row needs the ids of both rows it joins; its rowid stays absent.
    ControlBoardEntryUserRelationCompanion c;
    c.controlBoardEntry = controlBoardEntry;
    c.user = user;
    return c;
}

ControlBoardEntryModelRelationCompanion ControlBoardEntryModelRelationCompanion::insert(qint64 controlBoardEntry,
                                                                                        qint64 controlBoardModel)
{
    ControlBoardEntryModelRelationCompanion c;
    c.controlBoardEntry = controlBoardEntry;
    c.controlBoardModel = controlBoardModel;
    return c;
}

SyncStatusCompanion SyncStatusCompanion::insert(QString entity)
{
    SyncStatusCompanion c;
    c.entity = std::move(entity);
    return c;
}

GatewaysCompanion GatewaysCompanion::insert(QString gatewayId)
{
    GatewaysCompanion c;
    c.gatewayId = std::move(gatewayId);
    return c;
}

MemoryTypeCompanion MemoryTypeCompanion::insert(qint64 size, QString type)
{
    MemoryTypeCompanion c;
    c.size = size;
    c.type = std::move(type);
    return c;
}

MemoryCompanion MemoryCompanion::insert(QString name, qint64 memoryType, qint64 user)
{
    MemoryCompanion c;
    c.name = std::move(name);
    c.memoryType = memoryType;
    c.user = user;
    return c;
}

RemoteCompanion RemoteCompanion::insert(QString name, QString code, QString type)
{
    RemoteCompanion c;
    c.name = std::move(name);
    c.code = std::move(code);
    c.type = std::move(type);
    return c;
}

// A remote button requires only its order and channel.
RemoteButtonCompanion RemoteButtonCompanion::insert(qint64 order, qint64 channel)
{
    RemoteButtonCompanion c;
    c.order = order;
    c.channel = channel;
    return c;
}

MemoryRemoteRelationCompanion MemoryRemoteRelationCompanion::insert(qint64 memory, qint64 remote)
{
    MemoryRemoteRelationCompanion c;
    c.memory = memory;
    c.remote = remote;
    return c;
}

// A file requires its path and its scope.
FileCompanion FileCompanion::insert(QString path, FileScope scope)
{
    FileCompanion c;
    c.path = std::move(path);
    c.scope = scope;
    return c;
}

namespace previous {
// The same definitions for the Gateway types of namespace previous, over
// KELVORA_PREVIOUS_GATEWAYS_COLUMNS. Its insert, like the current one, sets only gatewayId.
KELVORA_DEFINE_ROW(Gateway, GatewaysCompanion, KELVORA_PREVIOUS_GATEWAYS_COLUMNS, KELVORA_NO_EXTRA, KELVORA_NO_EXTRA)

GatewaysCompanion GatewaysCompanion::insert(QString gatewayId)
{
    GatewaysCompanion c;
    c.gatewayId = std::move(gatewayId);
    return c;
}
} // namespace previous

} // namespace kelvora
