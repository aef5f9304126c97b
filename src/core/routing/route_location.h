#pragma once

#include <QList>
#include <QString>

#include "core/routing/page_route_info.h"
#include "core/routing/route_definition.h"

class QUrl;

namespace kelvora {

// The location a deep link asks for: "kelvora://reset-password?code=A1" gives
// "/reset-password?code=A1"; a link of another scheme gives its path.
QString linkLocation(const QUrl &link);

// The routes of the table that a location ("/reset-password?code=A1") opens.
// A location that matches no route, or names a route that needs arguments,
// throws NavigationFailure.
QList<PageRouteInfo> routesAtLocation(const QList<RouteDefinition> &routes, const QString &location);

} // namespace kelvora
