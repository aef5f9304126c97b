#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace kelvora {

class ApiClient;
class TranslationCacheService;

// Gives the localisation layer the table of a language: from the cache, else
// from the cloud service (then cached), else from the tables shipped with the
// application; every load also refreshes the cached languages in the background.
// Without a cache nothing is cached; without a client nothing is asked of the
// service. A call may outlive its loader: it keeps a copy.
class TranslationsLoader final {
public:
    TranslationsLoader(std::shared_ptr<TranslationCacheService> cache, std::shared_ptr<ApiClient> client);

    // The tables shipped with the application.
    static QString bundledAssetPath();

    // Throws only when neither the language's nor the Italian shipped table reads.
    QCoro::Task<QJsonObject> load(QString assetPath, QString tag) const;

    // Refreshes every cached language; raises the cache version when the
    // current language's table changed. Never throws.
    QCoro::Task<> refreshCachedTranslations(QString currentTag) const;

    // The served table, or none when the service can not give one.
    QCoro::Task<std::optional<QJsonObject>> fetchRemote(QString tag) const;

    static QJsonObject loadAsset(const QString &assetPath, const QString &tag);

private:
    std::shared_ptr<TranslationCacheService> m_cache;
    std::shared_ptr<ApiClient> m_client;
};

} // namespace kelvora
