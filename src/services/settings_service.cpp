/*
 * Reads and writes the default map from button order to channel in the secure store, as a JSON
 * object of decimal strings. When nothing is stored, it falls back to a built-in map of four
 * buttons.
 */
#include "services/settings_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include "core/exceptions/failures/local_data_failures.h"
#include "core/storage/secure_storage_service.h"

namespace kelvora {

namespace {
// QtFatalMsg as the lowest enabled level keeps the info line below silent unless logging rules
// turn it on.
Q_LOGGING_CATEGORY(lcSettingsService, "kelvora.settings_service", QtFatalMsg)

int decimal(const QString &text)
{
    bool ok = false;
    // Base 10 only; text that is not an int, e.g. "x1", throws InvalidRemotesConfigurationFailure.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw InvalidRemotesConfigurationFailure(QStringLiteral("Invalid remotes configuration value: %1").arg(text));
    return value;
}

// By hand, so the entries keep the order of the button orders ("10" after "9").
QString toJsonText(const QMap<int, int> &configuration)
{
    // QMap iterates by int key, e.g. {9: 2, 10: 1} is written {"9":"2","10":"1"}, with values as
    // strings, as the reader demands.
    QStringList entries;
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it)
        entries.append(QStringLiteral("\"%1\":\"%2\"").arg(it.key()).arg(it.value()));
    return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}
} // namespace

SettingsService::SettingsService(std::shared_ptr<SecureStorageService> storage) : m_storage(std::move(storage)) {}

QMap<int, int> SettingsService::builtInRemotesConfiguration()
{
    return {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
}

QCoro::Task<QMap<int, int>> SettingsService::getRemotesDefaultConfiguration()
{
    // A copy of the pointer in the coroutine frame keeps the store alive across the await.
    const auto storage = m_storage;
    const std::optional<QString> stored = co_await storage->readValue(SecureStorageService::remotesConfigurationKey);
    // Nothing stored gives the built-in map; a stored "{}" gives an empty map, not the built-in
    // one.
    if (!stored)
        co_return builtInRemotesConfiguration();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw InvalidRemotesConfigurationFailure(
            QStringLiteral("The stored remotes configuration is not a JSON object"));
    QMap<int, int> configuration;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Each value must be a JSON string, e.g. {"1": 2} throws; key and value are then read as
        // decimal ints.
        if (!it.value().isString())
            throw InvalidRemotesConfigurationFailure(
                QStringLiteral("Invalid remotes configuration value for %1").arg(it.key()));
        configuration.insert(decimal(it.key()), decimal(it.value().toString()));
    }
    co_return configuration;
}

QCoro::Task<> SettingsService::updateRemotesDefaultConfiguration(QMap<int, int> configuration)
{
    QMap<int, int> merged = builtInRemotesConfiguration();
    // Given entries replace built-in ones with the same key, e.g. {2: 5} stores {1: 1, 2: 5, 3: 3,
    // 4: 4}.
    merged.insert(configuration);
    qCInfo(lcSettingsService) << "Updating remotes default configuration:" << merged;
    const auto storage = m_storage;
    co_await storage->writeValue(SecureStorageService::remotesConfigurationKey, toJsonText(merged));
}

} // namespace kelvora
