#pragma once

#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "core/localization/translations_loader.h"

namespace kelvora {

class ApiClient;
class TranslationCacheService;

// Picks the current language among the supported ones, loads its table into
// the translate call, and loads it again when the language, the supported
// list or the cache version changes. The chosen language is kept in the
// preferences store. The application hands it the cache and the client of
// the translations service, and keeps its list of supported languages up to date.
class LocalizationLayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalizationLayer)
public:
    static inline const QString fallbackLanguage = QStringLiteral("it");

    // A new cache version loads the table again; without a cache it never changes.
    explicit LocalizationLayer(std::shared_ptr<TranslationCacheService> cache = {},
                               std::shared_ptr<ApiClient> client = {}, QObject *parent = nullptr);
    ~LocalizationLayer() override;

    // The live layer (the root view's), for the language screen.
    static LocalizationLayer *current();

    // The languages whose tables ship with the application.
    static QStringList shippedLanguages() { return {QStringLiteral("it"), QStringLiteral("en")}; }
    // The supported languages' codes; the shipped ones when none are known.
    QStringList supportedLanguages() const;
    // A language no longer supported gives way to the resolved one.
    void setSupportedLanguages(QStringList codes);
    // The saved language, else the system's, when supported; else "it".
    static QString resolveLanguage(const QString &saved, const QString &system, const QStringList &supported);

    const QString &language() const { return m_language; }
    bool isLoaded() const { return m_loaded; }
    // A load of the current table is under way.
    bool isLoading() const { return m_loading; }

    void start();
    void setLanguage(const QString &code);
    // Loads the table of a supported language and puts it in place; throws
    // when it can not be loaded, and the current language stays in force.
    static QCoro::Task<> switchLanguage(QPointer<LocalizationLayer> self, QString code);

signals:
    // A new table is in place: visible texts are to be translated again.
    void translationsChanged();
    void loadFailed(const QString &error);

private:
    static QCoro::Task<> reload(QPointer<LocalizationLayer> self);
    void scheduleReload();

    TranslationsLoader loader() const;

    std::shared_ptr<TranslationCacheService> m_cache;
    std::shared_ptr<ApiClient> m_client;
    QStringList m_supported;
    QString m_language;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_reloadAgain = false;
};

} // namespace kelvora
