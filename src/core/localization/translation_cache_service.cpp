/*
 * Stores translation tables as compact JSON files named after their tag in one folder, and reads
 * them back. Each entry point that takes a tag checks it with isPlainLanguageTag before it becomes
 * part of a file path. A failed read is reported as no table rather than as an error; only a
 * failed write throws. The version counter is separate from the files: raiseVersion bumps it and
 * emits versionChanged, which the localization layer answers with a reload.
 */
#include "core/localization/translation_cache_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>

#include "core/exceptions/failures/local_data_failures.h"
#include "core/localization/language_tag.h"
#include "core/platform/app_folders.h"

namespace kelvora {

// With QtFatalMsg as the default level, this category's debug, info and warning messages stay
// silent unless logging rules enable them.
Q_LOGGING_CATEGORY(lcTranslationCache, "kelvora.translations.cache", QtFatalMsg)

namespace {
const QString jsonSuffix = QStringLiteral(".json");

// By file name, whatever the platform's separator.
QStringList listCachedTags(const QString &directory)
{
    QStringList tags;
    const QDir dir(directory);
    if (!dir.exists())
        return tags;
    for (const QFileInfo &entry : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString name = entry.fileName();
        // Strips the suffix, so "pt-BR.json" gives "pt-BR". A name such as ".json", or one with
        // more dots before the suffix, fails the plain check and is skipped.
        const QString tag = name.endsWith(jsonSuffix) ? name.chopped(jsonSuffix.size()) : QString();
        if (!isPlainLanguageTag(tag)) {
            qCWarning(lcTranslationCache) << "Ignoring cache file that names no language:" << name;
            continue;
        }
        tags.append(tag);
    }
    return tags;
}
} // namespace

QString TranslationCacheService::defaultDirectory()
{
    return AppFolders::cache() + QStringLiteral("/translations");
}

TranslationCacheService::TranslationCacheService(QString directory, QObject *parent)
    : QObject(parent), m_directory(std::move(directory))
{
}

QString TranslationCacheService::filePath(const QString &tag) const
{
    return m_directory + QLatin1Char('/') + tag + jsonSuffix;
}

QCoro::Task<QStringList> TranslationCacheService::cachedLocales()
{
    // The folder is scanned synchronously; nothing here is awaited.
    co_return listCachedTags(m_directory);
}

QCoro::Task<std::optional<QJsonObject>> TranslationCacheService::loadTranslations(QString tag)
{
    // Because the tag is rejected first, no "/", "\" or "." from a tag can reach filePath.
    if (!isPlainLanguageTag(tag)) {
        qCWarning(lcTranslationCache) << "Ignoring a language tag that is not plain";
        co_return std::nullopt;
    }
    QFile file(filePath(tag));
    if (!file.exists()) {
        qCDebug(lcTranslationCache) << "No cached translations found for locale:" << tag;
        co_return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTranslationCache) << "Failed to load translations for locale" << tag << ":" << file.errorString();
        co_return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error and a valid JSON array or scalar are both refused; document.isNull() tells the
    // two apart for the log message.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcTranslationCache) << "Failed to load translations for locale" << tag << ":"
                                      << (document.isNull() ? error.errorString() : QStringLiteral("not an object"));
        co_return std::nullopt;
    }
    co_return document.object();
}

QCoro::Task<> TranslationCacheService::saveTranslations(QString tag, QJsonObject table)
{
    if (!isPlainLanguageTag(tag)) {
        qCWarning(lcTranslationCache) << "Ignoring a language tag that is not plain";
        co_return;
    }
    // Written whole or not at all: a torn file would count as not cached.
    QSaveFile file(filePath(tag));
    // The chain stops at the first failing step. QSaveFile writes to a temporary file, replaces
    // the target only on commit, and discards the temporary when destroyed uncommitted.
    const bool written = QDir().mkpath(m_directory) && file.open(QIODevice::WriteOnly) &&
                         file.write(QJsonDocument(table).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
    if (!written) {
        const QString reason = file.errorString();
        qCWarning(lcTranslationCache) << "Failed to save translations for locale" << tag << ":" << reason;
        throw LocalFileWriteFailure(QStringLiteral("Failed to save translations for %1: %2").arg(tag, reason));
    }
    qCDebug(lcTranslationCache) << "Saved translations for locale:" << tag;
}

QCoro::Task<bool> TranslationCacheService::isTranslationCached(QString tag)
{
    // Checks existence only. A file that exists but does not parse still counts as cached here,
    // while loadTranslations returns none for it.
    co_return isPlainLanguageTag(tag) && QFileInfo::exists(filePath(tag));
}

void TranslationCacheService::raiseVersion()
{
    // The counter starts at 0, so the first raise emits 1; nothing resets it.
    ++m_version;
    emit versionChanged(m_version);
}

} // namespace kelvora
