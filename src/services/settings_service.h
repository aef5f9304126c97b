#pragma once

#include <QCoroTask>
#include <QMap>
#include <memory>

namespace kelvora {

class SecureStorageService;

// The user's default receiver channel of each remote button (button order ->
// channel), kept in the secure store under "REMOTES_CONFIGURATION".
class SettingsService final {
public:
    explicit SettingsService(std::shared_ptr<SecureStorageService> storage);
    SettingsService(const SettingsService &) = delete;
    SettingsService &operator=(const SettingsService &) = delete;

    // {1: 1, 2: 2, 3: 3, 4: 4}
    static QMap<int, int> builtInRemotesConfiguration();

    // The stored map as it is, or the built-in one when nothing is stored.
    // Throws std::invalid_argument when the stored text is not a JSON object
    // of decimal texts.
    QCoro::Task<QMap<int, int>> getRemotesDefaultConfiguration();
    // Stores the built-in map with the given entries put over it.
    QCoro::Task<> updateRemotesDefaultConfiguration(QMap<int, int> configuration);

private:
    std::shared_ptr<SecureStorageService> m_storage;
};

} // namespace kelvora
