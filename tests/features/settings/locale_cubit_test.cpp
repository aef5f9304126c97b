/*
 * Exercises LocaleCubit without any widget, against a cloud double that serves a language list and
 * translation tables, with a live LocalizationLayer started in Italian. SetUp seeds Italian and
 * English, refreshes LocaleService, saves "it" as the preferred locale, starts the layer and waits
 * for it to load, then loads the cubit and waits until its state lists both languages. The tests
 * check that a switch runs once even when a second choice arrives, and that a failed switch keeps
 * the language and emits the screen's error key. They also check that a regional choice comes back
 * after a restart, and they cover the fallback rules of LocalizationLayer::resolveLanguage.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include "core/localization/localization_layer.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/network/api_client.h"
#include "core/platform/preferences_store.h"
#include "features/settings/bloc/locale_cubit.h"
#include "services/locale_service.h"
#include "support/cloud_double.h"
#include "support/fake_connectivity_source.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudFault;
using test::waitUntil;

// The language screen's holder without any widget: the cloud double serves
// the languages and their tables, the localisation layer is live in Italian.
class LocaleCubitTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(cloud.start());
        cloud.state().seed(QJsonObject{
            {"locales", QJsonArray{QJsonObject{{"code", "it"}, {"name", "Italiano"}, {"isDefault", true}},
                                   QJsonObject{{"code", "en"}, {"name", "English"}, {"isDefault", false}}}}});
        // Only "en" has a translation table on the double.
        cloud.state().translations.insert("en", QJsonObject{{"title", "Language"}});
        client = std::make_shared<ApiClient>();
        client->configure(cloud.baseUrl());
        cache = std::make_shared<TranslationCacheService>(tempPath("translations"));
        locales = std::make_shared<LocaleService>(cache, client);
        test::runTask(locales->refreshLocales());
        // The preference is saved before the layer starts, so the layer resolves to Italian.
        PreferencesStore::platform()->setString(PreferenceKeys::locale, QStringLiteral("it"));
        layer = std::make_unique<LocalizationLayer>(cache, client);
        layer->setSupportedLanguages(locales->codes());
        layer->start();
        ASSERT_TRUE(waitUntil([&] { return layer->isLoaded(); }));
        cubit = std::make_unique<LocaleCubit>(locales, online);
        cubit->load();
        ASSERT_TRUE(waitUntil([&] { return cubit->state().locales.size() == 2; }));
    }

    void TearDown() override
    {
        // The cubit is destroyed before the layer whose language it switches.
        cubit.reset();
        layer.reset();
        KelvoraTest::TearDown();
    }

    test::CloudDouble cloud;
    std::shared_ptr<TranslationCacheService> cache;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocaleService> locales;
    std::shared_ptr<test::FakeConnectivitySource> online =
        std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
    std::unique_ptr<LocalizationLayer> layer;
    std::unique_ptr<LocaleCubit> cubit;
};

TEST_F(LocaleCubitTest, ASwitchRunsOnceAndEndsWithTheNewLanguageInForce)
{
    EXPECT_EQ(cubit->state().current, "it");
    QSignalSpy finished(cubit.get(), &LocaleCubit::finished);
    QSignalSpy failed(cubit.get(), &LocaleCubit::failed);
    // A 200 ms delay on the single English table request keeps the switch running long enough to
    // try a second select.
    cloud.setFault("GET", "/translations/en", CloudFault{.delay = std::chrono::milliseconds(200), .times = 1});

    cubit->select("en");
    EXPECT_EQ(cubit->state().switchingTo, std::optional<QString>("en"));
    cubit->select("it"); // a second choice while one runs is ignored
    EXPECT_EQ(cubit->state().switchingTo, std::optional<QString>("en"));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));

    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(cubit->state().switchingTo, std::nullopt);
    EXPECT_EQ(cubit->state().current, "en");
    EXPECT_EQ(layer->language(), "en");
    // Exactly one request for the English table shows that the ignored second choice sent nothing.
    EXPECT_EQ(cloud.requestsTo("GET", "/translations/en").size(), 1);
}

TEST_F(LocaleCubitTest, AFailedSwitchKeepsTheLanguageAndReportsTheScreensMessage)
{
    QSignalSpy finished(cubit.get(), &LocaleCubit::finished);
    QSignalSpy failed(cubit.get(), &LocaleCubit::failed);
    // Every English table request answers with status 500.
    cloud.setFault("GET", "/translations/en", CloudFault{.status = 500});

    cubit->select("en");
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }));
    EXPECT_EQ(failed.at(0).at(0).toString(), "features.settings.presentation.screens.locale.error");
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(cubit->state().switchingTo, std::nullopt);
    EXPECT_EQ(cubit->state().current, "it");
    // A failed download leaves nothing cached for English.
    EXPECT_FALSE(test::runTask(cache->isTranslationCached("en")));

    // The current language only closes, without a request.
    cloud.clearRequests();
    // Selecting the language already in force emits finished at once, inside select, which is why
    // the count is checked right after the call.
    cubit->select("it");
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(cloud.requests().isEmpty());
}

// A language with a region comes back whole after a restart, not as its language or Italian.
TEST_F(LocaleCubitTest, AChosenLanguageWithARegionIsInForceAgainAfterARestart)
{
    // Reseeds the double with a base language and its regional variant, then reloads the list into
    // the service and the layer.
    cloud.state().seed(QJsonObject{
        {"locales", QJsonArray{QJsonObject{{"code", "it"}, {"name", "Italiano"}, {"isDefault", true}},
                               QJsonObject{{"code", "pt"}, {"name", "Português"}, {"isDefault", false}},
                               QJsonObject{{"code", "pt-BR"}, {"name", "Português (Brasil)"}, {"isDefault", false}}}}});
    cloud.state().translations.insert("pt", QJsonObject{{"title", "Idioma (pt)"}});
    cloud.state().translations.insert("pt-BR", QJsonObject{{"title", "Idioma (pt-BR)"}});
    test::runTask(locales->refreshLocales());
    layer->setSupportedLanguages(locales->codes());
    QSignalSpy finished(cubit.get(), &LocaleCubit::finished);
    cubit->select("pt-BR");
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    ASSERT_EQ(layer->language(), "pt-BR");

    // The next start: a new layer over the saved choice.
    cubit.reset();
    layer.reset();
    layer = std::make_unique<LocalizationLayer>(cache, client);
    layer->setSupportedLanguages(locales->codes());
    layer->start();
    ASSERT_TRUE(waitUntil([&] { return layer->isLoaded(); }));
    EXPECT_EQ(layer->language(), "pt-BR");
    EXPECT_EQ(Translations::instance().translate("title"), "Idioma (pt-BR)");

    // A region no language list names still finds its language.
    const struct {
        const char *saved;
        const char *system;
        const char *resolved;
    } cases[] = {
        {"pt-BR", "en_US", "pt-BR"}, {"pt-PT", "en_US", "pt"}, {"", "pt_BR", "pt-BR"},
        {"", "de_DE", "it"},         {"fr", "pt_BR", "it"},    {"pt_BR", "", "pt-BR"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalizationLayer::resolveLanguage(c.saved, c.system, locales->codes()), c.resolved)
            << c.saved << " / " << c.system;
}

} // namespace
} // namespace kelvora
