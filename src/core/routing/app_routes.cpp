/*
 * Hashing and printing helpers for the route argument records; an absent key hashes to 0 and
 * prints as "null".
 */
#include "core/routing/app_routes.h"

#include <QHash>

namespace kelvora {

namespace route_args {

QString keyText(const std::optional<QString> &key)
{
    return key ? *key : QStringLiteral("null");
}

std::size_t combine(std::size_t seed, std::size_t value)
{
    // XOR, and since an absent key hashes to 0, an EmailSentRouteArgs with no key hashes to
    // qHash(subtitle) alone.
    return seed ^ value;
}

std::size_t hashText(const std::optional<QString> &text)
{
    return text ? qHash(*text) : 0;
}

} // namespace route_args

std::size_t EmailSentRouteArgs::hash() const
{
    return route_args::combine(route_args::hashText(key), qHash(subtitle));
}

QString EmailSentRouteArgs::toString() const
{
    return QStringLiteral("EmailSentRouteArgs{key: %1, subtitle: %2}").arg(route_args::keyText(key), subtitle);
}

std::size_t ResetPasswordRouteArgs::hash() const
{
    return route_args::combine(route_args::hashText(key), route_args::hashText(code));
}

QString ResetPasswordRouteArgs::toString() const
{
    return QStringLiteral("ResetPasswordRouteArgs{key: %1, code: %2}")
        .arg(route_args::keyText(key), code ? *code : QStringLiteral("null"));
}

std::size_t RemoteButtonAssociationRouteArgs::hash() const
{
    // The key, button and channel hashes are folded in turn, key first.
    return route_args::combine(route_args::combine(route_args::hashText(key), std::hash<int>{}(buttonNumber)),
                               std::hash<int>{}(channelNumber));
}

QString RemoteButtonAssociationRouteArgs::toString() const
{
    // The numbers are filled by chained arg calls after the key text.
    return QStringLiteral("RemoteButtonAssociationRouteArgs{key: %1, buttonNumber: %2, channelNumber: %3}")
        .arg(route_args::keyText(key))
        .arg(buttonNumber)
        .arg(channelNumber);
}

} // namespace kelvora
