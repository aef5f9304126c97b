#pragma once

#include <stdexcept>

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kelvora {

struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;

    bool operator==(const FirebaseOptions &) const = default;

    // The deployment's options are settings of the environment file.
    static FirebaseOptions fromEnv();
};

struct FirebaseAppInfo {
    QString name;
    FirebaseOptions options;
};

class FirebaseDuplicateAppException : public std::runtime_error {
public:
    explicit FirebaseDuplicateAppException(const QString &name);
};

// Stands in for the host's Firebase core plug-in: it keeps the applications the
// process holds. Nothing is sent anywhere.
class FirebaseCorePlatform final {
public:
    static FirebaseCorePlatform &instance();

    bool isCoreInitialized() const { return m_coreInitialized; }
    QCoro::Task<QList<FirebaseAppInfo>> initializeCore();
    QCoro::Task<FirebaseAppInfo> initializeApp(QString name, FirebaseOptions options);

    // For tests and for a host that already created the default app.
    void reset();
    void addExistingApp(FirebaseAppInfo app) { m_apps.append(std::move(app)); }

private:
    bool m_coreInitialized = false;
    QList<FirebaseAppInfo> m_apps;
};

class Firebase final {
public:
    static inline const QString defaultAppName = QStringLiteral("[DEFAULT]");

    // Creates the default application, or reuses it when the host already
    // holds one with the same API key and storage bucket.
    static QCoro::Task<FirebaseAppInfo> initializeApp(FirebaseOptions options);
};

} // namespace kelvora
