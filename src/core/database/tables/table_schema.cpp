/*
 * Builds the column and table definitions of every schema version from 2 to 16 and renders them as
 * SQLite CREATE TABLE statements. Small helpers make typed columns, the nine shared bookkeeping
 * columns and two-column link tables. One builder per table then adds or changes columns by
 * comparing the version number. schemaTables puts the results in creation order. currentTable and
 * previousTable keep the version 16 and 15 lists in function-local statics built on first call and
 * look tables up by name. memberName maps SQL names to the member names used in row_records.h.
 */
#include "core/database/tables/table_schema.h"

#include <stdexcept>

namespace kelvora {

namespace {

const QString kInteger = QStringLiteral("INTEGER");
const QString kText = QStringLiteral("TEXT");
// Gives SQLite's current time as whole Unix seconds. The outer parentheses are needed because
// SQLite accepts an expression after DEFAULT only when it is parenthesized.
const QString kNow = QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
// Local times of the oldest tables defaulted to a fixed instant.
const QString kVersion3Time = QStringLiteral("1745331788");

// This helper takes the constraint before the default, while ColumnDef stores the default first.
// The braced initializer swaps them back into field order, so neither order may change without the
// other.
ColumnDef integer(const QString &name, bool nullable, const QString &constraint = {}, const QString &def = {})
{
    return ColumnDef{name, kInteger, nullable, def, constraint};
}

ColumnDef text(const QString &name, bool nullable, const QString &constraint = {}, const QString &def = {})
{
    return ColumnDef{name, kText, nullable, def, constraint};
}

// Booleans are INTEGER NOT NULL DEFAULT 0 with a CHECK that limits them to 0 and 1.
// boolean("active") renders as "active" INTEGER NOT NULL DEFAULT 0 CHECK ("active" IN (0, 1)).
ColumnDef boolean(const QString &name)
{
    return ColumnDef{name, kInteger, false, QStringLiteral("0"), QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(name)};
}

// Every table passed here is built by entity() and so has an id key, which the reference targets.
ColumnDef reference(const QString &name, bool nullable, const QString &table)
{
    return integer(name, nullable, QStringLiteral("REFERENCES %1 (id)").arg(table));
}

// Returns the nine columns that every entity table starts with. id is the AUTOINCREMENT key; only
// the two local times and the two boolean flags have defaults.
std::vector<ColumnDef> bookkeeping(int version)
{
    // Up to version 3 the local-time defaults are the fixed kVersion3Time instant; from version 4
    // they are the time of the insert.
    const QString now = version <= 3 ? kVersion3Time : kNow;
    return {
        integer(QStringLiteral("id"), false, QStringLiteral("PRIMARY KEY AUTOINCREMENT")),
        integer(QStringLiteral("server_id"), true),
        text(QStringLiteral("server_document_id"), true),
        integer(QStringLiteral("created_at_local"), false, {}, now),
        integer(QStringLiteral("updated_at_local"), false, {}, now),
        integer(QStringLiteral("created_at_server"), true),
        integer(QStringLiteral("updated_at_server"), true),
        boolean(QStringLiteral("is_deleted")),
        boolean(QStringLiteral("to_export")),
    };
}

// Bookkeeping goes first and the table's own columns after it, which keeps the order that
// KELVORA_BOOKKEEPING_COLUMNS expects at the head of each entity list.
TableDef entity(int version, const QString &name, std::vector<ColumnDef> own)
{
    TableDef table{name, bookkeeping(version), {}};
    table.columns.insert(table.columns.end(), own.begin(), own.end());
    return table;
}

// A link table has only its two non-null references and a table-level primary key on the pair, so
// a given pair can be stored only once.
TableDef link(const QString &name, const QString &first, const QString &firstTable, const QString &second,
              const QString &secondTable)
{
    return TableDef{
        name, {reference(first, false, firstTable), reference(second, false, secondTable)}, {first, second}};
}

// configuration appears from version 4 and firmware_version from 6, both NOT NULL with '' as the
// default so inserts may omit them. At version 3, for instance, the table has the bookkeeping
// columns plus name and address only.
TableDef controlBoardEntry(int v)
{
    std::vector<ColumnDef> own{text(QStringLiteral("name"), false), text(QStringLiteral("address"), false)};
    if (v >= 4)
        own.push_back(text(QStringLiteral("configuration"), false, {}, QStringLiteral("''")));
    if (v >= 6)
        own.push_back(text(QStringLiteral("firmware_version"), false, {}, QStringLiteral("''")));
    return entity(v, QStringLiteral("control_board_entry"), own);
}

TableDef controlBoardModel(int v)
{
    return entity(v, QStringLiteral("control_board_model"),
                  {text(QStringLiteral("external_code"), false, QStringLiteral("UNIQUE")),
                   text(QStringLiteral("settings"), false), text(QStringLiteral("name"), false)});
}

// This table exists only up to version 3. It has its own id and local times, but no server columns
// or flags, and its time defaults are fixed to kVersion3Time.
TableDef controlBoardConfigurations()
{
    return TableDef{QStringLiteral("control_board_configurations"),
                    {integer(QStringLiteral("id"), false, QStringLiteral("PRIMARY KEY AUTOINCREMENT")),
                     text(QStringLiteral("name"), false), text(QStringLiteral("configuration"), false),
                     integer(QStringLiteral("created_at_local"), false, {}, kVersion3Time),
                     integer(QStringLiteral("updated_at_local"), false, {}, kVersion3Time)},
                    {}};
}

// has_cloud is added from version 5. email is UNIQUE and role is stored as TEXT.
TableDef user(int v)
{
    std::vector<ColumnDef> own{text(QStringLiteral("username"), false),
                               boolean(QStringLiteral("active")),
                               text(QStringLiteral("firstname"), false),
                               text(QStringLiteral("lastname"), false),
                               text(QStringLiteral("email"), false, QStringLiteral("UNIQUE")),
                               text(QStringLiteral("role"), false)};
    if (v >= 5)
        own.push_back(boolean(QStringLiteral("has_cloud")));
    return entity(v, QStringLiteral("user"), own);
}

// The same in every version; the UNIQUE entity column gives at most one sync row per entity.
TableDef syncStatus()
{
    return TableDef{QStringLiteral("sync_status"),
                    {integer(QStringLiteral("id"), false, QStringLiteral("PRIMARY KEY AUTOINCREMENT")),
                     text(QStringLiteral("entity"), false, QStringLiteral("UNIQUE")),
                     integer(QStringLiteral("last_sync_server"), true),
                     integer(QStringLiteral("last_sync_local"), true)},
                    {}};
}

// This is the only difference between versions 15 and 16. From 16 the nullable reference is
// control_board_model, before that control_board_entry, and because the column name follows the
// target, the two row types differ in one member.
TableDef gateways(int v)
{
    return entity(
        v, QStringLiteral("gateways"),
        {text(QStringLiteral("gateway_id"), false, QStringLiteral("UNIQUE")),
         v >= 16 ? reference(QStringLiteral("control_board_model"), true, QStringLiteral("control_board_model"))
                 : reference(QStringLiteral("control_board_entry"), true, QStringLiteral("control_board_entry"))});
}

TableDef memoryType(int v)
{
    return entity(v, QStringLiteral("memory_type"),
                  {integer(QStringLiteral("size"), false), text(QStringLiteral("type"), false)});
}

// address is NOT NULL up to version 10 and nullable from 11; is_blocked exists from 13. So
// memory(10) yields name, a NOT NULL address, memory_type and user.
TableDef memory(int v)
{
    std::vector<ColumnDef> own{text(QStringLiteral("name"), false), text(QStringLiteral("address"), v >= 11),
                               reference(QStringLiteral("memory_type"), false, QStringLiteral("memory_type")),
                               reference(QStringLiteral("user"), false, QStringLiteral("user"))};
    if (v >= 13)
        own.push_back(boolean(QStringLiteral("is_blocked")));
    return entity(v, QStringLiteral("memory"), own);
}

// schemaTables adds this table only for versions 7 to 13.
TableDef remoteGroup(int v)
{
    return entity(v, QStringLiteral("remote_group"), {text(QStringLiteral("name"), false)});
}

// counter is absent before 8, NOT NULL at exactly 8 and nullable from 9. The memory reference
// lasts to version 8 and remote_group to 13. remote(16) gives name, code, a nullable counter and
// type. remote(8) adds memory and remote_group after type.
TableDef remote(int v)
{
    std::vector<ColumnDef> own{text(QStringLiteral("name"), false), text(QStringLiteral("code"), false)};
    if (v == 8)
        own.push_back(text(QStringLiteral("counter"), false));
    else if (v >= 9)
        own.push_back(text(QStringLiteral("counter"), true));
    own.push_back(text(QStringLiteral("type"), false));
    if (v <= 8)
        own.push_back(reference(QStringLiteral("memory"), false, QStringLiteral("memory")));
    if (v <= 13)
        own.push_back(reference(QStringLiteral("remote_group"), true, QStringLiteral("remote_group")));
    return entity(v, QStringLiteral("remote"), own);
}

// memory is added at version 10, and from 12 both links are nullable. So remoteButton(11) has NOT
// NULL remote and memory references.
TableDef remoteButton(int v)
{
    std::vector<ColumnDef> own{integer(QStringLiteral("order"), false), integer(QStringLiteral("channel"), false)};
    const bool nullableLinks = v >= 12;
    own.push_back(reference(QStringLiteral("remote"), nullableLinks, QStringLiteral("remote")));
    if (v >= 10)
        own.push_back(reference(QStringLiteral("memory"), nullableLinks, QStringLiteral("memory")));
    return entity(v, QStringLiteral("remote_button"), own);
}

TableDef file(int v)
{
    return entity(v, QStringLiteral("file"),
                  {text(QStringLiteral("path"), false), text(QStringLiteral("scope"), false)});
}

} // namespace

// Renders the name, the type and the nullability, then DEFAULT and the constraint when present.
// For example, text("email", false, "UNIQUE") gives "email" TEXT NOT NULL UNIQUE. Quoting the name
// lets keywords such as order serve as column names.
QString ColumnDef::definition() const
{
    QString sql = QLatin1Char('"') + name + QStringLiteral("\" ") + type +
                  (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!defaultValue.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + defaultValue;
    if (!constraint.isEmpty())
        sql += QLatin1Char(' ') + constraint;
    return sql;
}

// Linear search that returns nullptr for an unknown name. The pointer refers into columns, so it
// stays valid only while this TableDef and its vector are unchanged.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns) {
        if (c.name == columnName)
            return &c;
    }
    return nullptr;
}

// Column definitions come first, then a PRIMARY KEY clause, which only link tables have. IF NOT
// EXISTS makes the statement do nothing when the table already exists, even if that table has
// different columns.
QString TableDef::createStatement() const
{
    QStringList parts;
    for (const ColumnDef &c : columns)
        parts << c.definition();
    if (!primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString &k : primaryKey)
            keys << QLatin1Char('"') + k + QLatin1Char('"');
        parts << QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + name + QStringLiteral("\" (") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// Throws invalid_argument for versions outside 2 to kSchemaVersion. Each table is placed after
// every table its references point to, for example memory_type before memory and remote before
// remote_button.
std::vector<TableDef> schemaTables(int v)
{
    if (v < 2 || v > kSchemaVersion)
        throw std::invalid_argument("No schema version " + std::to_string(v));
    std::vector<TableDef> tables{controlBoardEntry(v), controlBoardModel(v)};
    if (v <= 3)
        tables.push_back(controlBoardConfigurations());
    tables.push_back(user(v));
    tables.push_back(link(QStringLiteral("control_board_entry_user_relation"), QStringLiteral("control_board_entry"),
                          QStringLiteral("control_board_entry"), QStringLiteral("user"), QStringLiteral("user")));
    tables.push_back(link(QStringLiteral("control_board_entry_model_relation"), QStringLiteral("control_board_entry"),
                          QStringLiteral("control_board_entry"), QStringLiteral("control_board_model"),
                          QStringLiteral("control_board_model")));
    tables.push_back(syncStatus());
    if (v >= 3)
        tables.push_back(gateways(v));
    if (v >= 7) {
        tables.push_back(memoryType(v));
        tables.push_back(memory(v));
        if (v <= 13)
            tables.push_back(remoteGroup(v));
        tables.push_back(remote(v));
        tables.push_back(remoteButton(v));
    }
    if (v >= 9)
        tables.push_back(link(QStringLiteral("memory_remote_relation"), QStringLiteral("memory"),
                              QStringLiteral("memory"), QStringLiteral("remote"), QStringLiteral("remote")));
    if (v >= 15)
        tables.push_back(file(v));
    return tables;
}

namespace {
// An unknown name throws logic_error instead of returning a null result.
const TableDef &tableOf(const std::vector<TableDef> &tables, const QString &name)
{
    for (const TableDef &t : tables) {
        if (t.name == name)
            return t;
    }
    throw std::logic_error("No table " + name.toStdString() + " in the schema");
}
} // namespace

const TableDef &currentTable(const QString &name)
{
    // The list is built only on the first call. C++ runs this initialization once even with
    // concurrent callers, and the returned reference lasts for the rest of the program.
    static const std::vector<TableDef> tables = schemaTables(kSchemaVersion);
    return tableOf(tables, name);
}

const TableDef &previousTable(const QString &name)
{
    static const std::vector<TableDef> tables = schemaTables(kPreviousSchemaVersion);
    return tableOf(tables, name);
}

// Drops each underscore and uppercases the next character, so "server_document_id" becomes
// "serverDocumentId". Repeated underscores act as one, a trailing underscore vanishes, and a
// leading one uppercases the first letter.
QString memberName(const QString &sqlName)
{
    QString out;
    out.reserve(sqlName.size());
    bool upper = false;
    for (QChar ch : sqlName) {
        if (ch == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        out += upper ? ch.toUpper() : ch;
        upper = false;
    }
    return out;
}

} // namespace kelvora
