/*
 * Implements the recording notification service. The constructor exports this object's slots at
 * the fixed path and claims the service name, and the destructor gives both back. Notify and
 * CloseNotification append to the shown and closed lists that tests read. settle waits for queued
 * calls by sending its own call over the bus and checking whether those lists keep growing.
 */
#include "support/fake_notification_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include "support/run_task.h"

namespace kelvora::test {

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Registration is true only when both the export and the name claim succeed, and the name is
    // claimed only once the export has worked.
    m_registered =
        bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) && bus.registerService(serviceName);
}

FakeNotificationServer::~FakeNotificationServer()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

uint FakeNotificationServer::Notify(const QString &app_name, uint replaces_id, const QString &, const QString &summary,
                                    const QString &body, const QStringList &, const QVariantMap &, int)
{
    // A non-zero replaces_id is returned as the id, while new notifications get 1, 2, 3 and so on
    // from m_nextId.
    const uint id = replaces_id != 0 ? replaces_id : m_nextId++;
    shown.append({app_name, replaces_id, summary, body, id});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    closed.append(id);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++capabilityQueries;
    return {QStringLiteral("body"), QStringLiteral("body-markup")};
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    vendor = QStringLiteral("Kelvora tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

bool FakeNotificationServer::settle()
{
    // Calls on one connection arrive in the order sent, so a call answered
    // here means every earlier one was; a round that adds nothing means no
    // answer led to a further call.
    for (int round = 0; round < 20; ++round) {
        const qsizetype seen = shown.size() + closed.size();
        const QDBusPendingCall marker = QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(serviceName, objectPath, QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("GetServerInformation")));
        // If the marker call never finishes within waitUntil's wait, settling fails.
        if (!waitUntil([&] { return marker.isFinished(); }))
            return false;
        if (shown.size() + closed.size() == seen)
            return true;
    }
    // Twenty rounds that each saw new calls end in failure.
    return false;
}

} // namespace kelvora::test
