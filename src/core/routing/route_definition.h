#pragma once

#include <QString>

namespace kelvora {

// One row of the route table; the application gives the router its table.
struct RouteDefinition {
    QString name;
    QString path;
    bool guarded = false;
    // Routes opened by code with an argument record; a location can not carry one.
    bool needsArgs = false;

    bool operator==(const RouteDefinition &) const = default;
};

} // namespace kelvora
