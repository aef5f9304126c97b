/*
 * Loads the languages the cloud service offers: findAll awaits a GET on "/i18n/locales" and hands
 * the body to readLocales, which keeps only entries whose code is a plain language tag, in the
 * order the service sent them.
 */
#include "repositories/locale_repository/locale_api_repository.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include "core/localization/language_tag.h"
#include "core/network/api_client.h"
#include "models/api/json_record_error.h"

namespace kelvora {

// With QtFatalMsg as the category's threshold, the warning in readLocales stays off unless logging
// rules turn it on.
Q_LOGGING_CATEGORY(lcLocaleRepository, "kelvora.locales.api", QtFatalMsg)

namespace {
QList<LocaleInfo> readLocales(const QJsonValue &body)
{
    QList<LocaleInfo> locales;
    if (!body.isArray())
        return locales;
    for (const QJsonValue &item : body.toArray()) {
        // A single entry that is not an object fails the whole list instead of being skipped.
        if (!item.isObject())
            throw JsonRecordError(QStringLiteral("LocaleInfo"), QString(), QStringLiteral("an entry is not an object"));
        LocaleInfo locale = LocaleInfo::fromJson(item.toObject());
        // An entry without a code is dropped silently, while one whose code is not a plain tag is
        // dropped with a warning.
        if (locale.code.isEmpty())
            continue;
        if (!isPlainLanguageTag(locale.code)) {
            qCWarning(lcLocaleRepository) << "Ignoring a language whose code is not a plain tag";
            continue;
        }
        locales.append(std::move(locale));
    }
    return locales;
}
} // namespace

QCoro::Task<QList<LocaleInfo>> LocaleApiRepository::findAll()
{
    // A failed request throws out of this co_await, so readLocales only ever sees a received body.
    const ApiResponse response = co_await m_client->get(QStringLiteral("/i18n/locales"));
    co_return readLocales(response.data);
}

} // namespace kelvora
