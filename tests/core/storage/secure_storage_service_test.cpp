/*
 * Tests SecureStorageService over a keychain-backed store and over an in-memory store that counts
 * its reads. Before each test the fixture starts a keychain. It builds KeychainSecureStore objects
 * that keep a key list in keys.ini under the temp path. Tests write, read, delete and deleteAll
 * through the service, then check values, the list beside the keychain, and that secret values
 * never reach that list. Prefetch tests use CountingStore to see how often each key reaches the
 * store. Failures for a missing Secret Service or a locked keyring run in a process of their own,
 * where SecureStoreIsolatedTest does not skip.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/platform/keychain_secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "support/isolated_test.h"
#include "support/keyring_daemon.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;

// The setup asserts that startKeychain succeeds, so no test in this fixture runs against a
// keychain that failed to start.
class SecureStorageTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
    }

    // Each call makes a new store object, but calls with the same service name and the same
    // keys.ini see the same entries and key list, which the restart test relies on.
    std::shared_ptr<KeychainSecureStore> keychain(const QString &service = QStringLiteral("kelvora-secure-test"))
    {
        return std::make_shared<KeychainSecureStore>(service, tempPath("keys.ini"));
    }
};

TEST_F(SecureStorageTest, WriteReadDeleteAndDeleteAll)
{
    SecureStorageService storage(keychain());
    // The JSON value holds a comma inside a quoted string, so a value with punctuation must
    // round-trip byte for byte.
    const QString properties = QStringLiteral(R"({"control_board_configuration_advanced_mode":{"password":"x,y"}})");
    // The entries mix named keys, non-ASCII text and an empty value; the empty value must read
    // back as an empty string, not as nullopt, since the check compares against optional of
    // e.value.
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
    // All writes come first and all reads after, so a later write that clobbered an earlier key
    // would show up.
    for (const auto &e : entries)
        runTask(storage.writeValue(e.key, e.value));
    for (const auto &e : entries) {
        SCOPED_TRACE(e.key.toStdString());
        EXPECT_EQ(runTask(storage.readValue(e.key)), std::optional<QString>(e.value));
    }

    // A key that was never written reads as nullopt rather than as an empty string.
    EXPECT_EQ(runTask(storage.readValue("NEVER_WRITTEN")), std::nullopt);
    runTask(storage.writeValue(SecureStorageService::tokenKey, "second token"));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::tokenKey)), std::optional<QString>("second token"));

    runTask(storage.deleteValue(SecureStorageService::tokenKey));
    // Deleting a key that does not exist must not throw, since runTask would pass the exception on
    // and fail the test.
    runTask(storage.deleteValue("NEVER_WRITTEN"));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::tokenKey)), std::nullopt);
    // Deleting one key leaves the other keys in place.
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::currentUserKey)),
              std::optional<QString>("technicienne@exemple.fr"));

    // deleteAll must also remove the free-form key and the empty-valued entry, not only the named
    // keys.
    runTask(storage.deleteAll());
    for (const auto &e : entries) {
        SCOPED_TRACE(e.key.toStdString());
        EXPECT_EQ(runTask(storage.readValue(e.key)), std::nullopt);
    }
}

TEST_F(SecureStorageTest, DeleteAllErasesKeysWrittenBeforeARestart)
{
    {
        // This service and its store are destroyed at the end of the block, before the later one
        // is built.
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
    // deleteAll runs again while another service name holds the same key, and it must leave that
    // service's entry alone.
    runTask(later.deleteAll());
    EXPECT_EQ(runTask(other.readValue("SESSION_NOTE")), std::optional<QString>("kept"));
}

TEST_F(SecureStorageTest, NoSecretInPlainFiles)
{
    SecureStorageService storage(keychain());
    const QString secret = QStringLiteral("s3cr3t-refresh-token-value");
    runTask(storage.writeValue(SecureStorageService::refreshTokenKey, secret));
    // keys.ini is read as raw bytes, straight from disk.
    QFile index(tempPath("keys.ini"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray content = index.readAll();
    // This check makes sure the list really records the key, so the check below cannot pass only
    // because the file is empty.
    EXPECT_TRUE(content.contains("REFRESH_TOKEN"));
    EXPECT_FALSE(content.contains(secret.toUtf8()));
}

TEST_F(SecureStorageTest, RegisteredOverThePlatformKeychain)
{
    // configureServices is given a base URL through Env, and Env is cleared once services are
    // configured.
    Env::loadFromText("BASE_URL=http://127.0.0.1:9\n");
    ASSERT_TRUE(configureServices());
    Env::clear();
    auto &storage = serviceLocator().get<SecureStorageService>();
    // Two lookups return the same instance.
    EXPECT_EQ(&storage, &serviceLocator().get<SecureStorageService>());
    runTask(storage.writeValue(SecureStorageService::firstLaunchKey, "false"));
    // A separate service over SecureStore::platform() reads what the registered one wrote, so the
    // registered service sits on the platform store.
    SecureStorageService direct(SecureStore::platform());
    EXPECT_EQ(runTask(direct.readValue(SecureStorageService::firstLaunchKey)), std::optional<QString>("false"));
}

TEST_F(SecureStorageTest, NoSecretServiceOrALockedKeyringIsAClearFailure)
{
    // Each case runs in a child process; the expectation holds only when runIsolated reports true
    // for that test.
    EXPECT_TRUE(test::runIsolated("SecureStoreIsolatedTest", "NoSecretService", tempPath()));
    EXPECT_TRUE(test::runIsolated("SecureStoreIsolatedTest", "LockedKeyring", tempPath()));
}

// Answers after a turn of the event loop and counts what reaches it.
class CountingStore final : public test::MemorySecureStore {
public:
    // Counts every call per key, including calls that then fail, because the count is raised
    // before the wait and before the failure.
    QHash<QString, int> reads;
    bool failReads = false;

    // Sleeping 1 ms keeps each read in flight across an event-loop turn, so later callers overlap
    // with it; it then throws a locked error or delegates to the in-memory values.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads[key];
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failReads)
            throw SecureStoreError(SecureStoreError::Kind::locked, "keyring locked");
        co_return co_await MemorySecureStore::read(std::move(key));
    }
};

TEST(SecureStoragePrefetchTest, ReadsTakeTheEarlyAnswerUntilTheKeyChanges)
{
    auto store = std::make_shared<CountingStore>();
    store->values = {{SecureStorageService::tokenKey, "token"}, {SecureStorageService::firstLaunchKey, "false"}};
    SecureStorageService storage(store);
    // prefetch starts reads for both keys without waiting for them.
    storage.prefetch({SecureStorageService::tokenKey, SecureStorageService::firstLaunchKey});

    // Two reads while the early one is under way and one after it: the store answers once.
    auto first = storage.readValue(SecureStorageService::firstLaunchKey);
    // Both tasks exist before either is run, so both wait on the prefetch read still under way.
    auto second = storage.readValue(SecureStorageService::firstLaunchKey);
    EXPECT_EQ(runTask(std::move(first)), std::optional<QString>("false"));
    EXPECT_EQ(runTask(std::move(second)), std::optional<QString>("false"));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::firstLaunchKey)), std::optional<QString>("false"));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::tokenKey)), std::optional<QString>("token"));
    // One store read per key: the prefetch's own; the three reads above and the token read were
    // all served from it.
    EXPECT_EQ(store->reads.value(SecureStorageService::firstLaunchKey), 1);
    EXPECT_EQ(store->reads.value(SecureStorageService::tokenKey), 1);

    // What is written or deleted here is read from the store again.
    runTask(storage.writeValue(SecureStorageService::firstLaunchKey, "true"));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::firstLaunchKey)), std::optional<QString>("true"));
    runTask(storage.deleteValue(SecureStorageService::tokenKey));
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::tokenKey)), std::nullopt);
    EXPECT_EQ(store->reads.value(SecureStorageService::firstLaunchKey), 2);
    EXPECT_EQ(store->reads.value(SecureStorageService::tokenKey), 2);

    storage.prefetch({SecureStorageService::currentUserKey});
    // The value reaches the store while the early read is still sleeping, so that read could
    // return it. Nullopt after deleteAll shows that the early answer is not handed out once
    // deleteAll has run.
    store->values.insert(SecureStorageService::currentUserKey, "someone@example.org");
    runTask(storage.deleteAll());
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::currentUserKey)), std::nullopt);
}

TEST(SecureStoragePrefetchTest, AFailedEarlyReadReachesItsWaitersAndIsNotKept)
{
    auto store = std::make_shared<CountingStore>();
    store->values.insert(SecureStorageService::tokenKey, "token");
    store->failReads = true;
    SecureStorageService storage(store);
    storage.prefetch({SecureStorageService::tokenKey});
    // The read waiting on the failed prefetch gets that same SecureStoreError, with the store hit
    // once.
    EXPECT_THROW(runTask(storage.readValue(SecureStorageService::tokenKey)), SecureStoreError);

    store->failReads = false;
    EXPECT_EQ(runTask(storage.readValue(SecureStorageService::tokenKey)), std::optional<QString>("token"));
    // Two store reads, the failed prefetch and a fresh one, show that the failure was not kept as
    // an answer.
    EXPECT_EQ(store->reads.value(SecureStorageService::tokenKey), 2);
}

class SecureStoreIsolatedTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        // Outside a run started by runIsolated, these tests only skip, because they need their own
        // process.
        if (!test::isIsolatedRun())
            GTEST_SKIP() << "runs only in a process of its own";
        KelvoraTest::SetUp();
    }
};

TEST_F(SecureStoreIsolatedTest, NoSecretService)
{
    // No startKeychain here, so this process has no Secret Service to reach.
    SecureStorageService storage(std::make_shared<KeychainSecureStore>("kelvora-no-service", tempPath("keys.ini")));
    // The read is wrapped in a coroutine lambda that drops its value, so all three operations
    // share the QCoro::Task<> type.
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
            // The message must name the cause and must not contain the token that was being
            // written.
            EXPECT_TRUE(text.startsWith("The secure store is unavailable: no Secret Service")) << e.what();
            EXPECT_FALSE(text.contains("never-stored-token"));
        }
    }
}

TEST_F(SecureStoreIsolatedTest, LockedKeyring)
{
    ASSERT_TRUE(startKeychain());
    SecureStorageService storage(std::make_shared<KeychainSecureStore>("kelvora-locked", tempPath("keys.ini")));
    // The token is stored while the keyring is still open; only then is the default keyring
    // locked.
    runTask(storage.writeValue(SecureStorageService::tokenKey, "locked-away-token"));
    QString error;
    ASSERT_TRUE(test::KeyringDaemon::lockDefaultKeyring(&error)) << error.toStdString();
    try {
        const auto value = runTask(storage.readValue(SecureStorageService::tokenKey));
        // Reached only if no exception came; it says whether a value or nothing came back.
        ADD_FAILURE() << "read gave " << (value ? "a value" : "none") << " from a locked keyring";
    } catch (const SecureStoreError &e) {
        EXPECT_EQ(e.kind(), SecureStoreError::Kind::locked) << e.what();
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains("locked-away-token"));
    }
}

} // namespace
} // namespace kelvora
