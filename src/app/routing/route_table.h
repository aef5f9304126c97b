#pragma once

#include <QList>
#include <QString>

#include "core/config/build_variant.h"
#include "core/routing/route_definition.h"

namespace kelvora {

// The route table of a build, in its fixed order, as a new list on every call.
QList<RouteDefinition> appRouteTable(BuildVariant variant);

// "/" followed by the name in kebab case: "HomeRoute" gives "/home-route".
QString defaultRoutePath(const QString &routeName);

} // namespace kelvora
