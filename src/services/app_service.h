#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace kelvora {

class SecureStorageService;

// Application-level state kept in the secure store (first launch, the signed-in
// user's e-mail, the properties received at sign-in) and an in-memory debug
// flag, off at every start, that the settings switch sets and error texts follow.
class AppService final {
public:
    explicit AppService(std::shared_ptr<SecureStorageService> storage);
    AppService(const AppService &) = delete;
    AppService &operator=(const AppService &) = delete;

    // True when "FIRST_LAUNCH" is absent (then "true" is written) or exactly "true".
    QCoro::Task<bool> isFirstLaunch();
    QCoro::Task<> setFirstLaunch(QString value);

    QCoro::Task<std::optional<QString>> getCurrentUserEmail();
    QCoro::Task<> setCurrentUserEmail(QString email);

    // The stored JSON object; empty when nothing, or anything but a JSON
    // object, is stored.
    QCoro::Task<QJsonObject> getAppProperties();
    QCoro::Task<> setAppProperties(QJsonObject properties);

    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool debugMode);

private:
    std::shared_ptr<SecureStorageService> m_storage;
    bool m_debugMode = false;
};

} // namespace kelvora
