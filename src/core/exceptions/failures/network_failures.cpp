/*
 * Builds the two cloud failures from the BASE_URL setting and the settings file it came from. When
 * no source path is known, ".env" is named instead.
 */
#include "core/exceptions/failures/network_failures.h"

#include <QUrl>

#include "core/config/env.h"

namespace kelvora {

CloudUnreachableFailure CloudUnreachableFailure::forConfiguredCloud(QString message)
{
    const QString configured = Env::value(QStringLiteral("BASE_URL")).trimmed();
    const QUrl url(configured);
    // A value without a scheme has no host to name: show it as written.
    QString host = url.host().isEmpty() ? configured : url.host();
    if (!url.host().isEmpty() && url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    // An empty setting is shown as "(empty)" rather than as blank text.
    if (host.isEmpty())
        host = QStringLiteral("(empty)");
    const QString file = Env::sourcePath().isEmpty() ? QStringLiteral(".env") : Env::sourcePath();
    return {std::move(message), host, file};
}

CloudPageNotFoundFailure CloudPageNotFoundFailure::forConfiguredCloud(QString message, QString address,
                                                                      const QString &path)
{
    if (address.isEmpty()) {
        address = Env::value(QStringLiteral("BASE_URL")).trimmed();
        // Trailing slashes are dropped so that the joined path has exactly one slash; a base
        // ending in "/" plus "api/x" ends in "/api/x".
        while (address.endsWith(u'/'))
            address.chop(1);
        if (!path.isEmpty())
            address += path.startsWith(u'/') ? path : QLatin1Char('/') + path;
    }
    const QString file = Env::sourcePath().isEmpty() ? QStringLiteral(".env") : Env::sourcePath();
    return {std::move(message), address, file};
}

} // namespace kelvora
