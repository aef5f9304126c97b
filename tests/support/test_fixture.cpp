/*
 * Sets up and tears down the shared state around each test and fills the service container when a
 * test asks. SetUp empties the container, loads a fixed environment, and points the preferences
 * and the secure store at files in the test's temporary folder. TearDown empties the container
 * again and unsets both stores. The helpers that fill the container start the keychain first and
 * return its failure unchanged, so that ASSERT_TRUE stops the test before any registration runs.
 */
#include "support/test_fixture.h"

#include "app/injection.h"
#include "core/config/env.h"
#include "core/platform/keychain_secure_store.h"
#include "core/platform/preferences_store.h"
#include "support/keyring_daemon.h"
#include "support/run_task.h"

namespace kelvora::test {

void KelvoraTest::SetUp()
{
    // Emptied before anything else, so no service from an earlier test survives into this one.
    serviceLocator().reset();
    followRegisteredBuildVariant();
    // Start-up loads the environment before it fills the container; every test
    // starts from the same one, whatever an earlier test in the shard left.
    Env::loadFromText(QStringLiteral("BASE_URL=http://127.0.0.1:9"));
    // The count runs across every test in the process, so each test gets its own keychain service
    // name: "kelvora-test-1", then "kelvora-test-2", and so on.
    static int serial = 0;
    PreferencesStore::setPlatform(
        std::make_shared<SettingsPreferencesStore>(tempPath(QStringLiteral("preferences.ini"))));
    SecureStore::setPlatform(std::make_shared<KeychainSecureStore>(QStringLiteral("kelvora-test-%1").arg(++serial),
                                                                   tempPath(QStringLiteral("secure_store_keys.ini"))));
}

void KelvoraTest::TearDown()
{
    // The container is emptied while the platform stores are still set; both stores are unset
    // afterwards.
    serviceLocator().reset();
    SecureStore::setPlatform(nullptr);
    PreferencesStore::setPlatform(nullptr);
}

QString KelvoraTest::screenshotDir()
{
    // Without KELVORA_BINARY_DIR, the screenshots folder goes in the current directory.
    const QString base = qEnvironmentVariable("KELVORA_BINARY_DIR", QDir::currentPath());
    const QString dir = QDir(base).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    return dir;
}

::testing::AssertionResult KelvoraTest::startKeychain()
{
    QString error;
    if (KeyringDaemon::ensureRunning(&error))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "keychain: " << error.toStdString();
}

::testing::AssertionResult KelvoraTest::configureServices(BuildVariant variant)
{
    // On failure, the result is returned with its "keychain: " message as it is, and no
    // registration runs.
    if (auto started = startKeychain(); !started)
        return started;
    runTask(configureDependencies(variant));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult KelvoraTest::registerAppServices(DependencyOptions options) const
{
    if (auto started = startKeychain(); !started)
        return started;
    // options is a copy taken by value, so these defaults fill only this call's copy; paths the
    // caller gave are kept.
    if (options.databasePath.isEmpty())
        options.databasePath = tempPath(QStringLiteral("app.sqlite"));
    if (options.translationsDirectory.isEmpty())
        options.translationsDirectory = tempPath(QStringLiteral("translations"));
    runTask(registerDependencies(serviceLocator(), std::move(options)));
    return ::testing::AssertionSuccess();
}

} // namespace kelvora::test
