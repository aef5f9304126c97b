/*
 * Drives the language screen through the app router, above a plain settings screen, against a
 * cloud double that lists four languages. A translation cache sits in a temporary directory, and a
 * live LocalizationLayer is set to Italian. open builds a router whose language route makes a
 * LocaleScreen with a new LocaleCubit over the shared LocaleService and a fresh connectivity
 * double. It then replaces the stack with settings and language and waits until the router is
 * idle. Helpers find rows by LocaleScreen::tileName, count translation requests and collect
 * toasts. The tests cover flags, online and offline lists, keyboard order, switching from the
 * service or the cache, failed downloads, and the application's own route binding.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "app/injection.h"
#include "app/routing/route_screens.h"
#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/localization_layer.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/network/api_client.h"
#include "core/platform/app_links.h"
#include "core/platform/preferences_store.h"
#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_back_button.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "features/settings/bloc/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "services/locale_service.h"
#include "support/cloud_double.h"
#include "support/fake_connectivity_source.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudFault;
using test::waitUntil;

// The tests compare against kelvora::tr of these keys, so the assertions follow whichever
// translation table is in force.
const QString errorKey = QStringLiteral("features.settings.presentation.screens.locale.error");
const QString titleKey = QStringLiteral("features.settings.presentation.screens.locale.title");

// Builds a nested translation table with the language screen's title and the back button label.
// For example, table("Sprache") sets features.settings.presentation.screens.locale.title to
// "Sprache" and miscellaneous.buttons.back to "Back".
QJsonObject table(const QString &title, const QString &back = QStringLiteral("Back"))
{
    return {{"miscellaneous", QJsonObject{{"buttons", QJsonObject{{"back", back}}}}},
            {"features",
             QJsonObject{
                 {"settings",
                  QJsonObject{{"presentation",
                               QJsonObject{{"screens", QJsonObject{{"locale", QJsonObject{{"title", title}}}}}}}}}}}};
}

// The language screen on top of a plain settings screen, against the cloud
// double, with the language layer live and Italian in force.
class LocaleScreenTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(cloud.start());
        cloud.state().seed(QJsonObject{
            {"locales", QJsonArray{QJsonObject{{"code", "it"}, {"name", "Italiano"}, {"isDefault", true}},
                                   QJsonObject{{"code", "en"}, {"name", "English"}, {"isDefault", false}},
                                   QJsonObject{{"code", "de"}, {"name", "Deutsch"}, {"isDefault", false}},
                                   QJsonObject{{"code", "pt-BR"}, {"name", "Português"}, {"isDefault", false}}}}});
        client = std::make_shared<ApiClient>();
        client->configure(cloud.baseUrl());
        cache = std::make_shared<TranslationCacheService>(tempPath("documents/translations"));
        locales = std::make_shared<LocaleService>(cache, client);
        // The language route's binding takes the list from the container.
        serviceLocator().registerSingleton(locales);
        registerAppLinks(serviceLocator());
        // Drains any links queued before the test, right after app links are registered.
        AppLinks::instance().takePendingLinks();
        test::runTask(locales->refreshLocales());
        ASSERT_EQ(locales->locales().size(), 4);

        PreferencesStore::platform()->setString(PreferenceKeys::locale, QStringLiteral("it"));
        layer = std::make_unique<LocalizationLayer>(cache, client);
        layer->setSupportedLanguages(locales->codes());
        layer->start();
        ASSERT_TRUE(waitUntil([&] { return layer->isLoaded(); }));
        ASSERT_EQ(layer->language(), "it");
    }

    void TearDown() override
    {
        // The router goes first, so its screens and their cubits are destroyed before the layer.
        // Env::clear then resets the environment before the base fixture is torn down.
        router.reset();
        layer.reset();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // Opens settings, then the language screen above it.
    void open(QList<ConnectionKind> connectivity = {ConnectionKind::wifi})
    {
        // A fresh connectivity double for each opening, so its checks count covers only this
        // screen.
        connection = std::make_shared<test::FakeConnectivitySource>(connectivity);
        AppRouter::Options options = test::routerOptions();
        // The settings screen is a bare secondary screen named after its route. Later tests find
        // it by that object name.
        options.screens.insert(SettingsRoute::name, [](const PageRouteInfo &) -> QWidget * {
            auto *screen =
                new BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading("Settings"), new QWidget);
            screen->setObjectName(SettingsRoute::name);
            return screen;
        });
        options.screens.insert(LocaleRoute::name, [this](const PageRouteInfo &) {
            // Each opening builds a new cubit over the shared service and this opening's
            // connectivity double.
            return new LocaleScreen(new LocaleCubit(locales, connection));
        });
        options.animated = false;
        // Shown at 390 by 696 with animation off, so route changes finish without waiting on
        // transitions.
        ASSERT_TRUE(test::showRouter(router, options, {390, 696}));
        router->replaceAll({SettingsRoute(), LocaleRoute()});
        ASSERT_TRUE(waitUntil([&] { return router->isIdle() && screen(); }));
    }

    LocaleScreen *screen() const { return qobject_cast<LocaleScreen *>(router->currentScreen()); }

    // Reads the codes back from the row object names by cutting off the prefix that tileName gives
    // for an empty code. With no screen, or no list when the empty text is shown, it returns an
    // empty list.
    QStringList shownCodes() const
    {
        QStringList codes;
        if (!screen() || !screen()->list())
            return codes;
        for (ActionListTile *tile : screen()->list()->tiles())
            codes << tile->objectName().mid(LocaleScreen::tileName({}).size());
        return codes;
    }

    ActionListTile *tile(const QString &code) const
    {
        return screen()->list()->findChild<ActionListTile *>(LocaleScreen::tileName(code));
    }

    void tap(const QString &code) { QTest::mouseClick(tile(code), Qt::LeftButton); }

    // True only when the router is idle and settings is the sole route left, that is, after the
    // language screen has closed.
    bool backAtSettings() const
    {
        return router->isIdle() && router->stackRouteNames() == QStringList{SettingsRoute::name};
    }

    int requestsFor(const QString &code) const
    {
        return cloud.requestsTo("GET", QStringLiteral("/translations/") + code).size();
    }

    QList<CustomToast *> toasts() const { return router->view()->findChildren<CustomToast *>(); }

    test::CloudDouble cloud;
    std::shared_ptr<TranslationCacheService> cache;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocaleService> locales;
    std::shared_ptr<test::FakeConnectivitySource> connection;
    std::unique_ptr<LocalizationLayer> layer;
    std::unique_ptr<AppRouter> router;
};

TEST_F(LocaleScreenTest, FlagIsThePairOfRegionalIndicators)
{
    // Maps each letter to the regional indicator symbol at U+1F1E6 plus its offset from 'A'. For
    // example, "GB" gives U+1F1EC followed by U+1F1E7.
    const auto indicators = [](const char *letters) {
        QString flag;
        for (const char *c = letters; *c; ++c) {
            const char32_t symbol = 0x1F1E6 + (*c - 'A');
            flag += QString::fromUcs4(&symbol, 1);
        }
        return flag;
    };
    const struct {
        const char *code;
        const char *region;
    } cases[] = {{"en", "GB"}, {"pt-BR", "PT"}, {"xx", "XX"}, {"EN", "GB"}, {"uk", "UA"}, {"sl", "SI"}, {"it", "IT"}};
    for (const auto &c : cases)
        EXPECT_EQ(LocaleScreen::flagOf(c.code), indicators(c.region)) << c.code;
}

TEST_F(LocaleScreenTest, OnlineShowsEveryLanguageWithItsFlagAndMarksTheCurrentOne)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitUntil([&] { return shownCodes().size() == 4; }));
    EXPECT_EQ(shownCodes(), (QStringList{"it", "en", "de", "pt-BR"}));
    EXPECT_FALSE(screen()->emptyLabel()->isVisible());
    EXPECT_EQ(screen()->heading()->titleLabel()->text(), kelvora::tr(titleKey));
    // For each row, checks the flag label, the title against the service's name at the same
    // position, the current-language marker and its icon only on it, and that the row is enabled.
    for (const QString code : {"it", "en", "de", "pt-BR"}) {
        ActionListTile *row = tile(code);
        EXPECT_EQ(row->findChild<QLabel *>("localeFlag")->text(), LocaleScreen::flagOf(code));
        EXPECT_EQ(row->findChild<QLabel *>("tileTitle")->text(),
                  locales->locales().at(shownCodes().indexOf(code)).name);
        EXPECT_EQ(row->findChild<QWidget *>("localeCurrent") != nullptr, code == "it") << code.toStdString();
        // No chevron: only the current language has an icon at the end.
        EXPECT_EQ(row->findChildren<IconView *>().size(), code == "it" ? 1 : 0) << code.toStdString();
        EXPECT_TRUE(row->isItemEnabled());
    }

    // A new list from the service shows at once.
    cloud.state().locales.removeAt(2);
    test::runTask(locales->refreshLocales());
    ASSERT_TRUE(waitUntil([&] { return shownCodes() == QStringList{"it", "en", "pt-BR"}; }));

    // Keyboard: back button, then the rows in list order.
    auto *back = screen()->appBar()->backButton();
    ASSERT_TRUE(waitUntil([&] { return back->isVisible(); }));
    // Records the focused widget's name before each Tab, starting from the back button, so the
    // order must run back, it, en, pt-BR.
    back->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"backButton", LocaleScreen::tileName("it"), LocaleScreen::tileName("en"),
                                  LocaleScreen::tileName("pt-BR")}));
}

TEST_F(LocaleScreenTest, OfflineOffersOnlyCachedLanguagesOrTheEmptyText)
{
    // Offline, only languages with a cached table are offered, so with only it cached the list
    // holds just it.
    test::runTask(cache->saveTranslations("it", table("Lingua")));
    ASSERT_NO_FATAL_FAILURE(open({ConnectionKind::none}));
    ASSERT_TRUE(waitUntil([&] { return shownCodes() == QStringList{"it"}; }));
    router.reset();

    // With the cache directory removed, no language is offered. The list widget is absent, the
    // empty text shows, and connectivity was checked once for this opening.
    QDir(cache->directory()).removeRecursively();
    ASSERT_NO_FATAL_FAILURE(open({ConnectionKind::none}));
    ASSERT_TRUE(waitUntil([&] { return screen()->emptyLabel()->isVisible(); }));
    EXPECT_EQ(screen()->list(), nullptr);
    EXPECT_EQ(screen()->emptyLabel()->text(),
              kelvora::tr(QStringLiteral("features.settings.presentation.screens.locale.empty")));
    EXPECT_EQ(connection->checks, 1);
}

TEST_F(LocaleScreenTest, ChoosingTheCurrentLanguageClosesWithoutARequest)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitUntil([&] { return !shownCodes().isEmpty(); }));
    cloud.clearRequests();
    // Return on the current row closes the screen just as a tap would, and no request is made in
    // the 50 ms that follow.
    tile("it")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile("it"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return backAtSettings(); }));
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(50), [&] { return cloud.requests().isEmpty(); }));
    EXPECT_EQ(layer->language(), "it");
}

TEST_F(LocaleScreenTest, ANewLanguageIsCachedFirstThenSwitchedToAndASecondTapIsIgnored)
{
    cloud.state().translations.insert("en", table("Language"));
    // Holds the single English table request for 300 ms, keeping the switch in progress while the
    // other inputs are tried.
    cloud.setFault("GET", "/translations/en", CloudFault{.delay = std::chrono::milliseconds(300), .times = 1});
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitUntil([&] { return shownCodes().size() == 4; }));
    QPointer<LocaleScreen> locale = screen();
    // The settings screen's back button stays alive under the language screen. Its Italian label
    // is kept to show that it changes after the switch.
    auto *settingsBack = router->view()->findChild<QWidget *>(SettingsRoute::name)->findChild<CustomBackButton *>();
    const QString italianBack = settingsBack->labelText();

    tap("en");
    EXPECT_EQ(locale->switchingTo(), std::optional<QString>("en"));
    EXPECT_TRUE(locale->isBusy());
    EXPECT_NE(tile("en")->findChild<QWidget *>("localeSpinner"), nullptr);
    EXPECT_FALSE(tile("en")->isItemEnabled());
    EXPECT_FALSE(locale->appBar()->backButton()->isEnabled());
    // While it runs, other rows and back do nothing.
    tap("de");
    QTest::keyClick(locale, Qt::Key_Escape);
    locale->select("it");
    EXPECT_EQ(locale->switchingTo(), std::optional<QString>("en"));
    EXPECT_EQ(router->currentScreen(), locale);

    ASSERT_TRUE(waitUntil([&] { return backAtSettings(); }));
    // One request for en and none for de. The table is then cached, and the layer, the global
    // translations and the saved preference all move to en without any toast.
    EXPECT_EQ(requestsFor("en"), 1);
    EXPECT_EQ(requestsFor("de"), 0);
    EXPECT_TRUE(test::runTask(cache->isTranslationCached("en")));
    EXPECT_EQ(layer->language(), "en");
    EXPECT_EQ(Translations::instance().languageCode(), "en");
    EXPECT_EQ(kelvora::tr(titleKey), "Language");
    // The screen left open under it shows the new language.
    EXPECT_EQ(settingsBack->labelText(), "Back");
    EXPECT_NE(italianBack, "Back");
    EXPECT_EQ(PreferencesStore::platform()->getString(PreferenceKeys::locale), std::optional<QString>("en"));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(LocaleScreenTest, ACachedLanguageSwitchesWithoutAskingTheService)
{
    // German is cached in advance and its download is made to fail, so a successful switch shows
    // that the cached table was used.
    test::runTask(cache->saveTranslations("de", table("Sprache")));
    // Asking the service for it would fail the switch.
    cloud.setFault("GET", "/translations/de", CloudFault{.status = 500});
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitUntil([&] { return shownCodes().size() == 4; }));
    tap("de");
    ASSERT_TRUE(waitUntil([&] { return backAtSettings(); }));
    EXPECT_EQ(layer->language(), "de");
    EXPECT_EQ(kelvora::tr(titleKey), "Sprache");
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(LocaleScreenTest, OfflineAmongCachedLanguagesTheSwitchNeedsNoService)
{
    test::runTask(cache->saveTranslations("it", table("Lingua")));
    test::runTask(cache->saveTranslations("de", table("Sprache")));
    // With the cloud double stopped, any request would fail. Both cached languages are still
    // offered, and the switch to de succeeds.
    cloud.stop();
    ASSERT_NO_FATAL_FAILURE(open({ConnectionKind::none}));
    ASSERT_TRUE(waitUntil([&] { return shownCodes() == QStringList{"it", "de"}; }));
    tap("de");
    ASSERT_TRUE(waitUntil([&] { return backAtSettings(); }));
    EXPECT_EQ(layer->language(), "de");
    EXPECT_EQ(kelvora::tr(titleKey), "Sprache");
}

TEST_F(LocaleScreenTest, AFailedDownloadKeepsTheLanguageAndTheScreenAndShowsTheError)
{
    // Three download failures: status 500, status 200 with a JSON array instead of an object, and
    // 404. Each must end with the same error toast and an unchanged screen.
    const struct {
        const char *name;
        CloudFault fault;
    } cases[] = {
        {"error status", CloudFault{.status = 500}},
        {"not an object", CloudFault{.status = 200, .body = QByteArray("[1, 2]")}},
        {"no such language", CloudFault{.status = 404}},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitUntil([&] { return shownCodes().size() == 4; }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared between cases so only the current one applies. The toast count taken
        // before the tap tells the new toast apart from earlier ones.
        cloud.clearFaults();
        cloud.setFault("GET", "/translations/en", c.fault);
        const int before = static_cast<int>(toasts().size());
        tap("en");
        ASSERT_TRUE(waitUntil([&] { return static_cast<int>(toasts().size()) > before; }));
        CustomToast *toast = toasts().constLast();
        EXPECT_EQ(toast->type(), ToastType::error);
        EXPECT_EQ(toast->title(), kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")));
        EXPECT_EQ(toast->message(), kelvora::tr(errorKey));
        // After the failure the screen is idle again, both routes remain and the language stays
        // it. en is not cached, and its row has no spinner and is enabled again.
        ASSERT_TRUE(waitUntil([&] { return !screen()->switchingTo() && !screen()->isBusy(); }));
        EXPECT_EQ(router->stackRouteNames(), (QStringList{SettingsRoute::name, LocaleRoute::name}));
        EXPECT_EQ(layer->language(), "it");
        EXPECT_FALSE(test::runTask(cache->isTranslationCached("en")));
        EXPECT_EQ(tile("en")->findChild<QWidget *>("localeSpinner"), nullptr);
        EXPECT_TRUE(tile("en")->isItemEnabled());
        EXPECT_TRUE(tile("en")->isEnabled());
        EXPECT_TRUE(tile("de")->isEnabled());
        EXPECT_NE(tile("it")->findChild<QWidget *>("localeCurrent"), nullptr);
        EXPECT_TRUE(screen()->appBar()->backButton()->isEnabled());
        // The row keeps the focus it took with the tap.
        EXPECT_EQ(QApplication::focusWidget(), tile("en"));
    }
}

TEST_F(LocaleScreenTest, TheApplicationsRouteOpensTheLanguageScreen)
{
    // Uses the application's bound screens instead of the test factories, so the real language
    // route binding, which takes the service from the container, must produce a LocaleScreen.
    AppRouter::Options options = test::routerOptions();
    options.screens = boundScreens();
    options.animated = false;
    router = std::make_unique<AppRouter>(options);
    router->replaceAll({LocaleRoute()});
    ASSERT_TRUE(waitUntil([&] { return router->isIdle() && router->currentScreen(); }));
    EXPECT_NE(screen(), nullptr);
}

} // namespace
} // namespace kelvora
