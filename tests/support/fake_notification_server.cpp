#include "support/fake_notification_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace kelvora::test {

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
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

} // namespace kelvora::test
