#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QVariant>

namespace kelvora {

// Name and value pairs in insertion order (query parameters keep it).
using QueryParameters = QList<std::pair<QString, QVariant>>;

// One page of a list, local or remote. offset is the page index from 0; the
// local database also takes -1 for every row. A filter whose value is null
// counts as absent.
struct FindAllRequest {
    int offset = 0;
    std::optional<int> limit;
    QueryParameters filters;

    // "offset", "limit" when set, then the non-null filters in order; a filter
    // named "offset" or "limit" replaces that entry. Values keep their type.
    QueryParameters toJson() const;

    // The filter's value, or a null QVariant when absent or null.
    QVariant filter(const QString &name) const;
};

} // namespace kelvora
