/*
 * Produces a language's table by trying, in order, the disk cache, the translations service, and
 * the tables compiled into the application's resources. A served table is written to the cache on
 * the way out, and a failed write is only logged. Each load also queues refreshCachedTranslations.
 * That fetches every cached language again and raises the cache's version when the current
 * language's table changed, so the localization layer reloads it. The coroutines copy the loader,
 * which holds only two shared pointers, so they keep running after the caller's loader is gone.
 */
#include "core/localization/translations_loader.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaObject>

#include "core/localization/language_tag.h"
#include "core/localization/translation_cache_service.h"
#include "core/network/api_client.h"
#include "core/utils/async.h"

// Q_INIT_RESOURCE can not be used inside a namespace, so this wrapper sits at file scope.
// bundledAssetPath calls it before handing out the resource path.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(translations);
}

namespace kelvora {

// Like the cache's category, this one is silent below fatal unless logging rules enable it.
Q_LOGGING_CATEGORY(lcTranslations, "kelvora.translations", QtFatalMsg)

namespace {

const QString italian = QStringLiteral("it");

// Reads "<assetPath>/<tag>.json" and throws std::runtime_error when the file is unreadable or
// holds anything but a JSON object.
QJsonObject readAssetTable(const QString &assetPath, const QString &tag)
{
    QFile file(assetPath + QLatin1Char('/') + tag + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()).toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject())
        throw std::runtime_error(
            QStringLiteral("%1 holds no JSON object: %2").arg(file.fileName(), error.errorString()).toStdString());
    return document.object();
}

ApiRequest translationsRequest(const QString &tag)
{
    ApiRequest request;
    request.path = QStringLiteral("/translations/") + tag;
    // The send limit only counts for requests with a body. This GET therefore gets the 10-second
    // receive limit and the client's own connect limit.
    request.sendTimeout = std::chrono::seconds(5);
    request.receiveTimeout = std::chrono::seconds(10);
    return request;
}

} // namespace

TranslationsLoader::TranslationsLoader(std::shared_ptr<TranslationCacheService> cache,
                                       std::shared_ptr<ApiClient> client)
    : m_cache(std::move(cache)), m_client(std::move(client))
{
}

QString TranslationsLoader::bundledAssetPath()
{
    initTranslationResources();
    return QStringLiteral(":/translations");
}

QCoro::Task<QJsonObject> TranslationsLoader::load(QString assetPath, QString tag) const
{
    // Copied by value because the coroutine may resume after the caller's loader is destroyed; the
    // copy keeps the cache and the client alive through their shared pointers.
    const TranslationsLoader self = *this;
    // The refresh starts once this load has yielded.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, tag] { runDetached(self.refreshCachedTranslations(tag)); },
        Qt::QueuedConnection);

    const auto &cache = self.m_cache;
    if (cache) {
        if (std::optional<QJsonObject> cached = co_await cache->loadTranslations(tag)) {
            qCInfo(lcTranslations) << "Loaded translations from cache for" << tag;
            co_return std::move(*cached);
        }
    }
    if (std::optional<QJsonObject> remote = co_await self.fetchRemote(tag)) {
        // A failed cache write is only logged; the served table is still returned.
        try {
            if (cache)
                co_await cache->saveTranslations(tag, *remote);
        } catch (const std::exception &error) {
            qCWarning(lcTranslations) << "Failed to cache remote translations:" << error.what();
        }
        co_return std::move(*remote);
    }
    qCInfo(lcTranslations) << "Loading translations from local assets for" << tag;
    // Reached when there is neither a cache entry nor a served table, for example offline on a
    // first run. This is the only step where load can throw.
    co_return loadAsset(assetPath, tag);
}

QJsonObject TranslationsLoader::loadAsset(const QString &assetPath, const QString &tag)
{
    // Example: for tag "fr" with no shipped file, the error is logged and "it.json" is read
    // instead. A failure on "it" itself is rethrown, and a failing fallback read below throws
    // uncaught.
    try {
        if (!isPlainLanguageTag(tag))
            throw std::runtime_error("the language tag is not plain");
        return readAssetTable(assetPath, tag);
    } catch (const std::exception &error) {
        qCCritical(lcTranslations) << "Failed to load local translations for" << tag << ":" << error.what();
        if (tag == italian)
            throw;
    }
    return readAssetTable(assetPath, italian);
}

QCoro::Task<std::optional<QJsonObject>> TranslationsLoader::fetchRemote(QString tag) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    if (!client)
        co_return std::nullopt;
    // The tag becomes part of the request path, so a tag that is not plain is never sent.
    if (!isPlainLanguageTag(tag)) {
        qCWarning(lcTranslations) << "Not asking the service for a language tag that is not plain";
        co_return std::nullopt;
    }
    const ApiRequest request = translationsRequest(tag);
    qCInfo(lcTranslations) << "Attempting to load translations from:" << request.path;
    try {
        const ApiResponse response = co_await client->send(request);
        // A non-object answer becomes a runtime_error, so the std::exception branch logs it and
        // the call returns none.
        if (!response.data.isObject())
            throw std::runtime_error("the answer is not a JSON object");
        qCInfo(lcTranslations) << "Successfully loaded remote translations for" << tag;
        co_return response.data.toObject();
    } catch (const ApiError &error) {
        qCWarning(lcTranslations) << "Failed to load remote translations:" << apiErrorKindName(error.kind()) << "-"
                                  << error.message();
    } catch (const std::exception &error) {
        qCCritical(lcTranslations) << "Unexpected error loading remote translations:" << error.what();
    }
    // Every failure ends in none, and callers fall back to the cache or the shipped tables.
    co_return std::nullopt;
}

QCoro::Task<> TranslationsLoader::refreshCachedTranslations(QString currentTag) const
{
    const TranslationsLoader self = *this;
    const auto &cache = self.m_cache;
    if (!cache)
        co_return;
    try {
        // Each cached tag is fetched in turn. A tag the service can not serve is skipped and keeps
        // its cached copy.
        const QStringList tags = co_await cache->cachedLocales();
        for (const QString &tag : tags) {
            const std::optional<QJsonObject> remote = co_await self.fetchRemote(tag);
            if (!remote)
                continue;
            const std::optional<QJsonObject> cached = co_await cache->loadTranslations(tag);
            // Compared as compact JSON text.
            if (cached && QJsonDocument(*cached).toJson(QJsonDocument::Compact) ==
                              QJsonDocument(*remote).toJson(QJsonDocument::Compact))
                continue;
            // A failed save throws out of the loop, and the remaining tags are not refreshed in
            // this run.
            co_await cache->saveTranslations(tag, *remote);
            qCInfo(lcTranslations) << "Background refresh saved translations for" << tag;
            if (tag == currentTag) {
                qCInfo(lcTranslations) << "Background refresh updated current locale" << tag;
                // Raising the version makes the localization layer reload. That load reads the
                // freshly cached table and queues another refresh, which finds the tables equal as
                // long as the service keeps answering the same.
                cache->raiseVersion();
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcTranslations) << "Background translation refresh failed:" << error.what();
    }
}

} // namespace kelvora
