/*
 * Puts a fake org.freedesktop.ScreenSaver on the session bus and checks ScreenSaverWakeLock
 * against it. Enable takes an Inhibit cookie and disable hands it back with UnInhibit. A disable
 * that runs before the enable's reply still gets the cookie released afterwards. With no service
 * registered, neither call throws.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "core/platform/screen_saver_wake_lock.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// The desktop's screen saver on the test's private session bus.
class FakeScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
    Q_DISABLE_COPY_MOVE(FakeScreenSaver)
public:
    FakeScreenSaver()
    {
        // Registers both the service name and the object path the wake lock addresses. registered
        // is true only when both succeed, and the first test asserts it before relying on the
        // fake.
        QDBusConnection bus = QDBusConnection::sessionBus();
        registered = bus.registerService(ScreenSaverWakeLock::serviceName) &&
                     bus.registerObject(ScreenSaverWakeLock::objectPath, this, QDBusConnection::ExportAllSlots);
    }
    ~FakeScreenSaver() override
    {
        // Unregistering in the destructor keeps the service off the bus for any later test, such
        // as the one that expects no screen saver.
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(ScreenSaverWakeLock::objectPath);
        bus.unregisterService(ScreenSaverWakeLock::serviceName);
    }

    bool registered = false;
    // calls records each request in order, while held lists the cookies handed out and not yet
    // returned.
    QStringList calls;
    QList<uint> held;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        // The reason text itself is not recorded, only a " +" when it is non-empty, which is why
        // the expected entry reads "Inhibit Kelvora +".
        calls.append(QStringLiteral("Inhibit ") + application + (reason.isEmpty() ? QString() : QStringLiteral(" +")));
        held.append(m_next);
        // Cookies count up from 41: the first Inhibit returns 41, the next 42.
        return m_next++;
    }
    void UnInhibit(uint cookie)
    {
        calls.append(QStringLiteral("UnInhibit %1").arg(cookie));
        held.removeAll(cookie);
    }

private:
    uint m_next = 41;
};

class ScreenSaverWakeLockTest : public test::KelvoraTest {};

TEST_F(ScreenSaverWakeLockTest, HoldsTheScreenSaverOffUntilReleased)
{
    FakeScreenSaver screenSaver;
    ASSERT_TRUE(screenSaver.registered);
    ScreenSaverWakeLock wakeLock;

    test::runTask(wakeLock.enable());
    EXPECT_TRUE(wakeLock.isEnabled());
    EXPECT_EQ(screenSaver.held, QList<uint>{41});
    test::runTask(wakeLock.disable());
    EXPECT_FALSE(wakeLock.isEnabled());
    // held is polled with waitUntil rather than read at once after disable returns.
    ASSERT_TRUE(test::waitUntil([&] { return screenSaver.held.isEmpty(); }));
    EXPECT_EQ(screenSaver.calls, (QStringList{"Inhibit Kelvora +", "UnInhibit 41"}));
}

TEST_F(ScreenSaverWakeLockTest, AReleaseBeforeTheHoldArrivesGivesTheHoldBack)
{
    FakeScreenSaver screenSaver;
    ScreenSaverWakeLock wakeLock;
    // enable is started but not awaited, so disable runs before the Inhibit reply. Once that reply
    // lands, the cookie is handed back: two calls in all and nothing held.
    auto enabling = wakeLock.enable();
    test::runTask(wakeLock.disable());
    test::runTask(std::move(enabling));
    ASSERT_TRUE(test::waitUntil([&] { return screenSaver.calls.size() == 2; }));
    EXPECT_TRUE(screenSaver.held.isEmpty());
    EXPECT_FALSE(wakeLock.isEnabled());
}

TEST_F(ScreenSaverWakeLockTest, WithoutAScreenSaverTheGuardedWorkStillRuns)
{
    // Precondition: no fake is registered in this test, so both calls meet a missing service.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(ScreenSaverWakeLock::serviceName));
    ScreenSaverWakeLock wakeLock;
    EXPECT_NO_THROW(test::runTask(wakeLock.enable()));
    EXPECT_NO_THROW(test::runTask(wakeLock.disable()));
    EXPECT_FALSE(wakeLock.isEnabled());
}

} // namespace
} // namespace kelvora

#include "screen_saver_wake_lock_test.moc"
