#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "core/config/env.h"
#include "app/injection.h"
#include "core/platform/keychain_secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "support/keyring_daemon.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;

class SecureStorageTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
    }

    std::shared_ptr<KeychainSecureStore> keychain(const QString &service = QStringLiteral("kelvora-secure-test"))
    {
        return std::make_shared<KeychainSecureStore>(service, tempPath("keys.ini"));
    }
};

TEST_F(SecureStorageTest, WriteReadDeleteAndDeleteAll)
{
    SecureStorageService storage(keychain());
    const QString properties = QStringLiteral(R"({"control_board_configuration_advanced_mode":{"password":"x,y"}})");
    const struct {
        QString key;
        QString value;
    } entries[] = {
        {SecureStorageService::tokenKey, "eyJhbGciOiJIUzI1NiJ9.payload.signature"},
        {SecureStorageService::currentUserKey, QString::fromUtf8("technicienne@exemple.fr")},
        {SecureStorageService::propertiesKey, properties},
        {SecureStorageService::pendingPasswordKey, QString::fromUtf8("pässwörd ✓ 🔑")},
        {"ANY_OTHER_KEY", ""},
    };
    for (const auto &e : entries)
        runTask(storage.writeValue(e.key, e.value));
    for (const auto &e : entries) {
        SCOPED_TRACE(e.key.toStdString());
        EXPECT_EQ(runTask(storage.readValue(e.key)), std::optional<QString>(e.value));
    }

    EXPECT_EQ(runTask(storage.readValue("NEVER_WRITTEN")), std::nullopt);
    runTask(storage.writeValue(SecureStorageService::tokenKey, "second token"));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::tokenKey)), std::optional<QString>("second token"));

    runTask(storage.deleteValue(SecureStorageService::tokenKey));
    runTask(storage.deleteValue("NEVER_WRITTEN"));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::tokenKey)), std::nullopt);
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::currentUserKey)),
              std::optional<QString>("technicienne@exemple.fr"));

    runTask(storage.deleteAll());
    for (const auto &e : entries) {
        SCOPED_TRACE(e.key.toStdString());
        EXPECT_EQ(runTask(storage.readValue(e.key)), std::nullopt);
    }
}

TEST_F(SecureStorageTest, DeleteAllErasesKeysWrittenBeforeARestart)
{
    {
        SecureStorageService earlier(keychain());
        runTask(earlier.writeValue("SESSION_NOTE", "written by an earlier run"));
        runTask(earlier.writeValue(SecureStorageService::refreshTokenKey, "refresh-secret"));
    }
    // A later run knows the keys only from the list kept beside the keychain.
    SecureStorageService later(keychain());
    runTask(later.deleteAll());
    EXPECT_EQ(runTask(later.readValue("SESSION_NOTE")), std::nullopt);
    EXPECT_EQ(runTask(later.readValue(SecureStorageService::refreshTokenKey)), std::nullopt);

    // Another service's keys are not the application's.
    SecureStorageService other(keychain("another-application"));
    runTask(other.writeValue("SESSION_NOTE", "kept"));
    runTask(later.deleteAll());
    EXPECT_EQ(runTask(other.readValue("SESSION_NOTE")), std::optional<QString>("kept"));
}

TEST_F(SecureStorageTest, NoSecretInPlainFiles)
{
    SecureStorageService storage(keychain());
    const QString secret = QStringLiteral("s3cr3t-refresh-token-value");
    runTask(storage.writeValue(SecureStorageService::refreshTokenKey, secret));
    QFile index(tempPath("keys.ini"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray content = index.readAll();
    EXPECT_TRUE(content.contains("REFRESH_TOKEN"));
    EXPECT_FALSE(content.contains(secret.toUtf8()));
}

TEST_F(SecureStorageTest, RegisteredOverThePlatformKeychain)
{
    Env::loadFromText("BASE_URL=http://127.0.0.1:9\n");
    runTask(configureDependencies(BuildVariant::current));
    Env::clear();
    auto &storage = serviceLocator().get<SecureStorageService>();
    EXPECT_EQ(&storage, &serviceLocator().get<SecureStorageService>());
    runTask(storage.writeValue(SecureStorageService::firstLaunchKey, "false"));
    SecureStorageService direct(SecureStore::platform());
    EXPECT_EQ(runTask(direct.readValue(SecureStorageService::firstLaunchKey)), std::optional<QString>("false"));
}

// A session bus of its own, without service files, so that nothing can be
// started on it but what a test starts itself.
class PrivateBus {
public:
    explicit PrivateBus(const QString &folder)
    {
        QFile config(folder + "/bus.conf");
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(5000))
            m_address = m_daemon.readLine().trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    QByteArray address() const { return m_address; }

private:
    QProcess m_daemon;
    QByteArray m_address;
};

// Runs one test of SecureStoreIsolatedTest in a process of its own on a
// private bus, so that what it does to the keyring stays there.
::testing::AssertionResult runIsolated(const QString &test, const QString &folder)
{
    PrivateBus bus(folder);
    if (bus.address().isEmpty())
        return ::testing::AssertionFailure() << "no private bus";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.address()));
    environment.insert("KELVORA_ISOLATED_TEST", test);
    environment.remove("GTEST_TOTAL_SHARDS");
    environment.remove("GTEST_SHARD_INDEX");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SecureStoreIsolatedTest." + test});
    if (!child.waitForFinished(60000))
        return ::testing::AssertionFailure() << "the isolated test did not finish";
    const QByteArray output = child.readAll();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}

TEST_F(SecureStorageTest, NoSecretServiceOrALockedKeyringIsAClearFailure)
{
    EXPECT_TRUE(runIsolated("NoSecretService", tempPath()));
    EXPECT_TRUE(runIsolated("LockedKeyring", tempPath()));
}

class SecureStoreIsolatedTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("KELVORA_ISOLATED_TEST") !=
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()))
            GTEST_SKIP() << "runs only in a process of its own";
        KelvoraTest::SetUp();
    }
};

TEST_F(SecureStoreIsolatedTest, NoSecretService)
{
    SecureStorageService storage(std::make_shared<KeychainSecureStore>("kelvora-no-service", tempPath("keys.ini")));
    const std::function<QCoro::Task<>()> operations[] = {
        [&] { return storage.writeValue(SecureStorageService::tokenKey, "never-stored-token"); },
        [&]() -> QCoro::Task<> { co_await storage.readValue(SecureStorageService::tokenKey); },
        [&] { return storage.deleteAll(); },
    };
    for (const auto &operation : operations) {
        try {
            runTask(operation());
            ADD_FAILURE() << "no failure without a Secret Service";
        } catch (const SecureStoreError &e) {
            EXPECT_EQ(e.kind(), SecureStoreError::Kind::unavailable);
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith("The secure store is unavailable: no Secret Service")) << e.what();
            EXPECT_FALSE(text.contains("never-stored-token"));
        }
    }
}

TEST_F(SecureStoreIsolatedTest, LockedKeyring)
{
    ASSERT_TRUE(startKeychain());
    SecureStorageService storage(std::make_shared<KeychainSecureStore>("kelvora-locked", tempPath("keys.ini")));
    runTask(storage.writeValue(SecureStorageService::tokenKey, "locked-away-token"));
    QString error;
    ASSERT_TRUE(test::KeyringDaemon::lockDefaultKeyring(&error)) << error.toStdString();
    try {
        const auto value = runTask(storage.readValue(SecureStorageService::tokenKey));
        ADD_FAILURE() << "read gave " << (value ? "a value" : "none") << " from a locked keyring";
    } catch (const SecureStoreError &e) {
        EXPECT_EQ(e.kind(), SecureStoreError::Kind::locked) << e.what();
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains("locked-away-token"));
    }
}

} // namespace
} // namespace kelvora
