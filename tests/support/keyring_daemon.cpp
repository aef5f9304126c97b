/*
 * Runs one gnome-keyring-daemon per process for the tests. It serves the Secret Service on the
 * session bus with a login keyring unlocked by a fixed password. Its state lives in a
 * function-static Daemon: a temporary home with data and run folders, made on first start, and the
 * process. ensureRunning restarts the daemon whenever it is not running or the service name is
 * missing. lockDefaultKeyring calls ensureRunning before calling ReadAlias and Lock over D-Bus,
 * and a post routine stops the daemon and removes the home when the application object goes.
 */
#include "support/keyring_daemon.h"

#include <memory>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace kelvora::test {

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

struct Daemon {
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QProcess> process;
};

Daemon &daemon()
{
    // Function-static, so every call in the process shares the one Daemon.
    static Daemon d;
    return d;
}

void stop()
{
    Daemon &d = daemon();
    if (d.process) {
        d.process->terminate();
        // The daemon has 3 s to end after terminate before it is killed.
        if (!d.process->waitForFinished(3000))
            d.process->kill();
        d.process->waitForFinished(1000);
        d.process.reset();
    }
}

// The home is removed only here, so restarts within one run reuse the same keyring folder.
void stopAtExit()
{
    stop();
    daemon().home.reset();
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

bool secretsOnBus()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // A missing bus interface counts as the service being absent.
    return bus && bus->isServiceRegistered(secretsName).value();
}

bool start(QString *error)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return fail(error, QStringLiteral("no session bus (run under dbus-run-session)"));
    Daemon &d = daemon();
    if (!d.home) {
        d.home = std::make_unique<QTemporaryDir>();
        if (!d.home->isValid())
            return fail(error, QStringLiteral("cannot make a folder for the keyring"));
        QDir(d.home->path()).mkpath(QStringLiteral("data"));
        QDir(d.home->path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(d.home->filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Registered only with the first home, so the cleanup runs once, when the application
        // object is destroyed.
        qAddPostRoutine(stopAtExit);
    }
    // Its own data and runtime folders: shards run side by side, each with its own bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), d.home->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), d.home->filePath(QStringLiteral("run")));
    d.process = std::make_unique<QProcess>();
    d.process->setProcessEnvironment(environment);
    d.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --replace takes over from a secrets daemon already on this bus, and --unlock reads the login
    // password from standard input.
    d.process->start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--replace"), QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                      QStringLiteral("--components=secrets"),
                      QStringLiteral("--control-directory=") + d.home->filePath(QStringLiteral("run/keyring"))});
    if (!d.process->waitForStarted(5000))
        return fail(error, QStringLiteral("cannot start gnome-keyring-daemon: ") + d.process->errorString());
    // The password of the login keyring, read up to the end of input.
    d.process->write("keyring test password");
    d.process->waitForBytesWritten(5000);
    d.process->closeWriteChannel();

    QElapsedTimer clock;
    clock.start();
    // Checks every 10 ms until the service name appears. It fails early if the daemon exits, and
    // after 10 s in all.
    while (!secretsOnBus()) {
        if (d.process->state() == QProcess::NotRunning)
            return fail(error, QStringLiteral("gnome-keyring-daemon ended at start"));
        if (clock.hasExpired(10000))
            return fail(error, QStringLiteral("the Secret Service did not appear on the bus"));
        QThread::msleep(10);
    }
    return true;
}

} // namespace

bool KeyringDaemon::ensureRunning(QString *error)
{
    Daemon &d = daemon();
    // Reuses the daemon only while it runs and its name is on the bus; otherwise any old process
    // is stopped and a new one is started.
    if (d.process && d.process->state() == QProcess::Running && secretsOnBus())
        return true;
    stop();
    return start(error);
}

bool KeyringDaemon::lockDefaultKeyring(QString *error)
{
    if (!ensureRunning(error))
        return false;
    const QString path = QStringLiteral("/org/freedesktop/secrets");
    const QString service = QStringLiteral("org.freedesktop.Secret.Service");
    // ReadAlias resolves the default alias to a collection path, which Lock then takes as a
    // one-element list.
    auto readAlias = QDBusMessage::createMethodCall(secretsName, path, service, QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusMessage alias = QDBusConnection::sessionBus().call(readAlias);
    // Any reply that is not a normal one fails with the bus's error message.
    if (alias.type() != QDBusMessage::ReplyMessage)
        return fail(error, alias.errorMessage());
    auto lock = QDBusMessage::createMethodCall(secretsName, path, service, QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{qvariant_cast<QDBusObjectPath>(alias.arguments().value(0))});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    if (locked.type() != QDBusMessage::ReplyMessage)
        return fail(error, locked.errorMessage());
    return true;
}

} // namespace kelvora::test
