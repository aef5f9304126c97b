/*
 * Reads and writes the application's stored values through the shared secure store and keeps the
 * debug flag in memory. Each coroutine copies the store pointer before its first await. The
 * properties are stored as one compact JSON text, which getAppProperties parses back into an
 * object.
 */
#include "services/app_service.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include "core/storage/secure_storage_service.h"

namespace kelvora {

namespace {
// With QtFatalMsg as the default level, the info and warning lines below are off unless logging
// rules enable this category.
Q_LOGGING_CATEGORY(lcAppService, "kelvora.app_service", QtFatalMsg)
} // namespace

AppService::AppService(std::shared_ptr<SecureStorageService> storage) : m_storage(std::move(storage)) {}

QCoro::Task<bool> AppService::isFirstLaunch()
{
    // Held by the call: the service may go while it waits.
    const auto store = m_storage;
    const std::optional<QString> value = co_await store->readValue(SecureStorageService::firstLaunchKey);
    bool firstLaunch = false;
    // A missing value is written as "true", so every call returns true until setFirstLaunch stores
    // something else.
    if (!value) {
        co_await store->writeValue(SecureStorageService::firstLaunchKey, QStringLiteral("true"));
        firstLaunch = true;
    } else {
        // The match is exact: a stored "True" or "1" gives false.
        firstLaunch = *value == QLatin1String("true");
    }
    qCInfo(lcAppService) << "First launch status:" << firstLaunch;
    co_return firstLaunch;
}

QCoro::Task<> AppService::setFirstLaunch(QString value)
{
    const auto store = m_storage;
    co_await store->writeValue(SecureStorageService::firstLaunchKey, std::move(value));
}

QCoro::Task<std::optional<QString>> AppService::getCurrentUserEmail()
{
    const auto store = m_storage;
    co_return co_await store->readValue(SecureStorageService::currentUserKey);
}

QCoro::Task<> AppService::setCurrentUserEmail(QString email)
{
    qCInfo(lcAppService) << "Setting current user email";
    const auto store = m_storage;
    co_await store->writeValue(SecureStorageService::currentUserKey, std::move(email));
}

QCoro::Task<QJsonObject> AppService::getAppProperties()
{
    const auto store = m_storage;
    const std::optional<QString> text = co_await store->readValue(SecureStorageService::propertiesKey);
    if (!text)
        co_return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON that is not an object, such as an array, is rejected here in the same way as text
    // that fails to parse.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // A broken value must not stop the features that read it; it stays stored.
        qCWarning(lcAppService) << "Stored app properties are not a JSON object";
        co_return QJsonObject();
    }
    const QJsonObject properties = document.object();
    qCInfo(lcAppService) << "Loaded" << properties.size() << "app properties";
    co_return properties;
}

QCoro::Task<> AppService::setAppProperties(QJsonObject properties)
{
    qCInfo(lcAppService) << "Saving" << properties.size() << "app properties";
    const auto store = m_storage;
    // Compact UTF-8 JSON is the form that getAppProperties reads back with toUtf8 and fromJson.
    co_await store->writeValue(SecureStorageService::propertiesKey,
                               QString::fromUtf8(QJsonDocument(properties).toJson(QJsonDocument::Compact)));
}

void AppService::setDebugMode(bool debugMode)
{
    qCInfo(lcAppService) << "Setting debug mode:" << debugMode;
    // Only memory changes, so the flag is false again at the next start.
    m_debugMode = debugMode;
}

} // namespace kelvora
