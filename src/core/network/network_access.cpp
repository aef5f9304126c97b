/*
 * Creates the process-wide network manager on first use, as a child of the application object.
 */
#include "core/network/network_access.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace kelvora {

QNetworkAccessManager &networkAccessManager()
{
    // QPointer turns null when the manager is deleted, so the next call creates another.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        auto *app = QCoreApplication::instance();
        if (!app)
            throw std::logic_error("The application object must exist before any network call");
        manager = new QNetworkAccessManager(app);
    }
    return *manager;
}

} // namespace kelvora
