/*
 * Declares the route objects that screens navigate with and the argument records they carry. Each
 * route is a PageRouteInfo named after its own type; routes with data build a shared argument
 * record giving equality, a hash and a printable form. Plain routes come from one macro, and the
 * id-only records and routes come from templates keyed by named character arrays.
 */
#pragma once

#include <optional>

#include <QString>

#include "core/routing/page_route_info.h"

namespace kelvora {

// What screens navigate with: the route objects and their argument records.
// The table that gives each route its path and guard is the application's.

// ---- Argument records -------------------------------------------------------

struct EmailSentRouteArgs final : RouteArgsRecord<EmailSentRouteArgs> {
    EmailSentRouteArgs(std::optional<QString> key, QString subtitle)
        : key(std::move(key)), subtitle(std::move(subtitle))
    {
    }
    std::optional<QString> key;
    QString subtitle;
    bool operator==(const EmailSentRouteArgs &o) const { return key == o.key && subtitle == o.subtitle; }
    std::size_t hash() const override;
    QString toString() const override;
};

struct ResetPasswordRouteArgs final : RouteArgsRecord<ResetPasswordRouteArgs> {
    ResetPasswordRouteArgs(std::optional<QString> key, std::optional<QString> code)
        : key(std::move(key)), code(std::move(code))
    {
    }
    std::optional<QString> key;
    std::optional<QString> code;
    bool operator==(const ResetPasswordRouteArgs &o) const { return key == o.key && code == o.code; }
    std::size_t hash() const override;
    QString toString() const override;
};

// The records that carry only a local row id share one shape.
template <const char *ClassName> struct IdRouteArgs final : RouteArgsRecord<IdRouteArgs<ClassName>> {
    IdRouteArgs(std::optional<QString> key, int id) : key(std::move(key)), id(id) {}
    std::optional<QString> key;
    int id = 0;
    bool operator==(const IdRouteArgs &o) const { return key == o.key && id == o.id; }
    std::size_t hash() const override { return route_args::combine(route_args::hashText(key), std::hash<int>{}(id)); }
    QString toString() const override
    {
        // Example: MemoriesDetailRouteArgs with no key and id 7 prints
        // "MemoriesDetailRouteArgs{key: null, id: 7}".
        return QString::fromLatin1(ClassName) + QStringLiteral("{key: ") + route_args::keyText(key) +
               QStringLiteral(", id: ") + QString::number(id) + QLatin1Char('}');
    }
};

namespace route_names {
// inline constexpr arrays give each name one address in every translation unit, as template
// arguments require; since each array is a different argument, the detail and edit records are
// different types though equal in shape.
inline constexpr char controlBoardsEntriesDetailArgs[] = "ControlBoardsEntriesDetailRouteArgs";
inline constexpr char controlBoardsEntriesEditArgs[] = "ControlBoardsEntriesEditRouteArgs";
inline constexpr char memoriesDetailArgs[] = "MemoriesDetailRouteArgs";
inline constexpr char memoriesEditArgs[] = "MemoriesEditRouteArgs";
inline constexpr char controlBoardsEntriesDetail[] = "ControlBoardsEntriesDetailRoute";
inline constexpr char controlBoardsEntriesEdit[] = "ControlBoardsEntriesEditRoute";
inline constexpr char memoriesDetail[] = "MemoriesDetailRoute";
inline constexpr char memoriesEdit[] = "MemoriesEditRoute";
} // namespace route_names

using ControlBoardsEntriesDetailRouteArgs = IdRouteArgs<route_names::controlBoardsEntriesDetailArgs>;
using ControlBoardsEntriesEditRouteArgs = IdRouteArgs<route_names::controlBoardsEntriesEditArgs>;
using MemoriesDetailRouteArgs = IdRouteArgs<route_names::memoriesDetailArgs>;
using MemoriesEditRouteArgs = IdRouteArgs<route_names::memoriesEditArgs>;

struct RemoteButtonAssociationRouteArgs final : RouteArgsRecord<RemoteButtonAssociationRouteArgs> {
    RemoteButtonAssociationRouteArgs(std::optional<QString> key, int buttonNumber, int channelNumber)
        : key(std::move(key)), buttonNumber(buttonNumber), channelNumber(channelNumber)
    {
    }
    std::optional<QString> key;
    int buttonNumber = 0;
    int channelNumber = 0;
    bool operator==(const RemoteButtonAssociationRouteArgs &o) const
    {
        return key == o.key && buttonNumber == o.buttonNumber && channelNumber == o.channelNumber;
    }
    std::size_t hash() const override;
    QString toString() const override;
};

// ---- Route objects ----------------------------------------------------------

#define KELVORA_PLAIN_ROUTE(Name)                                                                                      \
    struct Name final : PageRouteInfo {                                                                                \
        static inline const QString name = QStringLiteral(#Name);                                                      \
        Name() : PageRouteInfo(name) {}                                                                                \
    }

// Each plain route is named by its own identifier as a string, here "HomeRoute", and carries no
// arguments.
KELVORA_PLAIN_ROUTE(HomeRoute);
KELVORA_PLAIN_ROUTE(WelcomeRoute);
KELVORA_PLAIN_ROUTE(LoginRoute);
KELVORA_PLAIN_ROUTE(RegisterRoute);
KELVORA_PLAIN_ROUTE(ForgotPasswordRoute);
KELVORA_PLAIN_ROUTE(EmailConfirmedRoute);
KELVORA_PLAIN_ROUTE(ControlBoardsDiscoveryBluetoothRoute);
KELVORA_PLAIN_ROUTE(ControlBoardsDiscoveryInternetRoute);
KELVORA_PLAIN_ROUTE(ControlBoardsEntriesListRoute);
KELVORA_PLAIN_ROUTE(SettingsAccountRoute);
KELVORA_PLAIN_ROUTE(SettingsRemotesConfigurationRoute);
KELVORA_PLAIN_ROUTE(SettingsRoute);
KELVORA_PLAIN_ROUTE(LocaleRoute);
KELVORA_PLAIN_ROUTE(SyncRoute);
KELVORA_PLAIN_ROUTE(SplashRoute);
KELVORA_PLAIN_ROUTE(MemoriesListRoute);

#undef KELVORA_PLAIN_ROUTE

struct EmailSentRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("EmailSentRoute");
    // The subtitle comes first here, while the record is built with the key first.
    explicit EmailSentRoute(QString subtitle, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<EmailSentRouteArgs>(std::move(key), std::move(subtitle)))
    {
    }
};

struct ResetPasswordRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ResetPasswordRoute");
    // Both parts are optional, so ResetPasswordRoute() builds a record with no code and no key.
    explicit ResetPasswordRoute(std::optional<QString> code = {}, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ResetPasswordRouteArgs>(std::move(key), std::move(code)))
    {
    }
};

template <class Args, const char *RouteName> struct IdRoute final : PageRouteInfo {
    // The name is copied from RouteName, so MemoriesDetailRoute is named "MemoriesDetailRoute".
    static inline const QString name = QString::fromLatin1(RouteName);
    explicit IdRoute(int id, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<Args>(std::move(key), id))
    {
    }
};

using ControlBoardsEntriesDetailRoute =
    IdRoute<ControlBoardsEntriesDetailRouteArgs, route_names::controlBoardsEntriesDetail>;
using ControlBoardsEntriesEditRoute = IdRoute<ControlBoardsEntriesEditRouteArgs, route_names::controlBoardsEntriesEdit>;
using MemoriesDetailRoute = IdRoute<MemoriesDetailRouteArgs, route_names::memoriesDetail>;
using MemoriesEditRoute = IdRoute<MemoriesEditRouteArgs, route_names::memoriesEdit>;

// Awaited for the chosen channel (an integer) or none.
struct RemoteButtonAssociationRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("RemoteButtonAssociationRoute");
    // The record takes the key first, then the button and channel numbers.
    RemoteButtonAssociationRoute(int buttonNumber, int channelNumber, std::optional<QString> key = {})
        : PageRouteInfo(name,
                        std::make_shared<RemoteButtonAssociationRouteArgs>(std::move(key), buttonNumber, channelNumber))
    {
    }
};

} // namespace kelvora
