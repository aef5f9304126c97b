/*
 * Tests the application-settings service against the platform keychain. Each test reads and writes
 * through AppService, then checks the raw stored strings through SecureStorageService, so both the
 * parsed view and the persisted text are pinned down. The fixture builds the storage service first
 * and hands it to AppService, and it can rebuild both to stand in for a fresh start.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "services/app_service.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;

// AppService over the real keychain, both lazily created as the container does.
class AppServiceTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // A keychain that cannot start fails SetUp fatally, so no test runs without a store.
        ASSERT_TRUE(startKeychain());
        registerServices();
    }

    // Called again mid-test to swap both services for new instances over the same keychain. Stored
    // values survive this, while state held only in memory does not.
    void registerServices()
    {
        m_storage = std::make_shared<SecureStorageService>(SecureStore::platform());
        m_app = std::make_shared<AppService>(m_storage);
    }

    AppService &app() { return *m_app; }
    SecureStorageService &storage() { return *m_storage; }

private:
    std::shared_ptr<SecureStorageService> m_storage;
    std::shared_ptr<AppService> m_app;
};

TEST_F(AppServiceTest, FirstLaunch)
{
    // With nothing stored, the service answers true and writes "true", so a second ask is still
    // true.
    EXPECT_TRUE(runTask(app().isFirstLaunch()));
    EXPECT_EQ(runTask(storage().readValue("FIRST_LAUNCH")), std::optional<QString>("true"));
    EXPECT_TRUE(runTask(app().isFirstLaunch()));

    const struct {
        const char *stored;
        bool firstLaunch;
    } cases[] = {{"false", false}, {"true", true}, {"TRUE", false}, {"", false}, {"yes", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        runTask(app().setFirstLaunch(c.stored));
        EXPECT_EQ(runTask(app().isFirstLaunch()), c.firstLaunch);
        EXPECT_EQ(runTask(storage().readValue("FIRST_LAUNCH")), std::optional<QString>(c.stored));
    }

    // Logout erases the store: the welcome screen comes again.
    runTask(storage().deleteAll());
    EXPECT_TRUE(runTask(app().isFirstLaunch()));
}

TEST_F(AppServiceTest, CurrentUserEmail)
{
    EXPECT_EQ(runTask(app().getCurrentUserEmail()), std::nullopt);
    runTask(app().setCurrentUserEmail("tecnico@esempio.it"));
    EXPECT_EQ(runTask(app().getCurrentUserEmail()), std::optional<QString>("tecnico@esempio.it"));
    EXPECT_EQ(runTask(storage().readValue("CURRENT_USER")), std::optional<QString>("tecnico@esempio.it"));
    runTask(storage().deleteAll());
    EXPECT_EQ(runTask(app().getCurrentUserEmail()), std::nullopt);
}

TEST_F(AppServiceTest, AppProperties)
{
    // An absent PROPERTIES value yields an empty object rather than an error.
    EXPECT_TRUE(runTask(app().getAppProperties()).isEmpty());

    const QJsonObject properties{
        {"control_board_configuration_advanced_mode", QJsonObject{{"password", "1234"}}},
        {"features", QJsonArray{"memories", 2, true}},
    };
    runTask(app().setAppProperties(properties));
    // Nested objects and mixed-type arrays round-trip unchanged through the stored text.
    EXPECT_EQ(runTask(app().getAppProperties()), properties);
    const QJsonObject loaded = runTask(app().getAppProperties());
    EXPECT_EQ(loaded["control_board_configuration_advanced_mode"].toObject()["password"].toString(), "1234");
}

TEST_F(AppServiceTest, StoredPropertiesThatAreNoObjectGiveAnEmptyMap)
{
    // Invalid JSON, non-object JSON, a truncated object and the empty string each fall back to an
    // empty map.
    for (const char *stored : {"not json at all", "[1, 2]", "\"text\"", "42", "null", "{\"open\": ", ""}) {
        SCOPED_TRACE(stored);
        runTask(storage().writeValue("PROPERTIES", stored));
        EXPECT_TRUE(runTask(app().getAppProperties()).isEmpty());
        // The stored value stays as it was.
        EXPECT_EQ(runTask(storage().readValue("PROPERTIES")), std::optional<QString>(stored));
    }
}

TEST_F(AppServiceTest, DebugFlagIsOffAtEveryStartAndNeverStored)
{
    EXPECT_FALSE(app().debugMode());
    app().setDebugMode(true);
    EXPECT_TRUE(app().debugMode());

    // The rebuilt service starts with the flag off, so the flag lived only in the old instance.
    registerServices();
    EXPECT_FALSE(app().debugMode());
}

} // namespace
} // namespace kelvora
