/*
 * Turns a start-up failure into translation keys with arguments and reads them lazily: reason and
 * remedy are looked up on every call, so calling useChosenLanguage first lets the same problem
 * show in the user's language. from maps each known exception type to its keys, with a generic key
 * as the fallback.
 */
#include "app/startup_problem.h"

#include <QLocale>
#include <QUrl>

#include "core/config/env.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/localization_layer.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/network/api_client.h"
#include "core/platform/preferences_store.h"
#include "core/platform/secure_store.h"
#include "core/utils/error_hooks.h"

namespace kelvora {

namespace {
// Read with the other texts, in the language in force then.
QString settingsFile()
{
    // Without a source path the argument is itself a key, which shown translates along with the
    // rest.
    return Env::sourcePath().isEmpty() ? QStringLiteral("failures.startup.settings_file") : Env::sourcePath();
}

// Arguments that name one of these texts are read in the same language.
StartupProblem::Arguments shown(const StartupProblem::Arguments &arguments)
{
    // Works on a copy so the stored arguments keep their keys and can be read again in another
    // language; only values with the failures.startup. prefix are translated, e.g. a file argument
    // of "failures.startup.settings_file" becomes that key's text.
    StartupProblem::Arguments read = arguments;
    for (QString &value : read)
        if (value.startsWith(QLatin1String("failures.startup.")))
            value = kelvora::tr(value);
    return read;
}
} // namespace

// The reason key doubles as what(), so a log of the exception names the key rather than translated
// text.
StartupProblem::StartupProblem(QString reasonKey, QString remedyKey, Arguments arguments)
    : std::runtime_error(reasonKey.toStdString()), m_reasonKey(std::move(reasonKey)), m_remedyKey(std::move(remedyKey)),
      m_arguments(std::move(arguments))
{
}

QString StartupProblem::reason() const
{
    return kelvora::tr(m_reasonKey, shown(m_arguments));
}

QString StartupProblem::remedy() const
{
    return kelvora::tr(m_remedyKey, shown(m_arguments));
}

QString StartupProblem::text() const
{
    return reason() + QLatin1Char(' ') + remedy();
}

void StartupProblem::useChosenLanguage()
{
    QString saved;
    try {
        // An unset locale preference reads as an empty string, which leaves the choice to
        // resolveLanguage.
        saved = PreferencesStore::platform()->getString(PreferenceKeys::locale).value_or(QString());
    } catch (const std::exception &) {
        // Without the preferences, the system's language decides.
    }
    // Only the shipped tables can be read before the application has started.
    const QString language =
        LocalizationLayer::resolveLanguage(saved, QLocale::system().name(), LocalizationLayer::shippedLanguages());
    try {
        // Loads the resolved language's table from the bundled asset path; if that throws, the
        // texts stay as they were.
        Translations::instance().setTable(
            language, TranslationsLoader::loadAsset(TranslationsLoader::bundledAssetPath(), language));
    } catch (const std::exception &) {
        // The shipped tables are part of the build; the page then shows its keys.
    }
}

StartupProblem StartupProblem::from(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StartupProblem &problem) {
        return problem;
    } catch (const EnvFileException &e) {
        // Missing and unreadable files have their own reasons; any other kind reads as an empty
        // file, and all three share one remedy that names the file.
        const QString reason =
            e.kind() == EnvFileException::Kind::missing      ? QStringLiteral("failures.startup.env_missing")
            : e.kind() == EnvFileException::Kind::unreadable ? QStringLiteral("failures.startup.env_unreadable")
                                                             : QStringLiteral("failures.startup.env_empty");
        return {reason, QStringLiteral("failures.startup.env_remedy"), {{QStringLiteral("file"), e.path()}}};
    } catch (const InsecureBaseUrlError &) {
        // The URL shown is read again from the settings, with user info and query removed so that
        // credentials or tokens in it stay off the page.
        const QUrl url(Env::value(QStringLiteral("BASE_URL")).trimmed());
        return {QStringLiteral("failures.startup.insecure_base_url"),
                QStringLiteral("failures.startup.insecure_base_url_remedy"),
                {{QStringLiteral("file"), settingsFile()},
                 {QStringLiteral("url"), url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString()}}};
    } catch (const SecureStoreError &e) {
        // A kind outside these three cases leaves the switch and falls through to the generic
        // problem below.
        switch (e.kind()) {
        case SecureStoreError::Kind::unavailable:
            return {QStringLiteral("failures.startup.keyring_unavailable"),
                    QStringLiteral("failures.startup.keyring_unavailable_remedy")};
        case SecureStoreError::Kind::locked:
            return {QStringLiteral("failures.startup.keyring_locked"),
                    QStringLiteral("failures.startup.keyring_locked_remedy")};
        case SecureStoreError::Kind::failed:
            // A dismissed unlock or "new keyring" prompt ends here too.
            return {QStringLiteral("failures.startup.keyring_failed"),
                    QStringLiteral("failures.startup.keyring_failed_remedy"),
                    {{QStringLiteral("error"), QString::fromStdString(e.what())}}};
        }
    } catch (...) {
    }
    // Any other exception, or a case not returned above, becomes the unknown problem, with
    // ErrorHooks' description of the original error as its argument.
    return {QStringLiteral("failures.startup.unknown"),
            QStringLiteral("failures.startup.unknown_remedy"),
            {{QStringLiteral("error"), ErrorHooks::describe(error)}}};
}

} // namespace kelvora
