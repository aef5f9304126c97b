/*
 * Shows and withdraws one desktop notification through asynchronous calls to the freedesktop
 * notification service on the session bus. initialize must run before show or cancel. It probes
 * GetCapabilities, then records the settings and whether bodies accept markup, or marks the
 * service as missing. show and cancel each wait their turn on the shared AsyncMutex, then reuse or
 * clear the stored notification id, so repeated shows replace one notification. After every await,
 * a QPointer check stops work on a plug-in destroyed meanwhile.
 */
#include "core/platform/dbus_notification_plugin.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

namespace kelvora {

Q_LOGGING_CATEGORY(lcNotifications, "kelvora.notifications", QtFatalMsg)

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString &method, const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

// These errors mean the service or the bus connection is absent; callers treat them as a reason to
// skip, not as a failure.
bool serviceIsGone(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected"));
}

// Notify's arguments in order are: application name, id to replace, icon, summary (the display
// name again), body, no actions, hints, and -1 for the service's default timeout. The icon becomes
// a file URL only when the file exists; otherwise it is empty.
QList<QVariant> notifyArguments(const NotificationSettings &settings, uint replacesId, const QString &body)
{
    const QString icon = QFileInfo::exists(settings.iconPath)
                             ? QUrl::fromLocalFile(QFileInfo(settings.iconPath).absoluteFilePath()).toString()
                             : QString();
    QVariantMap hints;
    if (!settings.applicationId.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), settings.applicationId);
    return {settings.displayName, replacesId, icon, settings.displayName, body, QStringList(), hints, -1};
}

QDBusMessage closeCall(uint id)
{
    return call(QStringLiteral("CloseNotification"), {id});
}

} // namespace

DbusNotificationPlugin::DbusNotificationPlugin(QObject *parent) : NotificationPlugin(parent) {}

QCoro::Task<bool> DbusNotificationPlugin::initialize(NotificationSettings settings)
{
    // A second call after success does nothing. After serviceMissing the state is not ready, so
    // the service is probed again.
    if (m_state == State::ready)
        co_return true;
    QPointer<DbusNotificationPlugin> self = this;
    const QDBusMessage reply =
        co_await QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("GetCapabilities")));
    // The plug-in was destroyed during the call, so it reports failure without touching members.
    if (!self)
        co_return false;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // No desktop to show them: notifications are skipped from now on.
        qCWarning(lcNotifications) << "Notification service unavailable:" << reply.errorMessage();
        m_state = State::serviceMissing;
        co_return false;
    }
    // The first reply argument is the list of capabilities.
    m_bodyMarkup = reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
    m_settings = std::move(settings);
    m_state = State::ready;
    co_return true;
}

void DbusNotificationPlugin::requireInitialized() const
{
    // Only uninitialized throws; serviceMissing passes, so show and cancel become silent skips.
    if (m_state == State::uninitialized)
        throw NotificationFailure(QStringLiteral("Notifications are not initialised"));
}

QCoro::Task<> DbusNotificationPlugin::show(QString body)
{
    requireInitialized();
    if (m_state == State::serviceMissing)
        co_return;
    QPointer<DbusNotificationPlugin> self = this;
    // This local copy keeps the mutex alive while the coroutine waits, even if the plug-in is
    // destroyed meanwhile.
    const std::shared_ptr<AsyncMutex> turns = m_turns;
    AsyncMutex::Guard turn = co_await turns->lock();
    if (!self)
        co_return;
    // The body is text: markup characters in it must not become markup.
    const QString text = m_bodyMarkup ? body.toHtmlEscaped() : body;
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(
        call(QStringLiteral("Notify"), notifyArguments(m_settings, m_shownId, text)));
    if (!self)
        co_return;
    if (serviceIsGone(reply)) {
        qCWarning(lcNotifications) << "Notification service went away; skipping";
        co_return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw NotificationFailure(QStringLiteral("The notification could not be shown: ") + reply.errorMessage());
    // The id the service returns is kept for the next replacement or for cancel.
    m_shownId = reply.arguments().value(0).toUInt();
}

QCoro::Task<> DbusNotificationPlugin::cancel()
{
    requireInitialized();
    if (m_state == State::serviceMissing)
        co_return;
    QPointer<DbusNotificationPlugin> self = this;
    const std::shared_ptr<AsyncMutex> turns = m_turns;
    AsyncMutex::Guard turn = co_await turns->lock();
    if (!self || m_shownId == 0)
        co_return;
    // Cleared before the call, so even a failed withdrawal leaves no id for a later show to
    // replace.
    const uint id = std::exchange(m_shownId, 0);
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(closeCall(id));
    // A vanished service counts as withdrawn; other errors are raised.
    if (reply.type() != QDBusMessage::ReplyMessage && !serviceIsGone(reply))
        throw NotificationFailure(QStringLiteral("The notification could not be withdrawn: ") + reply.errorMessage());
}

} // namespace kelvora
