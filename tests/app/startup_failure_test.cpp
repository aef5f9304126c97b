#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

#include <sqlite3.h>

#include "app/app_entry.h"
#include "app/startup_failure_view.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_error.h"
#include "core/database/tables/table_schema.h"
#include "core/localization/localization_layer.h"
#include "core/platform/firebase_core.h"
#include "core/platform/preferences_store.h"
#include "core/platform/secure_store.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/utils/error_hooks.h"
#include "support/database_support.h"
#include "support/fake_host_channel.h"
#include "support/host_layout.h"
#include "support/isolated_test.h"
#include "support/keyring_daemon.h"
#include "support/pictures.h"
#include "support/read_only_file.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/simulated_ble_server.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

const QByteArray goodEnv = "BASE_URL=http://127.0.0.1:9\n";

// A keyring that reads as empty and whose prompt for a write was dismissed.
class DismissedPromptStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString key, QString) override
    {
        throw SecureStoreError(
            SecureStoreError::Kind::failed,
            QStringLiteral("Could not write \"%1\" in the secure store: the prompt was dismissed").arg(key));
        co_return;
    }
    QCoro::Task<> remove(QString) override { co_return; }
    QCoro::Task<> removeAll() override { co_return; }
};

// Start-up as the host runs it, in this process: what the window would show
// and what goes to standard error.
class StartupFailureTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        prepare();
        // Before anything reaches the bus: the keyring the tests set up, not one started on demand.
        ASSERT_TRUE(startKeychain());
    }

    void prepare()
    {
        KelvoraTest::SetUp();
        FirebaseCorePlatform::instance().reset();
        ErrorHooks::resetToDefaults();
        Env::clear();
        // The database and the other files of the application go to a home of the test's own.
        m_home = qEnvironmentVariableIsSet("HOME") ? std::optional(qgetenv("HOME")) : std::nullopt;
        qputenv("HOME", tempPath("home").toUtf8());
        m_prepared = true;
        QDir(tempPath()).mkpath("assets");
        // The page speaks the chosen language; these cases read it in English.
        PreferencesStore::platform()->setString(PreferenceKeys::locale, QStringLiteral("en"));
    }
    void TearDown() override
    {
        host.reset();
        // A set-up that skipped changed nothing, so there is nothing to put back.
        if (std::exchange(m_prepared, false)) {
            if (m_home)
                qputenv("HOME", *m_home);
            else
                qunsetenv("HOME");
            ErrorHooks::resetToDefaults();
            FirebaseCorePlatform::instance().reset();
        }
        KelvoraTest::TearDown();
    }

    QString envPath() const { return tempPath("assets/.env"); }
    // What one start in this process leaves behind for the next.
    static void forgetLastStart()
    {
        serviceLocator().reset();
        FirebaseCorePlatform::instance().reset();
        Env::clear();
        SecureStore::setPlatform(nullptr);
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeEnv(const QByteArray &content)
    {
        QFile file(envPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    struct Outcome {
        bool shown = false;
        StartupFailureView *page = nullptr;
        QString err;
    };

    Outcome start(BuildVariant variant = BuildVariant::current)
    {
        host = std::make_unique<test::FakeHostChannel>();
        StartupContext context;
        context.assetsPath = tempPath("assets");
        context.host = host.get();
        context.variant = variant;
        testing::internal::CaptureStderr();
        Outcome outcome;
        outcome.shown = test::runTask(runApplication(std::move(context)));
        outcome.err = QString::fromStdString(testing::internal::GetCapturedStderr());
        outcome.page = qobject_cast<StartupFailureView *>(host->rootView.data());
        return outcome;
    }

    // The page as the user sees it, at the smallest window and a wide one.
    static void look(StartupFailureView *page, const QString &name)
    {
        for (const QSize size : {QSize(390, 696), QSize(1280, 800)}) {
            page->resize(size);
            page->show();
            ASSERT_TRUE(test::settleForPicture(page));
            const auto labels = page->findChildren<QLabel *>();
            for (const QLabel *label : labels) {
                EXPECT_TRUE(page->rect().contains(QRect(label->mapTo(page, QPoint()), label->size())))
                    << label->objectName().toStdString() << " is outside the page at " << size.width();
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->objectName().toStdString() << " is cut short at " << size.width();
            }
            ASSERT_TRUE(test::savePicture(
                page->grab(),
                QStringLiteral("%1/startup_failure_%2_%3.png").arg(screenshotDir(), name).arg(size.width())));
        }
        page->hide();
    }

    std::unique_ptr<test::FakeHostChannel> host;

private:
    std::optional<QByteArray> m_home;
    bool m_prepared = false;
};

TEST_F(StartupFailureTest, EachFailureBeforeTheFirstScreenShowsAPageThatSaysWhatIsWrongAndWhatToDo)
{
    // Under the test's home; each build opens a file of its own.
    const QString database = AppDatabase::defaultPath(BuildVariant::current);
    const QString earlierDatabase = AppDatabase::defaultPath(BuildVariant::previous);
    QByteArray newerBytes;
    QByteArray newestBytes;
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString reason;
        QString remedy;
        BuildVariant variant = BuildVariant::current;
    } cases[] = {
        {"missing_env", [] {}, "Environment file not found: " + envPath() + ".", ".env.example"},
        {"empty_env", [&] { writeEnv(" \n\n"); }, "Environment file is empty: " + envPath() + ".", "set BASE_URL"},
        // The build folder's .env is a link to the one the user edits: the page names that one.
        {"linked_env", [&] { ASSERT_TRUE(QFile::link(tempPath("source/assets/.env"), envPath())); },
         "Environment file not found: " + tempPath("source/assets/.env") + ".", ".env.example"},
        {"no_base_url", [&] { writeEnv("FIREBASE_API_KEY=key\n"); }, "BASE_URL is not set in " + envPath() + ".",
         "Set BASE_URL there to the address of the cloud service"},
        {"database",
         [&] {
             writeEnv(goodEnv);
             // A folder where the database file belongs cannot be opened as one. (The file opens
             // while the keyring is read, so the starts above that failed later have made it.)
             QFile::remove(database);
             ASSERT_TRUE(QDir().mkpath(database));
         },
         "The local database " + database + " cannot be opened", "that its folder can be written"},
        {"earlier_database",
         [&] {
             writeEnv(goodEnv);
             ASSERT_TRUE(QDir().mkpath(earlierDatabase));
         },
         "The local database " + earlierDatabase + " cannot be opened", "that its folder can be written",
         BuildVariant::previous},
        {"newer_database",
         [&] {
             writeEnv(goodEnv);
             QDir().rmdir(earlierDatabase);
             test::buildFixture(earlierDatabase, kSchemaVersion);
             newerBytes = fileBytes(earlierDatabase);
         },
         "The local database " + earlierDatabase +
             " was written by a newer build of Kelvora: The database file is at schema version 16, newer than the "
             "version 15 this build reads.",
         "Kelvora has left the file untouched. Start the current build of Kelvora", BuildVariant::previous},
        // Another computer over plain http: the file to edit, and the one thing to change in it.
        {"http_elsewhere", [&] { writeEnv("BASE_URL=http://cloud.example.com\n"); },
         "BASE_URL in " + envPath() + " is http://cloud.example.com",
         "Edit BASE_URL in " + envPath() + " to the https"},
        // Not an SQLite file: moving it aside mends it, rights and room do not.
        {"damaged_database",
         [&] {
             writeEnv(goodEnv);
             QDir(database).removeRecursively();
             ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
             QFile file(database);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         },
         "The local database " + database + " is damaged", "Move " + database + " aside"},
        // The keyring's prompt to unlock or create it was dismissed on the first start.
        {"keyring_prompt_dismissed",
         [&] {
             writeEnv(goodEnv);
             SecureStore::setPlatform(std::make_shared<DismissedPromptStore>());
         },
         "Kelvora keeps your sign-in in the desktop keyring, and the keyring could not be used",
         "Unlock the keyring, or create one when asked"},
        // The current build meets a file of a build newer than itself.
        {"newest_database",
         [&] {
             writeEnv(goodEnv);
             QFile::remove(database);
             test::buildFixture(database, kSchemaVersion);
             SqliteConnection(database).setUserVersion(kSchemaVersion + 1);
             newestBytes = fileBytes(database);
         },
         "The local database " + database +
             " was written by a newer build of Kelvora: The database file is at schema version 17, newer than the "
             "version 16 this build reads.",
         "Kelvora has left the file untouched. Start the newer version of Kelvora that wrote it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forgetLastStart();
        QFile::remove(envPath());
        c.arrange();
        // The earlier build's radio: a server process of its own for each start.
        std::unique_ptr<test::SimulatedBleServer> server;
        if (c.variant == BuildVariant::previous) {
            server = std::make_unique<test::SimulatedBleServer>();
            setPlatformBleServerClient(server->client);
        }
        const auto forgetServer = qScopeGuard([] { setPlatformBleServerClient(nullptr); });

        const Outcome outcome = start(c.variant);
        EXPECT_FALSE(outcome.shown);
        ASSERT_TRUE(outcome.page) << "no failure page in the window";
        EXPECT_TRUE(outcome.page->reason().startsWith(c.reason)) << outcome.page->reason().toStdString();
        EXPECT_TRUE(outcome.page->remedy().contains(c.remedy)) << outcome.page->remedy().toStdString();
        EXPECT_EQ(outcome.err,
                  "Kelvora could not start: " + outcome.page->reason() + " " + outcome.page->remedy() + "\n");
        EXPECT_TRUE(outcome.page->property("kelvoraContentShown").toBool());
        look(outcome.page, c.name);
    }
    SecureStore::setPlatform(nullptr);
    serviceLocator().reset(); // closes the newer files
    EXPECT_EQ(fileBytes(earlierDatabase), newerBytes);
    EXPECT_EQ(fileBytes(database), newestBytes);
}

// The page speaks the language the user chose in an earlier run, as the application would have;
// without a choice, the system's when it is one the application speaks, else Italian.
TEST_F(StartupFailureTest, ThePageSpeaksTheChosenLanguageForADatabaseHeldByAnotherProgram)
{
    writeEnv(goodEnv);
    const QString database = AppDatabase::defaultPath(BuildVariant::current);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    // Another program holds the file with a write of its own under way.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE held(x); BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    const struct {
        const char *chosen;
        const char *title;
        QString reason;
        const char *remedy;
        const char *close;
    } cases[] = {
        {"it", "Kelvora non può avviarsi",
         "Il database locale " + database + " è in uso da parte di un altro programma.",
         "Chiudi il programma che tiene aperto il file", "Chiudi"},
        {"en", "Kelvora cannot start", "The local database " + database + " is in use by another program.",
         "Close the program that holds the file", "Close"},
        // A language with a region is the language's.
        {"it-CH", "Kelvora non può avviarsi", "Il database locale " + database, "Chiudi il programma", "Chiudi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        serviceLocator().reset();
        Env::clear();
        SecureStore::setPlatform(nullptr);
        PreferencesStore::platform()->setString(PreferenceKeys::locale, QString::fromLatin1(c.chosen));
        const Outcome outcome = start();
        ASSERT_TRUE(outcome.page) << "no failure page in the window";
        EXPECT_EQ(outcome.page->findChild<QLabel *>("startupFailureTitle")->text(), QString::fromUtf8(c.title));
        EXPECT_TRUE(outcome.page->reason().startsWith(c.reason)) << outcome.page->reason().toStdString();
        EXPECT_TRUE(outcome.page->remedy().startsWith(QString::fromUtf8(c.remedy)))
            << outcome.page->remedy().toStdString();
        EXPECT_EQ(outcome.page->findChild<CustomPrimaryButton *>("startupFailureClose")->label(),
                  QString::fromUtf8(c.close));
        EXPECT_EQ(outcome.err,
                  "Kelvora could not start: " + outcome.page->reason() + " " + outcome.page->remedy() + "\n");
        look(outcome.page, QStringLiteral("database_in_use_%1").arg(QString::fromLatin1(c.chosen)));
    }
    serviceLocator().reset();
}

// The build's own file at an earlier schema that the user may only read
// cannot be brought up to date: the page says so in the language the
// application speaks, without SQLite's words, and offers only Close. Start-up
// runs once per process: the file is brought up to date at the next start.
// (In a process whose system language Kelvora does not ship.)
TEST_F(StartupFailureTest, AFileOfAnEarlierSchemaThatMayOnlyBeReadWaitsForTheNextStartInTheApplicationsLanguage)
{
    EXPECT_TRUE(test::runIsolated("StartupFailureIsolatedTest", "EarlierSchemaReadOnly", tempPath(),
                                  {{QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8")}}));
}

// The earlier file as a crash in the middle of a write leaves it: changed pages in
// the file, their old content in a hot journal beside it.
void leaveInterruptedWrite(const QString &path)
{
    const QString work = path + ".work";
    test::buildFixture(work, kPreviousSchemaVersion);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(work.toUtf8().constData(), &db), SQLITE_OK);
    const auto closing = qScopeGuard([&] {
        sqlite3_close(db);
        QFile::remove(work);
        QFile::remove(work + "-journal");
    });
    // A small cache spills the write into the file before it commits.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size = 1; BEGIN; CREATE TABLE filler(x); WITH RECURSIVE n(i) AS (SELECT 1 "
                           "UNION ALL SELECT i + 1 FROM n WHERE i < 200) INSERT INTO filler SELECT randomblob(2000) "
                           "FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_TRUE(QFile::exists(work + "-journal"));
    ASSERT_TRUE(QFile::copy(work, path));
    ASSERT_TRUE(QFile::copy(work + "-journal", path + "-journal"));
}

// The current build's first start copies the earlier build's file. When it
// cannot, the page names that file and what lets the copy succeed, and the
// file stays as it was: the earlier build may still need it.
TEST_F(StartupFailureTest, AnEarlierFileThatCannotBeCopiedIsNamedWithItsWayOutAndLeftAsItWas)
{
    const QString current = AppDatabase::defaultPath(BuildVariant::current);
    const QString earlier = AppDatabase::defaultPath(BuildVariant::previous);
    const QString journal = earlier + "-journal";
    sqlite3 *holder = nullptr;
    const auto release = [&holder] {
        sqlite3_close(holder);
        holder = nullptr;
    };
    const auto releaseAtEnd = qScopeGuard(release);
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString reason;
        QString remedy;
    } cases[] = {
        {"earlier_not_a_database",
         [&] {
             QFile file(earlier);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(8192, 'x'));
         },
         "The earlier build's database " + earlier + " is damaged", "Move " + earlier + " aside"},
        // The header reads; a page further in does not.
        {"earlier_damaged_page",
         [&] {
             test::buildFixture(earlier, kPreviousSchemaVersion);
             QFile file(earlier);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(file.size() - 4096));
             file.write(QByteArray(4096, '\xA5'));
         },
         "The earlier build's database " + earlier + " is damaged", "starts without the earlier build's data"},
        {"earlier_interrupted", [&] { leaveInterruptedWrite(earlier); },
         "The earlier build's database " + earlier + " holds a write that was interrupted (its journal " + journal,
         "Start the earlier build of Kelvora once (KELVORA_BUILD=previous) so that it finishes its write"},
        // The earlier build in the middle of a write holds the file for itself.
        {"earlier_locked",
         [&] {
             test::buildFixture(earlier, kPreviousSchemaVersion);
             ASSERT_EQ(sqlite3_open(earlier.toUtf8().constData(), &holder), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         "The earlier build's database " + earlier + " is locked by another program (database is locked)",
         "Close the program that holds it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forgetLastStart();
        writeEnv(goodEnv);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
        c.arrange();
        const QByteArray before = fileBytes(earlier);
        const QByteArray journalBefore = fileBytes(journal);

        const Outcome outcome = start();
        ASSERT_TRUE(outcome.page) << "no failure page in the window";
        EXPECT_TRUE(outcome.page->reason().startsWith(c.reason)) << outcome.page->reason().toStdString();
        EXPECT_TRUE(outcome.page->remedy().contains(c.remedy)) << outcome.page->remedy().toStdString();
        EXPECT_FALSE(outcome.err.contains("not an error")) << outcome.err.toStdString();
        look(outcome.page, c.name);

        forgetLastStart(); // closes the files of this start
        release();
        EXPECT_EQ(fileBytes(earlier), before);
        EXPECT_EQ(fileBytes(journal), journalBefore);
        EXPECT_EQ(QFile::exists(journal), !journalBefore.isEmpty());
        EXPECT_FALSE(QFile::exists(current));
        EXPECT_FALSE(QFile::exists(current + ".partial"));
        QFile::remove(earlier);
        QFile::remove(journal);
    }
}

// Once the earlier build has opened its file again, which finishes what it was
// writing, the next start adopts it.
TEST_F(StartupFailureTest, AnInterruptedEarlierFileIsAdoptedOnceTheEarlierBuildHasOpenedIt)
{
    const QString earlier = AppDatabase::defaultPath(BuildVariant::previous);
    writeEnv(goodEnv);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
    leaveInterruptedWrite(earlier);
    ASSERT_TRUE(start().page);

    forgetLastStart();
    {
        AppDatabase earlierBuild(earlier, kPreviousSchemaVersion);
        EXPECT_EQ(
            test::onWorker(earlierBuild,
                           [](SqliteConnection &c) { return test::tableNames(c).contains(QStringLiteral("filler")); }),
            false);
    }
    EXPECT_FALSE(QFile::exists(earlier + "-journal"));
    writeEnv(goodEnv);
    const Outcome outcome = start();
    EXPECT_TRUE(outcome.shown) << (outcome.page ? outcome.page->reason().toStdString() : std::string());
}

// The page stays until the user closes it; then the process ends with status 1.
// scripts/run --demo points one run at the cloud double and leaves assets/.env untouched.
TEST_F(StartupFailureTest, ASettingsFileNamedForTheRunIsReadInPlaceOfTheAssetsOne)
{
    writeEnv("FIREBASE_API_KEY=key\n");
    const QString chosen = tempPath("demo/.env");
    ASSERT_TRUE(QDir().mkpath(tempPath("demo")));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BASE_URL=http://cloud.example.com\n");
    file.close();
    qputenv("KELVORA_ENV_FILE", chosen.toUtf8());
    const Outcome outcome = start();
    qunsetenv("KELVORA_ENV_FILE");
    ASSERT_TRUE(outcome.page);
    EXPECT_TRUE(outcome.page->reason().startsWith("BASE_URL in " + chosen + " is http://cloud.example.com"))
        << outcome.page->reason().toStdString();
}

TEST_F(StartupFailureTest, ClosingThePageEndsTheEventLoopWithStatusOne)
{
    const Outcome outcome = start();
    ASSERT_TRUE(outcome.page);
    outcome.page->resize(390, 696);
    outcome.page->show();
    QTimer::singleShot(50, outcome.page, [page = outcome.page] {
        QTest::mouseClick(page->findChild<QWidget *>("startupFailureClose"), Qt::LeftButton);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 1);
    EXPECT_FALSE(outcome.page->isVisible());
}

TEST_F(StartupFailureTest, NoSecretServiceOrALockedKeyringShowsItsPageAndTheRealExecutableEndsWithStatusOne)
{
    EXPECT_TRUE(test::runIsolated("StartupFailureIsolatedTest", "NoSecretService", tempPath()));
    EXPECT_TRUE(test::runIsolated("StartupFailureIsolatedTest", "LockedKeyring", tempPath()));
}

// Each runs in a process of its own on a private bus (see above).
class StartupFailureIsolatedTest : public StartupFailureTest {
protected:
    void SetUp() override
    {
        if (!test::isIsolatedRun())
            GTEST_SKIP() << "runs only in a process of its own";
        prepare();
        writeEnv(goodEnv);
    }

    // The real executable on this process's bus: its status once its window closes.
    std::pair<int, QString> runExecutable()
    {
        const QString program = test::layOutHost(tempPath("release"), "app.so", &goodEnv);
        auto env = test::hostEnvironment(tempPath("runtime"), tempPath("home"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        env.insert("KELVORA_EXIT_AFTER_FIRST_FRAME", "1");
        // No language chosen there: an English system's, as the page here speaks.
        env.insert("LC_ALL", "en_US.UTF-8");
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {});
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_F(StartupFailureIsolatedTest, EarlierSchemaReadOnly)
{
    ASSERT_TRUE(startKeychain());
    const QString database = AppDatabase::defaultPath(BuildVariant::current);
    const struct {
        const char *chosen;
        QString reason;
        const char *remedy;
        const char *close;
        const char *language; // the started application's
    } cases[] = {
        {"it", "Il database locale " + database + " è stato scritto da una versione precedente di Kelvora",
         "Consenti al tuo utente di scrivere il file e la sua cartella (per esempio con chmod u+w), poi avvia di "
         "nuovo Kelvora.",
         "Chiudi", "it"},
        {"en", "The local database " + database + " was written by an earlier version of Kelvora",
         "Let your user write the file and its folder (for example with chmod u+w), then start Kelvora again.", "Close",
         "en"},
        // No language chosen, and the system's is not shipped: the application's fallback.
        {nullptr, "Il database locale " + database + " è stato scritto da una versione precedente di Kelvora",
         "Consenti al tuo utente di scrivere il file", "Chiudi", "it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "system");
        forgetLastStart();
        QFile::remove(database);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
        test::buildFixture(database, kSchemaVersion - 1);
        test::ReadOnlyFile readOnly(database);
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this system lets the test write any file";
        if (c.chosen)
            PreferencesStore::platform()->setString(PreferenceKeys::locale, QString::fromLatin1(c.chosen));
        else
            PreferencesStore::platform()->remove(PreferenceKeys::locale);

        const Outcome outcome = start();
        ASSERT_TRUE(outcome.page) << "no failure page in the window";
        EXPECT_TRUE(outcome.page->reason().startsWith(c.reason)) << outcome.page->reason().toStdString();
        EXPECT_TRUE(outcome.page->remedy().startsWith(QString::fromUtf8(c.remedy)))
            << outcome.page->remedy().toStdString();
        for (const QString &shown : {outcome.page->reason(), outcome.page->remedy()}) {
            for (const char *sqlite : {"readonly", "attempt to write", "ALTER", "CREATE", "UPDATE", "INSERT"})
                EXPECT_FALSE(shown.contains(QLatin1String(sqlite), Qt::CaseInsensitive)) << shown.toStdString();
        }
        const QList<QAbstractButton *> buttons = outcome.page->findChildren<QAbstractButton *>();
        ASSERT_EQ(buttons.size(), 1) << "Close alone";
        EXPECT_EQ(qobject_cast<CustomPrimaryButton *>(buttons.constFirst())->label(), QString::fromUtf8(c.close));
        look(outcome.page, QStringLiteral("database_read_only_%1").arg(QLatin1String(c.chosen ? c.chosen : "system")));

        // Once the file may be written, this process's database still refuses it.
        readOnly.release();
        EXPECT_THROW(test::runTask(serviceLocator().get<AppDatabase>().run([](SqliteConnection &) {})), SqliteError);
        EXPECT_EQ(SqliteConnection(database).userVersion(), kSchemaVersion - 1);

        forgetLastStart();
        ASSERT_TRUE(start().shown) << "the next start does not bring it up to date";
        EXPECT_EQ(LocalizationLayer::current()->language(), QLatin1String(c.language));
        // Its table's download (refused at once here) ends before the services go.
        EXPECT_TRUE(test::waitUntil([] { return !LocalizationLayer::current()->isLoading(); }));
        delete host->rootView.data();
        serviceLocator().reset(); // closes the file
        EXPECT_EQ(SqliteConnection(database).userVersion(), kSchemaVersion);
    }
}

TEST_F(StartupFailureIsolatedTest, NoSecretService)
{
    const Outcome outcome = start();
    ASSERT_TRUE(outcome.page);
    EXPECT_EQ(outcome.page->reason(), "Kelvora keeps your sign-in in the desktop keyring, and no keyring service "
                                      "(Secret Service) runs in this session.");
    EXPECT_TRUE(outcome.page->remedy().startsWith("Start gnome-keyring")) << outcome.page->remedy().toStdString();
    look(outcome.page, "no_secret_service");

    const auto [status, err] = runExecutable();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains(outcome.page->reason())) << err.toStdString();
}

TEST_F(StartupFailureIsolatedTest, LockedKeyring)
{
    ASSERT_TRUE(startKeychain());
    QString error;
    ASSERT_TRUE(test::KeyringDaemon::lockDefaultKeyring(&error)) << error.toStdString();
    const Outcome outcome = start();
    ASSERT_TRUE(outcome.page);
    EXPECT_EQ(outcome.page->reason(), "The desktop keyring is locked, or its unlock prompt was cancelled.");
    EXPECT_TRUE(outcome.page->remedy().startsWith("Unlock the keyring")) << outcome.page->remedy().toStdString();
    look(outcome.page, "locked_keyring");

    const auto [status, err] = runExecutable();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains(outcome.page->reason())) << err.toStdString();
}

} // namespace
} // namespace kelvora
