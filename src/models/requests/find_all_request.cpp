/*
 * Builds the query parameter list for a page request and looks up single filters. A filter whose
 * value is null counts as not given.
 */
#include "models/requests/find_all_request.h"

namespace kelvora {

namespace {
// Replaces the value of the first entry with this name in place and keeps its position; otherwise
// it appends a new entry. So a filter named offset overrides the page offset.
void put(QueryParameters &parameters, const QString &name, const QVariant &value)
{
    for (auto &entry : parameters) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    parameters.append({name, value});
}
} // namespace

QueryParameters FindAllRequest::toJson() const
{
    QueryParameters parameters;
    parameters.append({QStringLiteral("offset"), offset});
    if (limit)
        parameters.append({QStringLiteral("limit"), *limit});
    for (const auto &[name, value] : filters) {
        if (!value.isNull())
            put(parameters, name, value);
    }
    return parameters;
}

QVariant FindAllRequest::filter(const QString &name) const
{
    for (const auto &[key, value] : filters) {
        if (key == name && !value.isNull())
            return value;
    }
    return {};
}

} // namespace kelvora
