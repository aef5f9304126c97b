#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <memory>

#include "models/locale/locale_info.h"

namespace kelvora {

class ApiClient;
class TranslationCacheService;

// The languages the application offers: the last list the cloud service gave,
// kept in the preferences store so that it is there at once at the next start.
class LocaleService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocaleService)
public:
    // Italian, then English.
    static QList<LocaleInfo> startList();

    LocaleService(std::shared_ptr<TranslationCacheService> cache, std::shared_ptr<ApiClient> client,
                  QObject *parent = nullptr);

    const QList<LocaleInfo> &locales() const { return m_locales; }

    // Loads the stored list, then refreshes it from the cloud without waiting.
    QCoro::Task<> initialize();
    // Never throws: a failure keeps the list and the stored value.
    QCoro::Task<> refreshLocales();
    // The offered languages whose translations are in the cache.
    QCoro::Task<QList<LocaleInfo>> cachedLocales();
    // The codes of the offered languages, in order.
    QStringList codes() const;
    // Caches the language's table first (one request to the cloud service when
    // it is not cached yet), then puts it in force through the live
    // localisation layer. Throws a failure when the table can not be had; the
    // current language then stays.
    QCoro::Task<> switchLanguage(QString code);

signals:
    void localesChanged();

private:
    void loadStored();
    void setLocales(QList<LocaleInfo> locales);

    std::shared_ptr<TranslationCacheService> m_cache;
    std::shared_ptr<ApiClient> m_client;
    QList<LocaleInfo> m_locales;
};

} // namespace kelvora
