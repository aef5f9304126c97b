// Feeds what another program on the desktop can send: the bytes of a second
// start's hand-over message, and a kelvora:// link. A message is refused or read
// whole, and what is read is written back to the same arguments; every argument
// that is a link of the application reaches the route table of either build,
// which opens routes or refuses it with NavigationFailure.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QStringList>
#include <QUrl>

#include "app/routing/route_table.h"
#include "core/platform/app_links.h"
#include "core/routing/navigation_failure.h"
#include "core/routing/route_location.h"
#include "handover_message.h"

using namespace kelvora;
namespace handover = kelvora::host::handover;

namespace {

void openLinks(const QStringList &arguments)
{
    static const QList<RouteDefinition> tables[] = {appRouteTable(BuildVariant::current),
                                                    appRouteTable(BuildVariant::previous)};
    for (const QUrl &link : AppLinks::linksFromArguments(arguments)) {
        if (!link.isValid() || link.scheme() != AppLinks::scheme)
            std::abort();
        const QString location = linkLocation(link);
        for (const QList<RouteDefinition> &routes : tables) {
            try {
                if (routesAtLocation(routes, location).isEmpty())
                    std::abort(); // a location opens a route or is refused
            } catch (const NavigationFailure &) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The input as one argument of the command line.
    openLinks({QString::fromUtf8(bytes)});

    // The input as a message on the socket.
    const handover::Received received = handover::read(bytes);
    if (received.status != handover::Received::Status::complete)
        return 0;
    if (received.arguments.size() > handover::maxArguments)
        std::abort();
    std::vector<std::string> arguments;
    QStringList texts;
    for (const QByteArray &argument : received.arguments) {
        arguments.push_back(argument.toStdString());
        texts.append(QString::fromUtf8(argument));
    }
    // Written again it may grow past the bound (a byte that is no UTF-8 becomes three); within it, it reads back.
    if (const std::optional<QByteArray> again = handover::encode(arguments)) {
        const handover::Received reread = handover::read(*again);
        if (reread.status != handover::Received::Status::complete || reread.arguments != received.arguments)
            std::abort();
    }
    openLinks(texts);
    return 0;
}
