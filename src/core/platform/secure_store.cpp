/*
 * Keeps the process's store in a function-local static that platform() fills with a keychain store
 * on first call unless setPlatform installed one first; the error type keeps its kind beside the
 * message.
 */
#include "core/platform/secure_store.h"

#include "core/platform/keychain_secure_store.h"

namespace kelvora {

namespace {
std::shared_ptr<SecureStore> &platformStore()
{
    static std::shared_ptr<SecureStore> store;
    return store;
}
} // namespace

SecureStoreError::SecureStoreError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

std::shared_ptr<SecureStore> SecureStore::platform()
{
    if (!platformStore())
        platformStore() = std::make_shared<KeychainSecureStore>(QStringLiteral("kelvora"));
    return platformStore();
}

void SecureStore::setPlatform(std::shared_ptr<SecureStore> store)
{
    platformStore() = std::move(store);
}

} // namespace kelvora
