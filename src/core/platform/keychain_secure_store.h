#pragma once

#include <memory>

#include "core/platform/secure_store.h"

namespace kelvora {

// The secure store over QtKeychain and the freedesktop Secret Service, with no
// plain-text fallback. The keychain cannot list its keys, so the names (never
// the values) of the keys written are kept in a settings file for removeAll.
class KeychainSecureStore final : public SecureStore {
public:
    // An empty indexFile keeps the key names in the application's settings.
    explicit KeychainSecureStore(QString service, QString indexFile = {});
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    struct Shared;

private:
    // Coroutines hold this, not the store, so a store dropped while a keychain
    // call is under way is harmless.
    std::shared_ptr<Shared> m_shared;
};

} // namespace kelvora
