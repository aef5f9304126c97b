#pragma once

#include <optional>

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

namespace kelvora {

// The disk cache of translation tables (one JSON file per language tag) and
// the version counter whose rise makes the root view load the language again.
class TranslationCacheService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationCacheService)
public:
    // The folder "translations" of the application's cache folder.
    static QString defaultDirectory();

    explicit TranslationCacheService(QString directory = defaultDirectory(), QObject *parent = nullptr);

    const QString &directory() const { return m_directory; }

    QCoro::Task<QStringList> cachedLocales();
    // None when the file is absent, unreadable or not a JSON object.
    QCoro::Task<std::optional<QJsonObject>> loadTranslations(QString tag);
    // Throws when the file can not be written.
    QCoro::Task<> saveTranslations(QString tag, QJsonObject table);
    QCoro::Task<bool> isTranslationCached(QString tag);

    int version() const { return m_version; }
    void raiseVersion();

signals:
    void versionChanged(int version);

private:
    QString filePath(const QString &tag) const;

    QString m_directory;
    int m_version = 0;
};

} // namespace kelvora
