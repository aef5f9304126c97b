/*
 * Exercises the translation pipeline from disk and cloud up to key lookup. TranslationsLoader
 * picks a table from the on-disk cache, then the cloud, then the bundled English asset, and
 * finally the Italian asset. TranslationCacheService keeps tables as "<tag>.json" files and raises
 * a version after a background refresh changes the current language. Translations resolves dotted
 * keys through tr, and LocaleService builds the language list from stored preferences and the
 * cloud. A regex scanner collects every key the sources name and checks that both shipped tables
 * hold a text for it. The fixture starts a CloudDouble, points a fresh ApiClient at it and roots
 * the cache in a temp directory, so each test writes its assets, cache files and cloud state
 * before it loads.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/network/api_client.h"
#include "core/platform/preferences_store.h"
#include "repositories/locale_repository/locale_api_repository.h"
#include "services/locale_service.h"
#include "support/cloud_double.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudFault;

// Builds the smallest table the tests need. The "source" field names the layer that supplied it,
// so one read tells cache, cloud and asset apart. The nested miscellaneous.buttons.retry entry
// gives the table the usual section shape.
QJsonObject table(const QString &source)
{
    return {{"source", source}, {"miscellaneous", QJsonObject{{"buttons", QJsonObject{{"retry", source}}}}}};
}

// QFile does not create missing folders, so the parent path is made first. Arrays are written too,
// because some tests need a file that parses but is not an object. A failed open stops only this
// helper, not the calling test.
void writeJson(const QString &path, const QJsonValue &value)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(value.isObject() ? QJsonDocument(value.toObject()).toJson() : QJsonDocument(value.toArray()).toJson());
}

class TranslationsTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // The double must be listening before its base URL is read by configure on the next lines.
        ASSERT_TRUE(cloud.start());
        client = std::make_shared<ApiClient>();
        client->configure(cloud.baseUrl());
        // The cache sits under "documents", so removing that folder empties both the cache and the
        // evil.json file used by the tag test.
        cache = std::make_shared<TranslationCacheService>(tempPath("documents/translations"));
    }
    void TearDown() override
    {
        Env::clear();
        KelvoraTest::TearDown();
    }

    QString assets() const { return tempPath("assets"); }
    // Reproduces the "<directory>/<tag>.json" layout of the cache. The tests check it by writing
    // here and reading back through the service.
    QString cached(const QString &tag) const { return cache->directory() + "/" + tag + ".json"; }
    QJsonObject load(const QString &tag)
    {
        // A new loader is built on every call, so between loads only files, cloud state and the
        // shared cache object carry over.
        return test::runTask(TranslationsLoader(cache, client).load(assets(), tag));
    }
    // Counts every GET to a translations path, including the background refreshes a load starts,
    // so the waits below can poll it.
    int translationRequests() const
    {
        int count = 0;
        for (const auto &request : cloud.requests())
            count += request.path.startsWith("/translations/");
        return count;
    }

    test::CloudDouble cloud;
    std::shared_ptr<TranslationCacheService> cache;
    std::shared_ptr<ApiClient> client;
};

TEST_F(TranslationsTest, LoadTakesCacheThenCloudThenAssetThenItalian)
{
    struct Case {
        const char *name;
        bool inCache;
        std::optional<CloudFault> cloudFault; // none: the cloud serves the table
        bool englishAsset;
        QString expected;
    };
    // Each row sets which layers hold a table, and "expected" names the layer that must win. In
    // "served an array" the cloud answers 200 with [1, 2], which is not an object, so the loader
    // falls through to the English asset as if the cloud were offline.
    const QList<Case> cases{
        {"cached", true, std::nullopt, true, "cache"},
        {"served and then cached", false, std::nullopt, true, "cloud"},
        {"offline", false, CloudFault{.status = 503}, true, "asset-en"},
        {"served an array", false, CloudFault{.status = 200, .body = QByteArray("[1, 2]")}, true, "asset-en"},
        {"offline, no English asset", false, CloudFault{.status = 503}, false, "asset-it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is reset per case. Otherwise the table that "served and then cached" saves
        // would be a cache hit in the next case, and "offline" would read "cache" instead of
        // "asset-en".
        QDir(tempPath("documents")).removeRecursively();
        QDir(assets()).removeRecursively();
        cloud.clearFaults();
        // The Italian asset is written in every case, since it is the last fallback the loader
        // has.
        writeJson(assets() + "/it.json", table("asset-it"));
        if (c.englishAsset)
            writeJson(assets() + "/en.json", table("asset-en"));
        if (c.inCache)
            writeJson(cached("en"), table("cache"));
        // The cloud always holds an English table; only the fault decides whether it is actually
        // served.
        cloud.state().translations.insert("en", table("cloud"));
        if (c.cloudFault)
            cloud.setFault("GET", "/translations/en", *c.cloudFault);

        EXPECT_EQ(load("en").value("source").toString(), c.expected);
        // A table taken from the cloud must also have been saved, so the next start can read it
        // from the cache.
        if (c.expected == "cloud") {
            const auto saved = test::runTask(cache->loadTranslations("en"));
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->value("source").toString(), "cloud");
        }
    }

    // Without an Italian table anywhere the load fails.
    QDir(assets()).removeRecursively();
    // With no asset, no cache and the Italian fetch failing, no layer is left and the load must
    // throw.
    QDir(tempPath("documents")).removeRecursively();
    cloud.setFault("GET", "/translations/it", CloudFault{.status = 503});
    EXPECT_ANY_THROW(load("it"));
}

TEST_F(TranslationsTest, ATagThatIsNotPlainNeverBecomesAPathOrAUrl)
{
    writeJson(assets() + "/it.json", table("asset-it"));
    // Resolved against the cache directory, "../evil" would land exactly on this file. A load
    // answering "outside" would therefore show that the tag had been used as a path.
    writeJson(tempPath("documents/evil.json"), table("outside"));
    // The cases cover parent steps, an inner slash, a query string and the empty tag. Each must
    // fall back to the Italian asset.
    for (const QString tag : {"../evil", "en/../../x", "en?x=1", ""}) {
        SCOPED_TRACE(tag.toStdString());
        EXPECT_EQ(load(tag).value("source").toString(), "asset-it");
        EXPECT_FALSE(test::runTask(cache->loadTranslations(tag)));
        // Saving under such a tag must write nothing; the empty listing after the loop proves it.
        test::runTask(cache->saveTranslations(tag, table("x")));
    }
    // Zero requests show that no tag was placed into a URL either.
    EXPECT_EQ(translationRequests(), 0);
    EXPECT_TRUE(QDir(cache->directory()).entryList(QDir::Files).isEmpty());
}

TEST_F(TranslationsTest, BackgroundRefreshRewritesChangedTablesAndRaisesTheVersionForTheCurrentLanguage)
{
    // Both languages start cached. The cloud has a new Italian table and an unchanged English one.
    writeJson(cached("it"), table("old-it"));
    writeJson(cached("en"), table("en"));
    cloud.state().translations.insert("it", table("new-it"));
    cloud.state().translations.insert("en", table("en"));

    // Loading English refreshes Italian too, but the version follows English only.
    EXPECT_EQ(load("en").value("source").toString(), "en");
    // Two fetches mean both English and Italian were asked for.
    ASSERT_TRUE(test::waitUntil([&] { return translationRequests() >= 2; }));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto it = test::runTask(cache->loadTranslations("it"));
        return it && it->value("source") == "new-it";
    }));
    // Lets any queued version change run before the check. The version must stay 0, because only
    // Italian changed and English is the language just loaded.
    QCoreApplication::processEvents();
    EXPECT_EQ(cache->version(), 0);

    cloud.state().translations.insert("it", table("newer-it"));
    cloud.clearRequests();
    // The load still answers with the cached "new-it". The background fetch of "newer-it" then
    // rewrites it, and since Italian is now current the version goes to 1.
    EXPECT_EQ(load("it").value("source").toString(), "new-it");
    ASSERT_TRUE(test::waitUntil([&] { return cache->version() == 1; }));
    EXPECT_EQ(test::runTask(cache->loadTranslations("it"))->value("source").toString(), "newer-it");

    // Nothing changed on the server: no rewrite, no new version.
    const QDateTime written = QFileInfo(cached("en")).lastModified();
    cloud.clearRequests();
    load("it");
    ASSERT_TRUE(test::waitUntil([&] { return translationRequests() >= 2; }));
    // Holding at 1 for 50 ms, after both fetches are done, shows that identical tables raise no
    // version.
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return cache->version() == 1; }));
    EXPECT_EQ(QFileInfo(cached("en")).lastModified(), written);
}

TEST_F(TranslationsTest, CachedLocalesAreTheJsonFilesByName)
{
    EXPECT_TRUE(test::runTask(cache->cachedLocales()).isEmpty());
    writeJson(cached("it"), table("it"));
    writeJson(cached("en"), table("en"));
    // Files that are not JSON, names with a space and a folder named like a JSON file must all be
    // left out of the list.
    QFile(cache->directory() + "/notes.txt").open(QIODevice::WriteOnly);
    QFile(cache->directory() + "/two words.json").open(QIODevice::WriteOnly);
    QDir().mkpath(cache->directory() + "/de.json");
    // Only the plain "en" and "it" files count, listed in sorted order.
    EXPECT_EQ(test::runTask(cache->cachedLocales()), (QStringList{"en", "it"}));
    EXPECT_TRUE(test::runTask(cache->isTranslationCached("it")));
    EXPECT_FALSE(test::runTask(cache->isTranslationCached("fr")));

    // An unreadable or non-object file counts as not cached.
    QFile broken(cached("fr"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    // This file parses but holds an array, which counts as not cached just like the broken file.
    writeJson(cached("es"), QJsonArray{1});
    EXPECT_FALSE(test::runTask(cache->loadTranslations("fr")));
    EXPECT_FALSE(test::runTask(cache->loadTranslations("es")));
}

TEST_F(TranslationsTest, TrFillsArgumentsAndBreaksLines)
{
    // The C++ literal holds a backslash followed by "n", which tr turns into a real line break.
    // "{name}" is filled from the arguments.
    Translations::instance().setTable("en", QJsonObject{
                                                {"a", QJsonObject{{"b", "Line one\\nLine two for {name}"}}},
                                                {"flat.key", "Flat"},
                                            });
    struct Case {
        QString key;
        QString expected;
    };
    // A missing key, a key that names an object rather than a text, and text with no dots all come
    // back unchanged. The coverage check further down relies on this fallback.
    for (const Case &c : QList<Case>{{"a.b", "Line one\nLine two for Ada"},
                                     {"flat.key", "Flat"},
                                     {"a.missing", "a.missing"},
                                     {"a", "a"},
                                     {"Plain text", "Plain text"}}) {
        EXPECT_EQ(kelvora::tr(c.key, {{"name", "Ada"}}), c.expected);
    }
    // Translations is a shared instance, so the table is cleared to keep it from leaking into
    // later tests.
    Translations::instance().setTable({}, {});
}

TEST_F(TranslationsTest, LocaleListFromPreferencesAndCloud)
{
    // Nothing stored, cloud unreachable: Italian then English.
    cloud.setFault("GET", "/i18n/locales", CloudFault{.status = 503});
    {
        // Each block builds its own service, so each starts only from what the preferences hold at
        // that point.
        LocaleService service(cache, client);
        test::runTask(service.refreshLocales());
        // With nothing stored and no answer, the start list is kept, and it puts Italian first.
        EXPECT_EQ(service.locales(), LocaleService::startList());
        EXPECT_EQ(service.locales().first().code, "it");
    }

    // An empty list changes nothing and stores nothing.
    cloud.clearFaults();
    // The cloud answers successfully, but with an empty array.
    cloud.state().locales = QJsonArray{};
    {
        LocaleService service(cache, client);
        test::runTask(service.refreshLocales());
        EXPECT_EQ(service.locales(), LocaleService::startList());
        // The empty answer must leave the preference unset, not store an empty list.
        EXPECT_FALSE(PreferencesStore::platform()->getString(PreferenceKeys::supportedLocales));
    }

    // A served list replaces it and is stored for the next start; odd codes are dropped.
    cloud.state().locales = QJsonArray{
        QJsonObject{{"code", "de"}, {"name", "Deutsch"}, {"isDefault", false}},
        QJsonObject{{"code", ""}, {"name", "nameless"}},
        QJsonObject{{"code", "../x"}, {"name", "odd"}},
        QJsonObject{{"code", "en"}, {"name", "English"}},
    };
    // The entries with an empty code and with "../x" are dropped. A missing isDefault reads as
    // false.
    const QList<LocaleInfo> served{{"de", "Deutsch", false}, {"en", "English", false}};
    {
        LocaleService service(cache, client);
        int changes = 0;
        QObject::connect(&service, &LocaleService::localesChanged, &service, [&changes] { ++changes; });
        test::runTask(service.refreshLocales());
        EXPECT_EQ(service.locales(), served);
        // Exactly one change signal is sent for the whole replacement.
        EXPECT_EQ(changes, 1);
    }
    // With the cloud failing, a new service can only get the served list back from the preference
    // stored above.
    cloud.setFault("GET", "/i18n/locales", CloudFault{.status = 503});
    {
        LocaleService service(cache, client);
        test::runTask(service.initialize());
        EXPECT_EQ(service.locales(), served);
    }

    // Stored values that are empty or broken keep the start list.
    for (const QString stored : {"[]", "{\"code\":\"de\"}", "not json", "[{\"code\": 5}]"}) {
        SCOPED_TRACE(stored.toStdString());
        PreferencesStore::platform()->setString(PreferenceKeys::supportedLocales, stored);
        LocaleService service(cache, client);
        test::runTask(service.initialize());
        EXPECT_EQ(service.locales(), LocaleService::startList());
    }

    // Only languages whose tables are cached.
    writeJson(cached("en"), table("en"));
    LocaleService service(cache, client);
    // Only the cached "en" table counts. With no name known, the code stands in as the name.
    EXPECT_EQ(test::runTask(service.cachedLocales()), (QList<LocaleInfo>{{"en", "en", false}}));
}

TEST_F(TranslationsTest, LocaleRequestReadsOnlyAnArrayOfEntries)
{
    cloud.addRoute("GET", "/i18n/locales", [](const test::CloudRequest &) {
        return test::CloudResponse::json(QJsonObject{{"code", "it"}});
    });
    // An object answer, where an array is expected, yields an empty list rather than an error.
    EXPECT_TRUE(test::runTask(LocaleRepository::api(*client).findAll()).isEmpty());

    cloud.addRoute("GET", "/i18n/locales", [](const test::CloudRequest &) {
        return test::CloudResponse::json(QJsonArray{QJsonObject{{"code", "it"}}});
    });
    // An entry with only a code gets an empty name and isDefault false.
    EXPECT_EQ(test::runTask(LocaleRepository::api(*client).findAll()), (QList<LocaleInfo>{{"it", "", false}}));

    cloud.addRoute("GET", "/i18n/locales", [](const test::CloudRequest &) {
        return test::CloudResponse::json(QJsonArray{QJsonObject{{"code", "it"}, {"isDefault", "yes"}}});
    });
    // A wrong type in an entry field throws instead of being read as false.
    EXPECT_ANY_THROW(test::runTask(LocaleRepository::api(*client).findAll()));

    cloud.setFault("GET", "/i18n/locales", CloudFault{.status = 500});
    // A server error reaches the caller as an exception.
    EXPECT_ANY_THROW(test::runTask(LocaleRepository::api(*client).findAll()));
}

// The translation keys a source file names: those written whole, and those built from a prefix
// the file names, whether the prefix is a variable (prefix + "title") or a helper that adds it
// (text("title")). Keys made from data at run time are not seen.
QSet<QString> keysNamedIn(QString source)
{
    // Roots are the top-level sections a key may begin with; any quoted text that starts otherwise
    // is ignored.
    const QString roots = QStringLiteral("(?:features|miscellaneous|failures|warnings|notifications|models|core)");
    // Matches a quoted string that may be wrapped in QStringLiteral(, QLatin1String( or prefixed
    // by u; %1 is the pattern for its contents.
    const QString literal = QStringLiteral(R"re((?:QStringLiteral\(|QLatin1String\(|u)?"%1"\)?)re");
    // Captures a dotted key piece such as "form.subtitle", wrapped in any of the literal forms
    // above.
    const QString tail = literal.arg(QStringLiteral("([A-Za-z0-9_]+(?:\\.[A-Za-z0-9_]+)*)"));
    // Captures a root plus segments that ends in a dot, such as "features.a.screens.b.". The
    // trailing dot is what marks it as a prefix and not a whole key.
    const QString prefixText = QStringLiteral("(%1(?:\\.[A-Za-z0-9_]+)*\\.)").arg(roots);
    // A literal broken over lines is one literal.
    source.replace(QRegularExpression(QStringLiteral(R"re("\s*\n\s*")re")), QString());

    QSet<QString> keys;
    // A whole key is a quoted root followed by at least one segment and then the closing quote.
    // "miscellaneous.forms.note" matches, while "features.a.screens.b." does not, since its last
    // dot has no segment after it.
    const QRegularExpression whole(QStringLiteral(R"re("(%1(?:\.[A-Za-z0-9_]+)+)")re").arg(roots));
    for (auto match = whole.globalMatch(source); match.hasNext();)
        keys.insert(match.next().captured(1));

    // Prefixes by the name that holds or adds them.
    QHash<QString, QString> prefixes;
    // Records variables set to a literal prefix. For example, prefix =
    // QStringLiteral("features.a.screens.b."); maps "prefix" to that text.
    const QRegularExpression variable(QStringLiteral(R"re(\b(\w+)\s*=\s*%1\s*;)re").arg(literal.arg(prefixText)));
    for (auto match = variable.globalMatch(source); match.hasNext();) {
        const auto found = match.next();
        prefixes.insert(found.captured(1), found.captured(2));
    }
    // A helper is a function returning QString whose body, before any nested brace, calls tr( with
    // a variable or a literal prefix followed by "+". The name lands in group 2 and the literal in
    // group 3.
    const QRegularExpression helper(
        QStringLiteral(R"re(QString\s+(\w+)\s*\([^)]*\)\s*\{[^{}]*?\btr\(\s*(?:(\w+)|%1)\s*\+)re")
            .arg(literal.arg(prefixText)));
    for (auto match = helper.globalMatch(source); match.hasNext();) {
        const auto found = match.next();
        // text() resolves through the "prefix" variable to "features.a.screens.b.", and sheet()
        // takes its literal "core.widgets.sheet." directly. A variable not recorded above gives an
        // empty prefix, and the helper is skipped.
        const QString prefix = found.captured(2).isEmpty() ? found.captured(3) : prefixes.value(found.captured(2));
        if (!prefix.isEmpty())
            prefixes.insert(found.captured(1) + QStringLiteral("()"), prefix);
    }
    // A function that hands one of its parameters to a helper, as row(name, "menu.account") does.
    QHash<QString, std::pair<QString, qsizetype>> wrappers;
    // Matches any function header with a flat parameter list. Its body is taken to run to the next
    // closing brace at the start of a line, or to the end of the source.
    const QRegularExpression definition(QStringLiteral(R"re(\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?\{)re"));
    for (auto match = definition.globalMatch(source); match.hasNext();) {
        const auto found = match.next();
        const QStringList parameters = found.captured(2).split(QLatin1Char(','));
        const qsizetype end = source.indexOf(QStringLiteral("\n}"), found.capturedEnd());
        const QString body = source.mid(found.capturedEnd(), end < 0 ? -1 : end - found.capturedEnd());
        for (auto it = prefixes.cbegin(); it != prefixes.cend(); ++it) {
            if (!it.key().endsWith(QStringLiteral("()")))
                continue;
            // Finds calls of a helper whose first argument is a bare name, such as text(titleKey).
            const QRegularExpression handed(QStringLiteral(R"re(\b%1\(\s*(\w+)\s*[,)])re").arg(it.key().chopped(2)));
            for (auto use = handed.globalMatch(body); use.hasNext();) {
                const QString name = use.next().captured(1);
                for (qsizetype i = 0; i < parameters.size(); ++i)
                    if (QRegularExpression(QStringLiteral(R"re(\b%1\s*$)re").arg(name)).match(parameters[i]).hasMatch())
                        wrappers.insert(found.captured(1), {it.value(), i});
            }
        }
    }
    const QRegularExpression wholeTail(QStringLiteral("^\\s*%1\\s*$").arg(tail));
    for (auto it = wrappers.cbegin(); it != wrappers.cend(); ++it) {
        for (auto match = QRegularExpression(QStringLiteral(R"re(\b%1\()re").arg(it.key())).globalMatch(source);
             match.hasNext();) {
            // The call's arguments, split at its own commas.
            QStringList arguments{QString()};
            int depth = 0;
            // The call's own closing parenthesis takes the depth to -1, which ends the loop
            // without adding that parenthesis to the last argument.
            for (qsizetype i = match.next().capturedEnd(); i < source.size() && depth >= 0; ++i) {
                const QChar c = source.at(i);
                if (c == QLatin1Char('(') || c == QLatin1Char('{'))
                    ++depth;
                else if (c == QLatin1Char(')') || c == QLatin1Char('}'))
                    --depth;
                if (depth == 0 && c == QLatin1Char(','))
                    arguments.append(QString());
                else if (depth >= 0)
                    arguments.last().append(c);
            }
            // value() gives an empty string when the call has fewer arguments, and that never
            // matches. For row(QStringLiteral("account"), "menu.account"), argument 1 is
            // "menu.account", giving "features.a.screens.b.menu.account". The header of row itself
            // also matches, but "const char *titleKey" is no literal.
            const auto literalArgument = wholeTail.match(arguments.value(it.value().second));
            if (literalArgument.hasMatch())
                keys.insert(it.value().first + literalArgument.captured(1));
        }
    }
    for (auto it = prefixes.cbegin(); it != prefixes.cend(); ++it) {
        const bool isHelper = it.key().endsWith(QStringLiteral("()"));
        // A helper counts when its first argument is a literal, as in text("title"). A variable
        // counts when a literal follows it after "+". So prefix + name, built at run time, yields
        // nothing.
        const QString use = isHelper ? QStringLiteral(R"re(\b%1\(\s*%2)re").arg(it.key().chopped(2), tail)
                                     : QStringLiteral(R"re(\b%1\s*\+\s*%2)re").arg(it.key(), tail);
        for (auto match = QRegularExpression(use).globalMatch(source); match.hasNext();)
            keys.insert(it.value() + match.next().captured(1));
    }
    // A literal prefix joined directly to a literal key, as in
    // QStringLiteral("miscellaneous.validations.") + QLatin1String("required").
    const QRegularExpression inline_(QStringLiteral(R"re(%1\s*\+\s*%2)re").arg(literal.arg(prefixText), tail));
    for (auto match = inline_.globalMatch(source); match.hasNext();) {
        const auto found = match.next();
        keys.insert(found.captured(1) + found.captured(2));
    }
    return keys;
}

TEST(ShippedTranslationsTest, KeysAreFoundWholeAndBuiltFromAPrefix)
{
    // The snippet holds one example of each form the scanner reads, plus prefix + name, which must
    // not produce a key.
    const QString source = QStringLiteral(R"cpp(
const QString prefix = QStringLiteral("features.a.screens.b.");
QString text(const char *key)
{
    return kelvora::tr(prefix + QLatin1String(key));
}
QString sheet(const QString &key) { return kelvora::tr(QStringLiteral("core.widgets.sheet.") + key); }
auto title = text("title");
auto subtitle = kelvora::tr(prefix + QStringLiteral("form.subtitle"));
auto error = sheet(QStringLiteral("error"));
auto note = kelvora::tr(QStringLiteral("miscellaneous.forms.note"));
auto split = kelvora::tr(QStringLiteral("features.c."
                                        "caption"));
auto joined = kelvora::tr(QStringLiteral("miscellaneous.validations.") + QLatin1String("required"));
auto dynamic = kelvora::tr(prefix + name);
Item row(const QString &name, const char *titleKey)
{
    Item item;
    item.title = text(titleKey);
    return item;
}
auto account = row(QStringLiteral("account"), "menu.account");
)cpp");
    QStringList keys = keysNamedIn(source).values();
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList{"core.widgets.sheet.error", "features.a.screens.b.form.subtitle",
                           "features.a.screens.b.menu.account", "features.a.screens.b.title", "features.c.caption",
                           "miscellaneous.forms.note", "miscellaneous.validations.required"}));
}

// Every key the code names has a text in both shipped tables.
TEST(ShippedTranslationsTest, EveryKeyTheCodeUsesHasATextInEveryTable)
{
    // The scan reads the real source tree, whose root is given by this environment variable;
    // without it the test cannot run.
    const QString source = qEnvironmentVariable("KELVORA_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QSet<QString> keys;
    QDirIterator files(source + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        keys.unite(keysNamedIn(QString::fromUtf8(file.readAll())));
    }
    // These keys are named in the whole, helper and wrapper forms. If the scanner stopped
    // recognising a form, it would find fewer keys and the coverage check below could pass without
    // meaning anything.
    for (const char *named : {"miscellaneous.buttons.retry", "core.presentation.widgets.custom_menu.title",
                              "features.settings.presentation.screens.settings.menu.account"})
        ASSERT_TRUE(keys.contains(QLatin1String(named))) << named;

    const QString assets = TranslationsLoader::bundledAssetPath();
    for (const QString tag : {"it", "en"}) {
        const QJsonObject bundled = TranslationsLoader::loadAsset(assets, tag);
        // Each bundled table is installed in turn, so translate looks keys up in that language
        // only.
        Translations::instance().setTable(tag, bundled);
        QStringList missing;
        for (const QString &key : std::as_const(keys)) {
            // translate returns the key itself when the table has no text for it, as the tr test
            // above shows.
            if (Translations::instance().translate(key) == key)
                missing.append(key);
        }
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << tag.toStdString() << " lacks: " << missing.join(", ").toStdString();
    }
    // Clears the shared table so other tests start without one.
    Translations::instance().setTable({}, {});
}

} // namespace
} // namespace kelvora
