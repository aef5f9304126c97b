#include "core/storage/secure_storage_service.h"

#include "core/platform/secure_store.h"

namespace kelvora {

namespace {
// The coroutines hold the store, not the service.
QCoro::Task<> eraseEverything(std::shared_ptr<SecureStore> store)
{
    // The application's own keys even if the list of written keys was lost.
    for (const QString &key : {SecureStorageService::firstLaunchKey, SecureStorageService::currentUserKey,
                               SecureStorageService::propertiesKey, SecureStorageService::tokenKey,
                               SecureStorageService::refreshTokenKey, SecureStorageService::pendingEmailKey,
                               SecureStorageService::pendingPasswordKey, SecureStorageService::remotesConfigurationKey})
        co_await store->remove(key);
    co_await store->removeAll();
}
} // namespace

SecureStorageService::SecureStorageService(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}

QCoro::Task<std::optional<QString>> SecureStorageService::readValue(QString key)
{
    return m_store->read(std::move(key));
}

QCoro::Task<> SecureStorageService::writeValue(QString key, QString value)
{
    return m_store->write(std::move(key), std::move(value));
}

QCoro::Task<> SecureStorageService::deleteValue(QString key)
{
    return m_store->remove(std::move(key));
}

QCoro::Task<> SecureStorageService::deleteAll()
{
    return eraseEverything(m_store);
}

} // namespace kelvora
