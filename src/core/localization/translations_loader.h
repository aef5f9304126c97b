#pragma once

#include <optional>

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace kelvora {

// Gives the localisation layer the table of a language: from the cache, else
// from the cloud service (then cached), else from the tables shipped with the
// application; every load also refreshes the cached languages in the background.
class TranslationsLoader final {
public:
    // The tables shipped with the application.
    static QString bundledAssetPath();

    // Throws only when neither the language's nor the Italian shipped table reads.
    QCoro::Task<QJsonObject> load(QString assetPath, QString tag);

    // Refreshes every cached language; raises the cache version when the
    // current language's table changed. Never throws.
    static QCoro::Task<> refreshCachedTranslations(QString currentTag);

    // The served table, or none when the service can not give one.
    static QCoro::Task<std::optional<QJsonObject>> fetchRemote(QString tag);

    static QJsonObject loadAsset(const QString &assetPath, const QString &tag);
};

} // namespace kelvora
