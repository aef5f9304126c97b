/*
 * Upgrades a SQLite file's schema one version at a time. For each step, upgradeSchema opens a
 * transaction and builds a Migrator over the table snapshot of the version the step produces.
 * runStep then issues that step's statements, chosen by the version it starts from, and the new
 * user_version is set in the same transaction. Column and table definitions always come from the
 * snapshot, so a step that adds a column creates it exactly as that version defines it.
 */
#include "core/database/migrations/schema_migrations.h"

#include <string>

#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/table_schema.h"

namespace kelvora {

UnknownMigrationError::UnknownMigrationError(int version)
    : std::invalid_argument("Unknown migration from " + std::to_string(version))
{
}

NewerSchemaError::NewerSchemaError(int stored, int supported)
    : std::runtime_error("The database file is at schema version " + std::to_string(stored) +
                         ", newer than the version " + std::to_string(supported) + " this build reads")
{
}

namespace {

// The statements a step uses, against the snapshot of the version it produces.
class Migrator final {
public:
    // The snapshot belongs to the target version, not the current one: for the step from 6, that
    // is version 7.
    Migrator(SqliteConnection &connection, int target) : m_connection(connection), m_tables(schemaTables(target)) {}

    void createTable(const QString &name) { m_connection.exec(table(name).createStatement()); }
    void addColumn(const QString &tableName, const QString &column)
    {
        // Throws std::logic_error when the snapshot has no such column, so an unknown column
        // cannot silently turn into a wrong ALTER statement.
        addColumn(tableName, *requireColumn(tableName, column));
    }
    void addColumn(const QString &tableName, const ColumnDef &column)
    {
        m_connection.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2;").arg(tableName, column.definition()));
    }
    void dropColumn(const QString &tableName, const QString &column)
    {
        m_connection.exec(QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\";").arg(tableName, column));
    }
    // IF EXISTS lets a step drop a table that a file may never have had without failing.
    void dropTable(const QString &name) { m_connection.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\";").arg(name)); }
    void exec(const QString &sql) { m_connection.exec(sql); }

    const ColumnDef *requireColumn(const QString &tableName, const QString &column) const
    {
        const ColumnDef *def = table(tableName).column(column);
        if (!def)
            throw std::logic_error("No column " + column.toStdString() + " in " + tableName.toStdString());
        return def;
    }

private:
    // A linear search by name through the snapshot. It throws std::logic_error when no table
    // matches.
    const TableDef &table(const QString &name) const
    {
        for (const TableDef &t : m_tables) {
            if (t.name == name)
                return t;
        }
        throw std::logic_error("No table " + name.toStdString() + " in the snapshot");
    }

    SqliteConnection &m_connection;
    std::vector<TableDef> m_tables;
};

// A NOT NULL column without a default cannot be added to a table that holds
// rows: existing rows get `fill`, later versions replace the column anyway.
ColumnDef withFill(ColumnDef column, const QString &fill)
{
    // The column is taken by value, so the snapshot's own definition keeps no default.
    column.defaultValue = fill;
    return column;
}

// `from` is the version before the step, and the step produces from + 1. Any value without a case
// throws UnknownMigrationError.
void runStep(Migrator &m, int from)
{
    const QString entry = QStringLiteral("control_board_entry");
    switch (from) {
    case 2:
        m.createTable(QStringLiteral("gateways"));
        break;
    case 3:
        m.addColumn(entry, QStringLiteral("configuration"));
        m.dropTable(QStringLiteral("control_board_configurations"));
        break;
    case 4:
        m.addColumn(QStringLiteral("user"), QStringLiteral("has_cloud"));
        // Sets has_cloud to 0 on every user row that existed before the column did.
        m.exec(QStringLiteral("UPDATE \"user\" SET \"has_cloud\" = 0;"));
        break;
    case 5:
        m.addColumn(entry, QStringLiteral("firmware_version"));
        break;
    case 6:
        for (const char *table : {"memory_type", "memory", "remote_group", "remote", "remote_button"})
            m.createTable(QLatin1String(table));
        break;
    case 7:
        // Existing remotes receive the text '' as their counter.
        m.addColumn(
            QStringLiteral("remote"),
            withFill(*m.requireColumn(QStringLiteral("remote"), QStringLiteral("counter")), QStringLiteral("''")));
        break;
    case 8:
        m.createTable(QStringLiteral("memory_remote_relation"));
        // The new link table is created before remote.memory is dropped.
        m.dropColumn(QStringLiteral("remote"), QStringLiteral("memory"));
        break;
    case 9:
        m.addColumn(
            QStringLiteral("remote_button"),
            withFill(*m.requireColumn(QStringLiteral("remote_button"), QStringLiteral("memory")), QStringLiteral("0")));
        break;
    case 10:
        // Dropping and re-adding the column gives it the snapshot's definition, and it discards
        // the values it held.
        m.dropColumn(QStringLiteral("memory"), QStringLiteral("address"));
        m.addColumn(QStringLiteral("memory"), QStringLiteral("address"));
        break;
    case 11:
        // Both columns are dropped and then added back in the order remote, memory, taking their
        // definitions from the snapshot.
        m.dropColumn(QStringLiteral("remote_button"), QStringLiteral("remote"));
        m.dropColumn(QStringLiteral("remote_button"), QStringLiteral("memory"));
        m.addColumn(QStringLiteral("remote_button"), QStringLiteral("remote"));
        m.addColumn(QStringLiteral("remote_button"), QStringLiteral("memory"));
        break;
    case 12:
        m.addColumn(QStringLiteral("memory"), QStringLiteral("is_blocked"));
        break;
    case 13:
        // The remote tables are discarded whole, and remote is created again from the snapshot
        // after the dependent rows below are cleared.
        m.dropTable(QStringLiteral("remote_group"));
        m.dropTable(QStringLiteral("remote"));
        // Buttons and links of the discarded remotes would otherwise pass to the
        // new remotes that reuse their ids.
        m.exec(QStringLiteral("DELETE FROM \"remote_button\" WHERE \"remote\" IS NOT NULL;"));
        m.exec(QStringLiteral("DELETE FROM \"memory_remote_relation\";"));
        m.createTable(QStringLiteral("remote"));
        break;
    case 14:
        m.createTable(QStringLiteral("file"));
        break;
    case 15:
        m.dropColumn(QStringLiteral("gateways"), QStringLiteral("control_board_entry"));
        m.addColumn(QStringLiteral("gateways"), QStringLiteral("control_board_model"));
        break;
    default:
        throw UnknownMigrationError(from);
    }
}

} // namespace

void upgradeSchema(SqliteConnection &connection, int from, int to)
{
    // Only checked when there is work to do, so from == to returns without error. A start below 2,
    // or at or above kSchemaVersion, throws. For example, from 13 to 16 runs the steps from 13, 14
    // and 15.
    if (from < to && (from < 2 || from >= kSchemaVersion))
        throw UnknownMigrationError(from);
    for (int version = from; version < to; ++version) {
        connection.transaction([&] {
            // A new Migrator for each step, so every step sees its own target snapshot.
            Migrator migrator(connection, version + 1);
            runStep(migrator, version);
            // Inside the same transaction, so a failed step leaves both the schema and
            // user_version at the previous version.
            connection.setUserVersion(version + 1);
        });
    }
}

} // namespace kelvora
