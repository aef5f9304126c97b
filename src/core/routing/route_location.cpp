/*
 * Turns deep links into locations, and locations into navigation requests, by matching a
 * location's path against the route table; a query travels with whatever route it opens.
 */
#include "core/routing/route_location.h"

#include <optional>

#include <QMap>
#include <QUrl>
#include <QUrlQuery>

#include "core/platform/app_links.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigation_failure.h"

namespace kelvora {

QString linkLocation(const QUrl &link)
{
    QString location;
    // For the app's own scheme the host is read as the first path segment; any other scheme drops
    // its host.
    if (link.scheme() == AppLinks::scheme)
        location = link.host().isEmpty() ? link.path() : QLatin1Char('/') + link.host() + link.path();
    else
        location = link.path();
    if (!link.query().isEmpty())
        location += QLatin1Char('?') + link.query(QUrl::FullyEncoded);
    return location;
}

QList<PageRouteInfo> routesAtLocation(const QList<RouteDefinition> &routes, const QString &location)
{
    // Everything after the first '?' is the query; for a repeated key the last value wins, because
    // QMap::insert replaces.
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    const QString path = mark < 0 ? location : location.left(mark);
    QMap<QString, QString> query;
    if (mark >= 0) {
        for (const auto &[key, value] : QUrlQuery(location.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
            query.insert(key, value);
    }
    // The first row whose path is exactly equal wins; the path is compared as written.
    for (const RouteDefinition &def : routes) {
        if (def.path != path)
            continue;
        // The reset-password route is the one route here that gets an argument record from a
        // location: its code comes from the query and stays unset when the query has no code key.
        if (def.name == ResetPasswordRoute::name) {
            const std::optional<QString> code = query.contains(QStringLiteral("code"))
                                                    ? std::optional(query.value(QStringLiteral("code")))
                                                    : std::nullopt;
            return {PageRouteInfo(def.name, std::make_shared<ResetPasswordRouteArgs>(std::nullopt, code), query)};
        }
        if (def.needsArgs)
            throw NavigationFailure(QStringLiteral("%1 needs arguments and can not be opened by path").arg(def.name));
        // A route without arguments gets no record, and the parsed query still travels with the
        // request.
        return {PageRouteInfo(def.name, nullptr, query)};
    }
    throw NavigationFailure(QStringLiteral("No route matches the location %1").arg(path));
}

} // namespace kelvora
