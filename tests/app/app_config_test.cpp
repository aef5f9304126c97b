/*
 * Tests the startup sequence that runApplication runs against a fake host channel and a temporary
 * assets folder, and the Env parser. Each case writes an .env file into the folder that the
 * context's assetsPath names, records every step through onStep, and then checks the last step
 * reached, what the service locator holds, and whether the host got the root view or the failure
 * page. Firebase apps, error hooks and the environment are global, so they are reset around each
 * case, and inside the loops that rerun startup.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include "app/app_config.h"
#include "app/app_entry.h"
#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/platform/app_links.h"
#include "core/platform/firebase_core.h"
#include "core/utils/async.h"
#include "core/utils/crashlytics.h"
#include "core/utils/error_hooks.h"
#include "support/fake_host_channel.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

class StartupTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain()); // the root view's guard reads the secure store
        // Firebase apps and error hooks outlive a case, so they are cleared before and after each
        // one, and a default app from one case cannot satisfy or reject the next.
        FirebaseCorePlatform::instance().reset();
        ErrorHooks::resetToDefaults();
        Env::clear();
    }
    void TearDown() override
    {
        ErrorHooks::resetToDefaults();
        FirebaseCorePlatform::instance().reset();
        KelvoraTest::TearDown();
    }

    // The file lands in the temporary folder that context() passes as assetsPath, which is where
    // startup reads .env.
    void writeEnv(const QByteArray &content)
    {
        QFile file(tempPath(QStringLiteral(".env")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    StartupContext context(QStringList *trace)
    {
        StartupContext ctx;
        ctx.assetsPath = tempPath();
        ctx.host = &host;
        // Every step reached is appended by name, so the last entry is the step at which a failed
        // start stopped.
        ctx.onStep = [trace](StartupStep step) { trace->append(startupStepName(step)); };
        return ctx;
    }

    // The window shows the page of a failed start, never the root view; the
    // page goes so that the next case starts from an empty window.
    bool showsFailurePage()
    {
        const bool failurePage = host.rootView && host.rootView->objectName() == "startupFailureView";
        // Deleting through the guarded pointer also clears host.rootView, so the next run's view
        // is the only one seen.
        delete host.rootView.data();
        return failurePage;
    }

    test::FakeHostChannel host;
};

TEST_F(StartupTest, RunsEveryStepInOrderThenShowsTheRootView)
{
    writeEnv("BASE_URL=http://127.0.0.1:9\nFIREBASE_API_KEY=key\nFIREBASE_STORAGE_BUCKET=bucket\n");
    QStringList trace;
    EXPECT_TRUE(test::runTask(runApplication(context(&trace))));

    // The full order; a failed start leaves a shorter list whose last entry is the failing step.
    EXPECT_EQ(trace, (QStringList{"bindToolkit", "loadLocalization", "loadEnv", "initFirebase", "configureDependencies",
                                  "initLocalization", "setPlatformSpecificConfigs", "setStyles", "initAppLinks"}));
    EXPECT_EQ(Env::value("BASE_URL"), "http://127.0.0.1:9");
    EXPECT_TRUE(serviceLocator().isRegistered<BuildConfig>());
    EXPECT_TRUE(serviceLocator().isRegistered<AppLinks>());
    EXPECT_EQ(&serviceLocator().get<AppLinks>(), &AppLinks::instance());
    ASSERT_TRUE(host.rootView);

    // Exactly three window calls are expected: the title, then a minimum size of 390 by 696, then
    // a maximum of twice that, 780 by 1392.
    ASSERT_EQ(host.calls.size(), 3);
    const QString channel = QStringLiteral("zandrel/windowsize");
    EXPECT_EQ(host.calls[0].channel, channel);
    EXPECT_EQ(host.calls[0].method, "setWindowTitle");
    EXPECT_EQ(host.calls[0].arguments, QJsonValue("Kelvora"));
    EXPECT_EQ(host.calls[1].method, "setWindowMinimumSize");
    EXPECT_EQ(host.calls[1].arguments, QJsonValue(QJsonArray{390.0, 696.0}));
    EXPECT_EQ(host.calls[2].method, "setWindowMaximumSize");
    EXPECT_EQ(host.calls[2].arguments, QJsonValue(QJsonArray{780.0, 1392.0}));
}

TEST_F(StartupTest, MissingOrEmptyEnvironmentFileStopsBeforeFirebase)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty .env" : "missing .env");
        // A file holding only blanks counts as empty and fails just as a missing file does.
        if (empty)
            writeEnv("  \n");
        QStringList trace;
        EXPECT_FALSE(test::runTask(runApplication(context(&trace))));
        EXPECT_EQ(trace.last(), "loadEnv");
        EXPECT_FALSE(FirebaseCorePlatform::instance().isCoreInitialized());
        EXPECT_FALSE(serviceLocator().isRegistered<BuildConfig>());
        EXPECT_TRUE(showsFailurePage());
        // A start that stops at loadEnv never sets the window title or sizes.
        EXPECT_TRUE(host.calls.isEmpty());
    }
}

TEST_F(StartupTest, FailureOfAnyAwaitedStepShowsTheFailurePageInsteadOfTheRootView)
{
    // Only BASE_URL is set, which is enough for the steps up to the one that is made to fail.
    writeEnv("BASE_URL=http://127.0.0.1:9\n");
    for (const StartupStep failing : {StartupStep::loadLocalization, StartupStep::loadEnv, StartupStep::initFirebase,
                                      StartupStep::configureDependencies, StartupStep::initLocalization}) {
        SCOPED_TRACE(startupStepName(failing).toStdString());
        // The previous iteration may have registered services or a Firebase app, so both are
        // cleared before the next failing run.
        serviceLocator().reset();
        FirebaseCorePlatform::instance().reset();
        QStringList trace;
        StartupContext ctx = context(&trace);
        // Throwing from the step callback stands in for a failure of that step, and runApplication
        // must catch it and show the failure page.
        ctx.onStep = [&trace, failing](StartupStep step) {
            trace.append(startupStepName(step));
            if (step == failing)
                throw std::runtime_error("step failed");
        };
        EXPECT_FALSE(test::runTask(runApplication(std::move(ctx))));
        EXPECT_EQ(trace.last(), startupStepName(failing));
        EXPECT_TRUE(showsFailurePage());
        EXPECT_TRUE(host.calls.isEmpty());
    }
}

TEST_F(StartupTest, ReusesAMatchingDefaultFirebaseAppAndRejectsADifferentOne)
{
    writeEnv("BASE_URL=http://127.0.0.1:9\nFIREBASE_API_KEY=key\nFIREBASE_STORAGE_BUCKET=bucket\n");
    FirebaseOptions held;
    held.apiKey = "key";
    held.storageBucket = "bucket";
    FirebaseCorePlatform::instance().addExistingApp({Firebase::defaultAppName, held});
    QStringList trace;
    EXPECT_TRUE(test::runTask(runApplication(context(&trace))));

    serviceLocator().reset();
    FirebaseCorePlatform::instance().reset();
    // The default app now holds a different bucket from the .env file, so initFirebase must refuse
    // to reuse it.
    held.storageBucket = "other";
    FirebaseCorePlatform::instance().addExistingApp({Firebase::defaultAppName, held});
    trace.clear();
    // The root view from the first, successful run is removed here, so showsFailurePage only sees
    // what the second run shows.
    delete host.rootView.data();
    EXPECT_FALSE(test::runTask(runApplication(context(&trace))));
    EXPECT_EQ(trace.last(), "initFirebase");
    EXPECT_TRUE(showsFailurePage());
}

TEST_F(StartupTest, TheDefaultFirebaseAppStaysKnownAcrossInitialisations)
{
    FirebaseOptions options;
    options.apiKey = "key";
    options.storageBucket = "bucket";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(test::runTask(Firebase::initializeApp(options)).options.storageBucket, "bucket");
    FirebaseOptions other = options;
    other.storageBucket = "other";
    // The same default app name with different options is rejected.
    EXPECT_THROW(test::runTask(Firebase::initializeApp(other)), FirebaseDuplicateAppException);
}

TEST_F(StartupTest, AfterStartUpUncaughtErrorsAreHandledSilently)
{
    // Any value for BASE_URL is enough for startup to finish and install its error hooks.
    writeEnv("BASE_URL=x\n");
    QStringList trace;
    ASSERT_TRUE(test::runTask(runApplication(context(&trace))));

    testing::internal::CaptureStderr();
    runDetached([]() -> QCoro::Task<> {
        throw std::runtime_error("lost");
        co_return;
    }());
    ErrorHooks::reportToolkitError(std::make_exception_ptr(std::runtime_error("paint")), "screen");
    // Once startup has run, an error thrown by a detached task and a toolkit error both print
    // nothing to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Before the hooks exist the same error is printed.
    ErrorHooks::resetToDefaults();
    testing::internal::CaptureStderr();
    runDetached([]() -> QCoro::Task<> {
        throw std::runtime_error("lost");
        co_return;
    }());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("lost"), std::string::npos);
}

TEST_F(StartupTest, CrashReportFacadeCompletesAtOnceAndNeverFails)
{
    auto &facade = AppCrashlytics::instance();
    // Every call returns a task that is already finished, so callers never wait on crash
    // reporting.
    EXPECT_TRUE(facade.log("BLE: Starting connect").isReady());
    EXPECT_TRUE(facade.setUserIdentifier("42").isReady());
    EXPECT_TRUE(facade.recordError(std::make_exception_ptr(std::runtime_error("x"))).isReady());
    EXPECT_TRUE(facade.recordFatalError(nullptr, "build").isReady());
}

TEST(EnvTest, ReadsKeysCommentsAndQuotes)
{
    // The text has a comment line, a quoted value, an export-prefixed pair with spaces and a
    // trailing comment, a line without "=", and a pair with no key.
    Env::loadFromText("# comment\nBASE_URL=\"https://example.test/api\"\nexport A = b # note\nBROKEN\n=x\n");
    EXPECT_EQ(Env::value("BASE_URL"), "https://example.test/api");
    EXPECT_EQ(Env::value("A"), "b");
    // A line without "=" creates no key.
    EXPECT_FALSE(Env::contains("BROKEN"));
    EXPECT_EQ(Env::value("MISSING", "fallback"), "fallback");
    Env::clear();
}

} // namespace
} // namespace kelvora
