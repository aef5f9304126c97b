/*
 * Keeps one current language and puts its table into the shared Translations object. start,
 * setLanguage, setSupportedLanguages and the cache's versionChanged signal all lead to
 * scheduleReload. That runs at most one reload coroutine at a time and makes it loop once more
 * when asked again while busy. A reload copies the language, awaits a TranslationsLoader, installs
 * the table only if the language is still current, and reports failures through loadFailed.
 * switchLanguage is the awaited path: it throws instead of signalling and overrides any reload
 * still in flight.
 */
#include "core/localization/localization_layer.h"

#include <QLocale>
#include <QPointer>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/localization/localization.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/error_hooks.h"

namespace kelvora {

namespace {
// Set by each constructor and cleared only by that same layer's destructor. A newer layer
// therefore replaces an older one, and the older one's destruction leaves the newer one in place.
LocalizationLayer *live = nullptr;

// Keeps the part before the first "_" or "-", so "pt_BR" and "pt-BR" both give "pt".
QString languageOf(const QString &localeName)
{
    return localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
}
} // namespace

LocalizationLayer::LocalizationLayer(std::shared_ptr<TranslationCacheService> cache, std::shared_ptr<ApiClient> client,
                                     QObject *parent)
    : QObject(parent), m_cache(std::move(cache)), m_client(std::move(client))
{
    live = this;
    if (m_cache)
        connect(m_cache.get(), &TranslationCacheService::versionChanged, this, [this] { scheduleReload(); });
}

void LocalizationLayer::setSupportedLanguages(QStringList codes)
{
    m_supported = std::move(codes);
    if (m_language.isEmpty())
        return; // not started: start() resolves against the new list
    const QString before = m_language;
    // The current language is passed as both the saved and the system choice. "pt-BR" stays if it
    // is still listed, else falls to "pt", else to "it".
    m_language = resolveLanguage(m_language, m_language, supportedLanguages());
    if (m_language != before)
        scheduleReload();
}

LocalizationLayer::~LocalizationLayer()
{
    if (live == this)
        live = nullptr;
}

TranslationsLoader LocalizationLayer::loader() const
{
    return TranslationsLoader(m_cache, m_client);
}

LocalizationLayer *LocalizationLayer::current()
{
    return live;
}

QStringList LocalizationLayer::supportedLanguages() const
{
    return m_supported.isEmpty() ? shippedLanguages() : m_supported;
}

QString LocalizationLayer::resolveLanguage(const QString &saved, const QString &system, const QStringList &supported)
{
    // A saved language is the only one matched, even when the system's is supported: the
    // whole tag first ("pt-BR" among the supported ones), then its language alone.
    QString wanted = saved.isEmpty() ? system : saved;
    // Underscores become hyphens so that a system name such as "pt_BR" matches a listed "pt-BR".
    wanted.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (supported.contains(wanted))
        return wanted;
    wanted = languageOf(wanted);
    // Example: an empty saved value, system "de_DE" and supported {it, en} try "de-DE", then "de",
    // and end at "it".
    return supported.contains(wanted) ? wanted : fallbackLanguage;
}

void LocalizationLayer::start()
{
    const QString saved = PreferencesStore::platform()->getString(PreferenceKeys::locale).value_or(QString());
    // QLocale::system().name() has the form "en_US", which is why resolveLanguage handles
    // underscores.
    m_language = resolveLanguage(saved, QLocale::system().name(), supportedLanguages());
    scheduleReload();
}

void LocalizationLayer::setLanguage(const QString &code)
{
    if (!supportedLanguages().contains(code))
        return;
    // Written before the unchanged check, so choosing the language already loaded still stores it
    // as the preference.
    PreferencesStore::platform()->setString(PreferenceKeys::locale, code);
    // An unchanged language is loaded again only while no table has been installed yet.
    if (code == m_language && m_loaded)
        return;
    m_language = code;
    scheduleReload();
}

QCoro::Task<> LocalizationLayer::switchLanguage(QPointer<LocalizationLayer> self, QString code)
{
    if (!self)
        throw UnknownFailure(QStringLiteral("No localisation layer is live"));
    if (!self->supportedLanguages().contains(code))
        throw UnknownFailure(QStringLiteral("The language %1 is not supported").arg(code));
    const TranslationsLoader loader = self->loader();
    // An exception from the load leaves the method here, before any state changes; this is why the
    // former language stays in force.
    const QJsonObject table = co_await loader.load(TranslationsLoader::bundledAssetPath(), code);
    // The layer may be destroyed while the load is awaited, and the QPointer turns null when it
    // is.
    if (!self)
        co_return;
    // A reload still running for the former language drops its result.
    self->m_language = code;
    PreferencesStore::platform()->setString(PreferenceKeys::locale, code);
    Translations::instance().setTable(code, table);
    self->m_loaded = true;
    emit self->translationsChanged();
}

void LocalizationLayer::scheduleReload()
{
    // A request during a running reload only raises a flag. The running loop then makes one more
    // pass, so several requests collapse into one extra load.
    if (m_loading) {
        m_reloadAgain = true;
        return;
    }
    m_loading = true;
    // runDetached starts the coroutine without awaiting it. reload itself clears m_loading when it
    // ends.
    runDetached(reload(this));
}

QCoro::Task<> LocalizationLayer::reload(QPointer<LocalizationLayer> self)
{
    do {
        self->m_reloadAgain = false;
        // Copied before the await so the result can be compared with the language that is current
        // when it arrives.
        const QString language = self->m_language;
        std::exception_ptr error;
        QJsonObject table;
        try {
            const TranslationsLoader loader = self->loader();
            table = co_await loader.load(TranslationsLoader::bundledAssetPath(), language);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (error) {
            emit self->loadFailed(ErrorHooks::describe(error));
        } else if (language == self->m_language) {
            Translations::instance().setTable(language, table);
            self->m_loaded = true;
            emit self->translationsChanged();
        }
    } while (self && self->m_reloadAgain);
    if (self)
        self->m_loading = false;
}

} // namespace kelvora
