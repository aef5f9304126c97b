/*
 * Checks SettingsPreferencesStore on a file in the test's temp directory. Each value, whether
 * empty, multi-line, Unicode, JSON or text that looks like QSettings variant syntax, must read
 * back unchanged after a reopen. Remove makes the key read as nullopt, and storing the value
 * already held does not rewrite the file. Localization must take its saved language from the
 * platform store each time it is initialised.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/localization/localization.h"
#include "core/platform/preferences_store.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

class PreferencesStoreTest : public test::KelvoraTest {};

TEST_F(PreferencesStoreTest, ValuesSurviveAReopenExactly)
{
    const QString file = tempPath("preferences.conf");
    // The "@Variant(" string imitates QSettings' own encoding of non-string values and must still
    // come back as the same plain string.
    const QString values[] = {
        R"([{"code":"it","name":"Italiano","isDefault":true},{"code":"en","name":"English","isDefault":false}])",
        "a, b, c",
        "",
        QString::fromUtf8("  spaces and ünïcödé ✓  "),
        "line one\nline two",
        "@Variant(not really)",
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        {
            SettingsPreferencesStore store(file);
            // Each pass starts with the key absent only because the previous pass removed it at
            // its end.
            EXPECT_EQ(store.getString(PreferenceKeys::supportedLocales), std::nullopt);
            store.setString(PreferenceKeys::supportedLocales, value);
        }
        SettingsPreferencesStore reopened(file);
        EXPECT_EQ(reopened.getString(PreferenceKeys::supportedLocales), std::optional<QString>(value));
        reopened.remove(PreferenceKeys::supportedLocales);
        EXPECT_EQ(reopened.getString(PreferenceKeys::supportedLocales), std::nullopt);
    }
}

TEST_F(PreferencesStoreTest, AnUnchangedValueIsNotWrittenAgain)
{
    // Every start stores the languages it was sent: the file is only written when they change.
    const QString file = tempPath("preferences.conf");
    SettingsPreferencesStore store(file);
    store.setString(PreferenceKeys::locale, "en");
    // With the file deleted, a second identical setString must not recreate it. Only the change to
    // "it" writes the file again, and a fresh store then reads "it".
    ASSERT_TRUE(QFile::remove(file));
    store.setString(PreferenceKeys::locale, "en");
    EXPECT_FALSE(QFile::exists(file));
    store.setString(PreferenceKeys::locale, "it");
    EXPECT_EQ(SettingsPreferencesStore(file).getString(PreferenceKeys::locale), std::optional<QString>("it"));
}

TEST_F(PreferencesStoreTest, LocalisationReadsTheSavedLanguage)
{
    PreferencesStore::platform()->setString(PreferenceKeys::locale, "en");
    test::runTask(Localization::instance().ensureInitialized());
    EXPECT_EQ(Localization::instance().savedLanguage(), "en");

    // Removing the key makes savedLanguage empty rather than the earlier "en", so the second
    // ensureInitialized call must read the store again.
    PreferencesStore::platform()->remove(PreferenceKeys::locale);
    test::runTask(Localization::instance().ensureInitialized());
    EXPECT_EQ(Localization::instance().savedLanguage(), "");
}

} // namespace
} // namespace kelvora
