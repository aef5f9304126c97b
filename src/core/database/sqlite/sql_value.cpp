/*
 * Compares column entries and turns a SqlValue into text, with "null" for the empty alternative.
 */
#include "core/database/sqlite/sql_value.h"

#include <cstring>

namespace kelvora {

bool ColumnEntry::operator==(const ColumnEntry &other) const
{
    // The names are compared by content rather than by pointer, so both must be non-null C
    // strings.
    return std::strcmp(name, other.name) == 0 && value == other.value;
}

QString sqlValueText(const SqlValue &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&value))
        return QString::number(*d);
    if (const auto *s = std::get_if<QString>(&value))
        return *s;
    return QStringLiteral("null");
}

} // namespace kelvora
