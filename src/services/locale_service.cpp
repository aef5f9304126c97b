/*
 * Holds the list of languages on offer. It starts from startList. initialize replaces it with the
 * list kept in the preferences store, then with the cloud's list fetched in the background, which
 * is also written back to the store as compact JSON. Every replacement goes through setLocales,
 * which emits localesChanged. cachedLocales filters the list by the tags in the translation cache.
 * switchLanguage makes sure a language's table is cached before it asks the live localisation
 * layer to switch.
 */
#include "services/locale_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/localization/language_tag.h"
#include "core/localization/localization_layer.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations_loader.h"
#include "core/platform/preferences_store.h"
#include "core/utils/async.h"
#include "repositories/locale_repository/locale_api_repository.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcLocaleService, "kelvora.locales", QtFatalMsg)

namespace {
// The QPointer lets a refresh that runs after the service is destroyed do nothing. refreshLocales
// catches its own errors, so the detached task needs no handler.
QCoro::Task<> refreshDetached(QPointer<LocaleService> service)
{
    if (service)
        co_await service->refreshLocales();
}
} // namespace

QList<LocaleInfo> LocaleService::startList()
{
    // Only the first entry has true as its third field.
    return {{QStringLiteral("it"), QStringLiteral("it"), true}, {QStringLiteral("en"), QStringLiteral("en"), false}};
}

LocaleService::LocaleService(std::shared_ptr<TranslationCacheService> cache, std::shared_ptr<ApiClient> client,
                             QObject *parent)
    : QObject(parent), m_cache(std::move(cache)), m_client(std::move(client)), m_locales(startList())
{
}

QCoro::Task<> LocaleService::initialize()
{
    loadStored();
    // The stored list is loaded synchronously before this line, so the cloud's answer always
    // arrives after it and wins. initialize returns without waiting for the refresh.
    runDetached(refreshDetached(this));
    co_return;
}

void LocaleService::loadStored()
{
    const QString stored =
        PreferencesStore::platform()->getString(PreferenceKeys::supportedLocales).value_or(QString());
    // If the preference is missing or empty, the current list stays.
    if (stored.isEmpty())
        return;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
        // Malformed JSON does not yield an array, so a parse error ends here too.
        if (!document.isArray()) {
            qCWarning(lcLocaleService) << "Failed to load locales from prefs: the stored value is not a JSON array";
            return;
        }
        QList<LocaleInfo> locales;
        for (const QJsonValue &item : document.array()) {
            // A single non-object item drops the whole stored list, including the valid items read
            // before it.
            if (!item.isObject()) {
                qCWarning(lcLocaleService) << "Failed to load locales from prefs: a stored entry is not an object";
                return;
            }
            LocaleInfo locale = LocaleInfo::fromJson(item.toObject());
            // Items with bad codes are dropped one by one. For example, stored [it, bad] loads as
            // [it].
            if (isPlainLanguageTag(locale.code))
                locales.append(std::move(locale));
            else
                qCWarning(lcLocaleService) << "Ignoring a stored language whose code is not a plain tag";
        }
        // If every item was dropped, the current list is kept rather than being replaced by an
        // empty one.
        if (locales.isEmpty())
            return;
        qCInfo(lcLocaleService) << "Loaded" << locales.size() << "locales from prefs";
        setLocales(std::move(locales));
    } catch (const std::exception &error) {
        qCWarning(lcLocaleService) << "Failed to load locales from prefs:" << error.what();
    }
}

QCoro::Task<> LocaleService::refreshLocales()
{
    // The service may be destroyed while the request is pending. After the await, members are
    // reached only through self.
    QPointer<LocaleService> self = this;
    try {
        QList<LocaleInfo> locales = co_await LocaleRepository::api(*m_client).findAll();
        // An empty answer leaves both the list and the stored value untouched.
        if (!self || locales.isEmpty())
            co_return;
        QJsonArray stored;
        for (const LocaleInfo &locale : std::as_const(locales))
            stored.append(locale.toJson());
        // The store is written before setLocales, so if the write throws, the list in memory also
        // stays as it was.
        PreferencesStore::platform()->setString(
            PreferenceKeys::supportedLocales, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
        qCInfo(lcLocaleService) << "Refreshed and persisted" << locales.size() << "locales";
        self->setLocales(std::move(locales));
    } catch (const std::exception &error) {
        qCWarning(lcLocaleService) << "Failed to refresh locales:" << error.what();
    }
}

QCoro::Task<QList<LocaleInfo>> LocaleService::cachedLocales()
{
    QPointer<LocaleService> self = this;
    // m_cache is read before the await. After it, the service is used only once self has been
    // checked.
    const QStringList tags = co_await m_cache->cachedLocales();
    QList<LocaleInfo> cached;
    if (!self)
        co_return cached;
    // The result keeps the order of the offered list, not the order of the tags. For example,
    // offered [it, en] with cached [en] gives [en].
    for (const LocaleInfo &locale : std::as_const(self->m_locales)) {
        if (tags.contains(locale.code))
            cached.append(locale);
    }
    co_return cached;
}

QStringList LocaleService::codes() const
{
    QStringList codes;
    for (const LocaleInfo &locale : m_locales)
        codes.append(locale.code);
    return codes;
}

QCoro::Task<> LocaleService::switchLanguage(QString code)
{
    // The local copy is what the later awaits use, so they do not depend on the service's members.
    const auto cache = m_cache;
    const TranslationsLoader loader(m_cache, m_client);
    if (!co_await cache->isTranslationCached(code)) {
        // Not the shipped table: a language switched to is one the service serves.
        const std::optional<QJsonObject> table = co_await loader.fetchRemote(code);
        // The exception is raised before any switch, so the current language stays in force.
        if (!table)
            throw UnknownFailure(QStringLiteral("The translations of %1 are not available").arg(code));
        // The table is saved before the switch, so a failed save also stops the switch.
        co_await cache->saveTranslations(code, *table);
    }
    co_await LocalizationLayer::switchLanguage(LocalizationLayer::current(), code);
}

void LocaleService::setLocales(QList<LocaleInfo> locales)
{
    // localesChanged is emitted even when the new list equals the old one.
    m_locales = std::move(locales);
    emit localesChanged();
}

} // namespace kelvora
