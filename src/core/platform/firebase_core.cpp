/*
 * Keeps an in-process list of Firebase application records and creates or reuses the default one.
 * FirebaseCorePlatform is a single process-wide object: initializeCore returns a copy of the list,
 * and initializeApp adds a record under a name not yet taken. Firebase::initializeApp calls the
 * two in that order. Options come from environment settings through fromEnv.
 */
#include "core/platform/firebase_core.h"

#include "core/config/env.h"

namespace kelvora {

FirebaseOptions FirebaseOptions::fromEnv()
{
    FirebaseOptions options;
    // Each option is read from the environment settings under its own key.
    options.apiKey = Env::value(QStringLiteral("FIREBASE_API_KEY"));
    options.appId = Env::value(QStringLiteral("FIREBASE_APP_ID"));
    options.messagingSenderId = Env::value(QStringLiteral("FIREBASE_MESSAGING_SENDER_ID"));
    options.projectId = Env::value(QStringLiteral("FIREBASE_PROJECT_ID"));
    options.authDomain = Env::value(QStringLiteral("FIREBASE_AUTH_DOMAIN"));
    options.storageBucket = Env::value(QStringLiteral("FIREBASE_STORAGE_BUCKET"));
    options.measurementId = Env::value(QStringLiteral("FIREBASE_MEASUREMENT_ID"));
    return options;
}

FirebaseDuplicateAppException::FirebaseDuplicateAppException(const QString &name)
    : std::runtime_error("A Firebase app named \"" + name.toStdString() + "\" already exists with other options")
{
}

FirebaseCorePlatform &FirebaseCorePlatform::instance()
{
    // A function-local static is created on the first call and shared by every caller after that.
    static FirebaseCorePlatform platform;
    return platform;
}

QCoro::Task<QList<FirebaseAppInfo>> FirebaseCorePlatform::initializeCore()
{
    m_coreInitialized = true;
    // A copy: QCoro moves from an lvalue handed to co_return, and the list stays the platform's.
    co_return QList<FirebaseAppInfo>(m_apps);
}

QCoro::Task<FirebaseAppInfo> FirebaseCorePlatform::initializeApp(QString name, FirebaseOptions options)
{
    for (const auto &app : m_apps) {
        // Names are unique: a second app under the same name throws even when its options are
        // equal.
        if (app.name == name)
            throw FirebaseDuplicateAppException(name);
    }
    FirebaseAppInfo app{std::move(name), std::move(options)};
    m_apps.append(app);
    co_return app;
}

void FirebaseCorePlatform::reset()
{
    m_coreInitialized = false;
    m_apps.clear();
}

QCoro::Task<FirebaseAppInfo> Firebase::initializeApp(FirebaseOptions options)
{
    auto &platform = FirebaseCorePlatform::instance();
    // Initialising the core (again) tells which applications the host holds.
    const QList<FirebaseAppInfo> apps = co_await platform.initializeCore();
    for (const auto &app : apps) {
        if (app.name != defaultAppName)
            continue;
        // Only the API key and the storage bucket are compared. A stored default app with the same
        // key and bucket but another projectId is returned with its own stored projectId.
        if (app.options.apiKey != options.apiKey || app.options.storageBucket != options.storageBucket)
            throw FirebaseDuplicateAppException(defaultAppName);
        co_return app;
    }
    // There is no default app yet, so it is recorded under the default name.
    co_return co_await platform.initializeApp(defaultAppName, std::move(options));
}

} // namespace kelvora
