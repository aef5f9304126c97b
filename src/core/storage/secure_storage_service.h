#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

namespace kelvora {

class SecureStore;

// The application's only way into the platform's secure store. Errors of the
// store reach the caller.
class SecureStorageService final {
public:
    explicit SecureStorageService(std::shared_ptr<SecureStore> store);
    SecureStorageService(const SecureStorageService &) = delete;
    SecureStorageService &operator=(const SecureStorageService &) = delete;

    // The stored text, or none when the key is absent.
    QCoro::Task<std::optional<QString>> readValue(QString key);
    QCoro::Task<> writeValue(QString key, QString value);
    QCoro::Task<> deleteValue(QString key);
    // Erases every key of the application.
    QCoro::Task<> deleteAll();
    // Starts reading these keys now, so that the start does not wait for the
    // store once per key: a later read of one of them takes this answer until
    // the key is written or deleted here. A read that failed is not kept.
    void prefetch(const QList<QString> &keys);

    static inline const QString firstLaunchKey = QStringLiteral("FIRST_LAUNCH");
    static inline const QString currentUserKey = QStringLiteral("CURRENT_USER");
    static inline const QString propertiesKey = QStringLiteral("PROPERTIES");
    static inline const QString tokenKey = QStringLiteral("TOKEN");
    static inline const QString refreshTokenKey = QStringLiteral("REFRESH_TOKEN");
    static inline const QString pendingEmailKey = QStringLiteral("PENDING_EMAIL");
    static inline const QString pendingPasswordKey = QStringLiteral("PENDING_PASSWORD");
    static inline const QString remotesConfigurationKey = QStringLiteral("REMOTES_CONFIGURATION");

    struct EarlyRead;

private:
    std::shared_ptr<SecureStore> m_store;
    QHash<QString, std::shared_ptr<EarlyRead>> m_early;
};

} // namespace kelvora
