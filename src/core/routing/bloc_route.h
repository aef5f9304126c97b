#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

#include "core/routing/page_route_info.h"

namespace kelvora {

// A route whose screen works on a state holder that an earlier screen owns:
// the record holds it weakly, so a screen left on the stack after its owner
// closed sees a null pointer instead of a dangling one.
template <class Bloc, const char *ClassName>
struct BlocRouteArgs final : RouteArgsRecord<BlocRouteArgs<Bloc, ClassName>> {
    BlocRouteArgs(std::optional<QString> key, Bloc *bloc) : key(std::move(key)), bloc(bloc) {}
    std::optional<QString> key;
    QPointer<Bloc> bloc;
    bool operator==(const BlocRouteArgs &o) const { return key == o.key && bloc == o.bloc; }
    std::size_t hash() const override
    {
        return route_args::combine(route_args::hashText(key), std::hash<const void *>{}(bloc.data()));
    }
    QString toString() const override
    {
        return QString::fromLatin1(ClassName) + QStringLiteral("{key: ") + route_args::keyText(key) +
               QStringLiteral(", bloc: ") + (bloc ? QStringLiteral("set") : QStringLiteral("none")) + QLatin1Char('}');
    }
};

template <class Bloc, const char *ClassName, const char *RouteName> struct BlocRoute final : PageRouteInfo {
    using Args = BlocRouteArgs<Bloc, ClassName>;
    static inline const QString name = QString::fromLatin1(RouteName);
    explicit BlocRoute(Bloc *bloc, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<Args>(std::move(key), bloc))
    {
    }
};

} // namespace kelvora
