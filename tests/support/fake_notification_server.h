#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace kelvora::test {

// A freedesktop notification service on the test's private session bus that
// records what it is asked. Releases the bus name when it goes.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_DISABLE_COPY_MOVE(FakeNotificationServer)
public:
    struct Shown {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        uint id;
    };

    explicit FakeNotificationServer(QObject *parent = nullptr);
    ~FakeNotificationServer() override;
    bool isRegistered() const { return m_registered; }
    // Processes events until every call sent so far has reached this server.
    bool settle();

    QList<Shown> shown;
    QList<uint> closed;
    int capabilityQueries = 0;

public slots:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

private:
    bool m_registered = false;
    uint m_nextId = 1;
};

} // namespace kelvora::test
