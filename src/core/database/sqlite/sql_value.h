#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <QString>

namespace kelvora {

// A value bound to or read from a statement: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

// The column values of one write, in column order.
struct ColumnEntry {
    const char *name;
    SqlValue value;
    bool operator==(const ColumnEntry &other) const;
};
using ColumnMap = std::vector<ColumnEntry>;

QString sqlValueText(const SqlValue &value);

} // namespace kelvora
