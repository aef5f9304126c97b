/*
 * Holds the screen saver off through the session bus's Inhibit and UnInhibit calls, keeping the
 * returned cookie while the inhibition is held. m_enabled records the last request and the cookie
 * records what is actually held. As a result, an enable and a disable that overlap across awaits
 * end in the state asked for last.
 */
#include "core/platform/screen_saver_wake_lock.h"

#include <QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace kelvora {

namespace {
// With QtFatalMsg as the default level, warnings in this category show only when logging rules
// enable them.
Q_LOGGING_CATEGORY(lcWakeLock, "kelvora.wake_lock", QtFatalMsg)

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(ScreenSaverWakeLock::serviceName, ScreenSaverWakeLock::objectPath,
                                          ScreenSaverWakeLock::serviceName, method);
}
} // namespace

QCoro::Task<> ScreenSaverWakeLock::enable()
{
    m_enabled = true;
    // A held cookie means the inhibition is already in place.
    if (m_cookie)
        co_return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Kelvora") << QStringLiteral("Writing to a board");
    QDBusPendingReply<uint> reply = bus.asyncCall(call);
    co_await reply;
    if (reply.isError()) {
        qCWarning(lcWakeLock) << "The screen saver cannot be held off:" << reply.error().message();
        co_return;
    }
    // Released meanwhile: give the inhibition straight back.
    if (!m_enabled) {
        QDBusMessage release = screenSaverCall(QStringLiteral("UnInhibit"));
        release << reply.value();
        bus.asyncCall(release);
        co_return;
    }
    m_cookie = reply.value();
}

QCoro::Task<> ScreenSaverWakeLock::disable()
{
    m_enabled = false;
    if (!m_cookie)
        co_return;
    // The cookie is cleared before the await, so an enable in the meantime asks for a new
    // inhibition instead of relying on the one being released.
    const uint cookie = *std::exchange(m_cookie, std::nullopt);
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusPendingReply<> reply = QDBusConnection::sessionBus().asyncCall(call);
    co_await reply;
    if (reply.isError())
        qCWarning(lcWakeLock) << "The screen saver inhibition could not be released:" << reply.error().message();
}

} // namespace kelvora
