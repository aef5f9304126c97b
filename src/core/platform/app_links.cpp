/*
 * Keeps one process-wide deep-link hub. It filters arguments down to valid links of the
 * application's scheme and hands each delivered link on or queues it.
 */
#include "core/platform/app_links.h"

#include <QMetaMethod>

namespace kelvora {

AppLinks &AppLinks::instance()
{
    static AppLinks links;
    return links;
}

QList<QUrl> AppLinks::linksFromArguments(const QStringList &arguments)
{
    QList<QUrl> links;
    for (const QString &argument : arguments) {
        const QUrl link(argument, QUrl::StrictMode);
        if (link.isValid() && link.scheme() == scheme)
            links.append(link);
    }
    return links;
}

void AppLinks::deliver(const QUrl &link)
{
    // A link is queued only while nothing is connected to linkReceived, so a connected listener
    // gets it at once and it never lands in the queue too.
    if (isSignalConnected(QMetaMethod::fromSignal(&AppLinks::linkReceived)))
        emit linkReceived(link);
    else
        m_pending.append(link);
}

} // namespace kelvora
