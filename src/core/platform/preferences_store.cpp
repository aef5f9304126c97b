/*
 * Keeps preferences as strings in an INI QSettings file under a "preferences/" group. It holds one
 * process-wide store, which platform() creates on first use unless setPlatform put another there
 * first. Every write and removal is synced to disk at once.
 */
#include "core/platform/preferences_store.h"

#include <QSettings>

namespace kelvora {

namespace {
std::shared_ptr<PreferencesStore> &platformStore()
{
    // A function-local static is built on its first call, so the holder exists before any other
    // static code asks for it.
    static std::shared_ptr<PreferencesStore> store;
    return store;
}

const QString group = QStringLiteral("preferences/");
} // namespace

std::shared_ptr<PreferencesStore> PreferencesStore::platform()
{
    // Created lazily, so calling setPlatform with null makes the next call build a fresh settings
    // store.
    if (!platformStore())
        platformStore() = std::make_shared<SettingsPreferencesStore>();
    return platformStore();
}

void PreferencesStore::setPlatform(std::shared_ptr<PreferencesStore> store)
{
    platformStore() = std::move(store);
}

SettingsPreferencesStore::SettingsPreferencesStore(const QString &file)
    : m_settings(file.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                              QStringLiteral("Kelvora"), QStringLiteral("kelvora"))
                                : std::make_unique<QSettings>(file, QSettings::IniFormat))
{
}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

std::optional<QString> SettingsPreferencesStore::getString(const QString &key) const
{
    // A missing key gives an invalid QVariant, which is told apart from a stored empty string.
    const QVariant value = m_settings->value(group + key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferencesStore::setString(const QString &key, const QString &value)
{
    // Each write is synced to disk, and the start stores the same languages every time.
    if (getString(key) == value)
        return;
    m_settings->setValue(group + key, value);
    m_settings->sync();
}

void SettingsPreferencesStore::remove(const QString &key)
{
    m_settings->remove(group + key);
    m_settings->sync();
}

} // namespace kelvora
