#pragma once

#include <memory>
#include <optional>

#include <QString>

class QSettings;

namespace kelvora {

// Keys of the preferences store.
struct PreferenceKeys final {
    // The language chosen in an earlier run.
    static inline const QString locale = QStringLiteral("locale");
    // The last list of supported languages, as JSON text.
    static inline const QString supportedLocales = QStringLiteral("SUPPORTED_LOCALES");
};

// The platform's plain key-value store for preferences (no secrets).
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;

    // The process's store: the user's settings file unless one was set (tests).
    static std::shared_ptr<PreferencesStore> platform();
    static void setPlatform(std::shared_ptr<PreferencesStore> store);
};

// Preferences in a QSettings file, written through at once.
class SettingsPreferencesStore final : public PreferencesStore {
public:
    // An empty file means the application's user settings.
    explicit SettingsPreferencesStore(const QString &file = {});
    ~SettingsPreferencesStore() override;

    std::optional<QString> getString(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace kelvora
