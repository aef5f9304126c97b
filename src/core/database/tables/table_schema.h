#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace kelvora {

// One column as the schema declares it.
struct ColumnDef {
    QString name;
    QString type; // INTEGER or TEXT
    bool nullable = false;
    QString defaultValue; // written after DEFAULT; empty when none
    QString constraint;   // written unchanged after the rest; empty when none

    bool isAutoIncrement() const { return constraint.contains(QLatin1String("AUTOINCREMENT")); }
    // An insert must supply it: NOT NULL without a default, and not the row id.
    bool isRequired() const { return !nullable && defaultValue.isEmpty() && !isAutoIncrement(); }
    QString definition() const;
    bool operator==(const ColumnDef &) const = default;
};

// One table of one schema version.
struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey; // the key of a link table; empty where `id` is the key

    const ColumnDef *column(const QString &columnName) const;
    QString createStatement() const;
};

inline constexpr int kSchemaVersion = 16;
// The earlier build stops here: its gateways point to board entries.
inline constexpr int kPreviousSchemaVersion = 15;

// The tables of a schema version (2 to 16) in their order of creation.
std::vector<TableDef> schemaTables(int version);
// A table of the current schema by name; a name outside it is a programming fault.
const TableDef &currentTable(const QString &name);
// The same for the earlier build's schema.
const TableDef &previousTable(const QString &name);

// The member name of a column: its SQL name in lower camel case.
QString memberName(const QString &sqlName);

} // namespace kelvora
