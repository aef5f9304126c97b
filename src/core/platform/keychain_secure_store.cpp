/*
 * Stores secrets in the system keychain through QtKeychain jobs and keeps an index of written keys
 * in a QSettings file, so that removeAll knows which keys exist. Each public method hands the
 * shared state to a free coroutine, which keeps that state alive for as long as the operation
 * runs. A job is started by awaiting a JobAwaiter. A failed job is explained by asking the session
 * bus whether a Secret Service exists and whether the default keyring is locked, which yields the
 * error kinds unavailable, locked or failed.
 */
#include "core/platform/keychain_secure_store.h"

#include <coroutine>

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSettings>
#include <qt6keychain/keychain.h>

namespace kelvora {

struct KeychainSecureStore::Shared {
    QString service;
    std::unique_ptr<QSettings> index;

    // There is one index entry per service name, so stores with different services can share a
    // settings file without mixing their keys.
    QString entry() const { return QStringLiteral("secure_storage_keys/") + service; }
    QStringList keys() const { return index->value(entry()).toStringList(); }
    void setKeys(QStringList keys)
    {
        // Writing the same key twice lists it once. An empty list removes the entry rather than
        // storing an empty value.
        keys.removeDuplicates();
        keys.sort();
        if (keys.isEmpty())
            index->remove(entry());
        else
            index->setValue(entry(), keys);
        // sync writes the index at once, so the file is current before the keychain job that
        // follows.
        index->sync();
    }
};

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// Starts the job when the coroutine suspends and resumes it when the job ends.
// The job deletes itself later, after its finished signal.
struct JobAwaiter {
    QKeychain::Job *job;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The connection is made before start, so a job that finishes at once still resumes the
        // coroutine. Being single-shot, it resumes it exactly once.
        QObject::connect(
            job, &QKeychain::Job::finished, job, [handle](QKeychain::Job *) { handle.resume(); },
            Qt::SingleShotConnection);
        job->start();
    }
    void await_resume() const noexcept {}
};

template <class Job> Job *makeJob(const QString &service, const QString &key)
{
    auto *job = new Job(service);
    job->setAutoDelete(true);
    // With the fallback off, a job fails instead of keeping the secret outside the keychain.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<QDBusMessage> callBus(QDBusMessage message)
{
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(message);
    co_return co_await call;
}

// Whether a Secret Service runs on the session bus or can be started there.
QCoro::Task<bool> secretServiceReachable()
{
    // Without a session bus neither check can run, so the service counts as unreachable.
    if (!QDBusConnection::sessionBus().isConnected())
        co_return false;
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    const QString path = QStringLiteral("/org/freedesktop/DBus");
    auto hasOwner = QDBusMessage::createMethodCall(bus, path, bus, QStringLiteral("NameHasOwner"));
    hasOwner << secretsName;
    const QDBusMessage owner = co_await callBus(hasOwner);
    // An owner already running is enough. Otherwise the bus is asked whether it can start the
    // service on demand.
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool())
        co_return true;
    const auto listNames = QDBusMessage::createMethodCall(bus, path, bus, QStringLiteral("ListActivatableNames"));
    const QDBusMessage names = co_await callBus(listNames);
    co_return names.type() ==
        QDBusMessage::ReplyMessage &&names.arguments().value(0).toStringList().contains(secretsName);
}

// Whether the keyring that new secrets go to is locked. A locked keyring
// answers a lookup with "not found", which must not pass for an empty store.
QCoro::Task<bool> defaultKeyringLocked()
{
    auto readAlias =
        QDBusMessage::createMethodCall(secretsName, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusMessage alias = co_await callBus(readAlias);
    // An alias that can't be read, or "/" meaning no collection, counts as unlocked, so the caller
    // falls through to its other outcomes.
    if (alias.type() != QDBusMessage::ReplyMessage)
        co_return false;
    const QString collection = qvariant_cast<QDBusObjectPath>(alias.arguments().value(0)).path();
    if (collection.isEmpty() || collection == QLatin1String("/"))
        co_return false;
    auto get = QDBusMessage::createMethodCall(secretsName, collection,
                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage locked = co_await callBus(get);
    // Properties.Get returns the value wrapped in a variant, which is unwrapped here to reach the
    // boolean.
    co_return locked.type() ==
        QDBusMessage::ReplyMessage &&qvariant_cast<QDBusVariant>(locked.arguments().value(0)).variant().toBool();
}

// The error of a failed keychain call, told apart by asking the bus.
QCoro::Task<SecureStoreError> explain(QString operation, QString key, QKeychain::Error error, QString detail)
{
    const bool reachable = co_await secretServiceReachable();
    if (!reachable) {
        co_return SecureStoreError(
            SecureStoreError::Kind::unavailable,
            QStringLiteral("The secure store is unavailable: no Secret Service (%1) on the session bus. Start "
                           "gnome-keyring or another Secret Service provider and try again.")
                .arg(secretsName));
    }
    // Only access errors are checked against the keyring lock; every other error goes straight to
    // failed.
    if (error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser) {
        const bool locked = co_await defaultKeyringLocked();
        if (locked) {
            co_return SecureStoreError(SecureStoreError::Kind::locked,
                                       QStringLiteral("The keyring is locked; unlock it and try again."));
        }
    }
    // For example, a write of key "token" with detail "x" reads: Could not write "token" in the
    // secure store: x.
    co_return SecureStoreError(
        SecureStoreError::Kind::failed,
        QStringLiteral("Could not %1 \"%2\" in the secure store: %3").arg(operation, key, detail));
}

QCoro::Task<std::optional<QString>> readKey(std::shared_ptr<KeychainSecureStore::Shared> shared, QString key)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(shared->service, key);
    co_await JobAwaiter{job};
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError)
        co_return job->textData();
    const QString detail = job->errorString();
    // A missing entry is only a real absence when the keyring is unlocked; in that case the result
    // is nullopt.
    if (error == QKeychain::EntryNotFound) {
        const bool locked = co_await defaultKeyringLocked();
        if (locked) {
            throw SecureStoreError(SecureStoreError::Kind::locked,
                                   QStringLiteral("The keyring is locked; unlock it and try again."));
        }
        co_return std::nullopt;
    }
    {
        // explain needs the bus, so it is awaited first and the error it builds is thrown
        // afterwards.
        const SecureStoreError failure = co_await explain(QStringLiteral("read"), key, error, detail);
        throw failure;
    }
}

QCoro::Task<> writeKey(std::shared_ptr<KeychainSecureStore::Shared> shared, QString key, QString value)
{
    // Recorded first: a key in the list that never got written is harmless,
    // a written key missing from it would survive removeAll.
    shared->setKeys(shared->keys() << key);
    auto *job = makeJob<QKeychain::WritePasswordJob>(shared->service, key);
    job->setTextData(value);
    co_await JobAwaiter{job};
    if (job->error() != QKeychain::NoError) {
        const SecureStoreError failure =
            co_await explain(QStringLiteral("write"), key, job->error(), job->errorString());
        throw failure;
    }
}

QCoro::Task<> removeKey(std::shared_ptr<KeychainSecureStore::Shared> shared, QString key)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(shared->service, key);
    co_await JobAwaiter{job};
    const QKeychain::Error error = job->error();
    // An entry that is already missing counts as removed, so the key still leaves the index.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        const SecureStoreError failure = co_await explain(QStringLiteral("delete"), key, error, job->errorString());
        throw failure;
    }
    // The index changes only after the keychain delete; a failed delete throws first and keeps the
    // key listed.
    QStringList keys = shared->keys();
    keys.removeAll(key);
    shared->setKeys(std::move(keys));
}

QCoro::Task<> removeAllKeys(std::shared_ptr<KeychainSecureStore::Shared> shared)
{
    // One by one: a failure leaves the keys not yet removed listed for the next attempt.
    for (const QString &key : shared->keys())
        co_await removeKey(shared, key);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, QString indexFile) : m_shared(std::make_shared<Shared>())
{
    m_shared->service = std::move(service);
    // Without an index file, the application's user-scope settings are used; otherwise the given
    // file is used, in INI format.
    m_shared->index = indexFile.isEmpty()
                          ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                        QStringLiteral("Kelvora"), QStringLiteral("kelvora"))
                          : std::make_unique<QSettings>(indexFile, QSettings::IniFormat);
}

KeychainSecureStore::~KeychainSecureStore() = default;

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    return readKey(m_shared, std::move(key));
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    return writeKey(m_shared, std::move(key), std::move(value));
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    return removeKey(m_shared, std::move(key));
}

QCoro::Task<> KeychainSecureStore::removeAll()
{
    return removeAllKeys(m_shared);
}

} // namespace kelvora
