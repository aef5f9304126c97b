#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoroTask>
#include <QString>

namespace kelvora {

// Why the platform's secure store failed. The text names the operation and
// the key, never a value.
class SecureStoreError : public std::runtime_error {
public:
    enum class Kind {
        unavailable, // no secret service to talk to
        locked,      // the keyring exists but is locked
        failed,      // the secret service refused or broke
    };
    SecureStoreError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The platform's encrypted key-value store for small texts.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes every key this store ever wrote.
    virtual QCoro::Task<> removeAll() = 0;

    // The process's store: the desktop keychain unless one was set (tests).
    static std::shared_ptr<SecureStore> platform();
    static void setPlatform(std::shared_ptr<SecureStore> store);
};

} // namespace kelvora
