/*
 * Starts the real host executable in temporary layouts and judges it only by its exit status and
 * printed output. HostTest lays the host out with a built application library and runs it once,
 * set to exit after its first frame, to check normal and failed starts. HostInstanceTest copies
 * the host next to the echo application, which prints the arguments, version and window state it
 * sees. startFirst keeps such an instance running and collects its output per process, startSecond
 * runs a later start that should hand its arguments over, and TearDown kills every instance still
 * tracked.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "core/platform/app_version.h"
#include "support/host_layout.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::builtBinDir;

// Runs the real host executable against a copy of a built application library.
class HostTest : public test::KelvoraTest {
protected:
    // Returns the path of the laid-out executable, which is what run() starts. A null env lays it
    // out without a .env file, and the "no .env" case below depends on that.
    QString install(const QString &library, const QByteArray *env)
    {
        return test::layOutHost(tempPath(), library, env);
    }

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // busAddress empty: no session bus at all.
    Run run(const QString &program, const QString &busAddress = {})
    {
        QProcess process;
        auto env = test::hostEnvironment(tempPath("runtime"), tempPath("home"));
        // With this set, the host exits by itself once a frame is shown, so waitForFinished
        // returns and "first-frame-ms" appears on standard output.
        env.insert("KELVORA_EXIT_AFTER_FIRST_FRAME", "1");
        // No language chosen: an English system's, which the expected texts are in.
        env.insert("LC_ALL", "en_US.UTF-8");
        if (!busAddress.isEmpty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::rootPath()); // the data folder must not be found from here
        process.start(program, {"kelvora://email-confirmed"});
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // This shard's bus, with an unlocked keyring on it.
    static QString keyringBus() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }
};

TEST_F(HostTest, LoadsEitherBuildBesideTheExecutableAndShowsTheFirstScreenQuietly)
{
    ASSERT_TRUE(startKeychain());
    const QByteArray env = "BASE_URL=http://127.0.0.1:9\n";
    for (const QString library : {"app.so", "app_previous.so"}) {
        SCOPED_TRACE(library.toStdString());
        // Each library gets a fresh layout, so files left from the previous iteration cannot
        // decide which build loads.
        QDir(tempPath()).removeRecursively();
        QDir().mkpath(tempPath());
        const Run result = run(install(library, &env), keyringBus());
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains("first-frame-ms")) << result.out.toStdString();
        EXPECT_EQ(result.err, "") << "a normal start prints nothing on standard error";
    }
}

// The page of a failed start is shown (its frame is reported), the reason goes
// to standard error, and closing the window ends the process with status 1.
TEST_F(HostTest, FailedStartShowsItsPagePrintsWhyAndEndsWithStatusOne)
{
    ASSERT_TRUE(startKeychain());
    const QByteArray env = "BASE_URL=http://127.0.0.1:9\n";
    const struct {
        const char *name;
        const QByteArray *env;
        QString bus;
        QString expected;
    } cases[] = {
        {"no .env", nullptr, keyringBus(), "Environment file not found: " + tempPath("data/zandrel_assets/.env")},
        {"no session bus", &env, {}, "no keyring service (Secret Service) runs in this session"},
    };
    // Each case empties the temporary folder and lays out app.so again, with or without .env and
    // the bus. It then expects status 1, the fixed prefix on standard error followed by the case's
    // reason, and first-frame-ms on standard output.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tempPath()).removeRecursively();
        QDir().mkpath(tempPath());
        const Run result = run(install("app.so", c.env), c.bus);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.startsWith("Kelvora could not start: ")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.expected)) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains("first-frame-ms")) << "the page was not shown";
    }
}

TEST_F(HostTest, MissingApplicationLibraryIsReported)
{
    QDir(tempPath()).mkpath(".");
    // Only the executable is copied and no data folder sits beside it, so there is no library to
    // load; any nonzero status passes.
    ASSERT_TRUE(QFile::copy(builtBinDir() + "/kelvora", tempPath("kelvora")));
    const Run result = run(tempPath("kelvora"));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains("cannot load the application")) << result.err.toStdString();
}

// Wraps bytes the way the echo application prints each argument; for example, hex("a") is "[61]".
QString hex(const QByteArray &text)
{
    return "[" + QString::fromLatin1(text.toHex()) + "]";
}

// The host with the stand-in application, which prints what reaches it.
class HostInstanceTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        test::KelvoraTest::SetUp();
        const QDir root(tempPath());
        root.mkpath("data");
        ASSERT_TRUE(QFile::copy(builtBinDir() + "/kelvora", root.filePath("kelvora")));
        // The echo application takes the real library's place as data/app.so, next to the copied
        // executable.
        ASSERT_TRUE(QFile::copy(builtBinDir() + "/test_apps/echo_app.so", root.filePath("data/app.so")));
    }

    void TearDown() override
    {
        // m_running owns every instance from startFirst, and each is deleted here whether or not
        // the test already killed it.
        for (QProcess *process : std::as_const(m_running)) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        test::KelvoraTest::TearDown();
    }

    // Every start is given the same runtime folder, so all starts in a test meet at this socket.
    QString socketPath() const { return tempPath("runtime/kelvora.instance"); }

    // Starts an instance that stays and waits until its window is reported.
    QProcess *startFirst(const QStringList &arguments, const QString &platform = "offscreen")
    {
        auto *process = new QProcess;
        m_running.append(process);
        auto env = test::hostEnvironment(tempPath("runtime"), tempPath("home"));
        env.insert("QT_QPA_PLATFORM", platform);
        process->setProcessEnvironment(env);
        process->start(tempPath("kelvora"), arguments);
        m_output[process].clear();
        // The "window " line comes from the echo application's zero-delay timer after the root
        // view is set. When this returns, the instance has therefore loaded and started the
        // application.
        EXPECT_FALSE(waitForLine(process, "window ").isEmpty()) << m_output[process].toStdString();
        return process;
    }

    // A start that finds a running instance: it ends by itself.
    std::pair<int, QString> startSecond(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(test::hostEnvironment(tempPath("runtime"), tempPath("home")));
        process.start(tempPath("kelvora"), arguments);
        // The process is never killed here: a start that does not end within 20 s fails this
        // expectation.
        EXPECT_TRUE(process.waitForFinished(20000));
        return {process.exitCode(),
                QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
    }

    // The first line of the process's output that starts with prefix.
    QString waitForLine(QProcess *process, const QString &prefix, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        // The whole collected output is searched on every pass, so a line printed before this call
        // is still found. The loop stops early once the process has ended and its remaining output
        // has been read.
        while (timer.elapsed() < timeoutMs) {
            m_output[process] += QString::fromUtf8(process->readAllStandardOutput());
            for (const QString &line : m_output[process].split('\n')) {
                if (line.startsWith(prefix))
                    return line;
            }
            if (process->state() == QProcess::NotRunning)
                break;
            process->waitForReadyRead(100);
        }
        return {};
    }

    QList<QProcess *> m_running;
    QHash<QProcess *, QString> m_output;
};

TEST_F(HostInstanceTest, PassesEveryArgumentAfterTheProgramNameAsUtf8)
{
    // The three arguments must arrive in order, each as the hex of its UTF-8 bytes, so the
    // non-ASCII one reaches the application unchanged.
    QProcess *first = startFirst({"a", "é", "kelvora://email-confirmed"});
    EXPECT_EQ(waitForLine(first, "started"),
              "started 3 " + hex("a") + " " + hex("é") + " " + hex("kelvora://email-confirmed"));
}

TEST_F(HostInstanceTest, NoArgumentsGiveAnEmptyList)
{
    QProcess *first = startFirst({});
    EXPECT_EQ(waitForLine(first, "started"), "started 0");
}

TEST_F(HostInstanceTest, GivesTheApplicationTheVersionThatSettingsShows)
{
    // The version is read through AppVersionSource::platform() and compared with what
    // QCoreApplication reports inside the echo application.
    const std::optional<AppVersion> shown = test::runTask(AppVersionSource::platform()->read());
    ASSERT_TRUE(shown.has_value());
    QProcess *first = startFirst({});
    EXPECT_EQ(waitForLine(first, "version"), "version " + shown->version);
}

TEST_F(HostInstanceTest, SecondStartHandsItsLinkToTheRunningInstanceAndEnds)
{
    const struct {
        const char *firstArgument;
        const char *expectedFront;
    } cases[] = {
        {"--normal", "front visible=1 minimized=0 maximized=0"},
        {"--minimized", "front visible=1 minimized=0 maximized=0"},
        {"--maximized", "front visible=1 minimized=0 maximized=1"},
        {"--maximized-then-minimized", "front visible=1 minimized=0 maximized=1"},
    };
    // Whatever state the first window is in, bringing it to the front must leave it visible and
    // not minimized. A window that was maximized comes back maximized, even one that was then
    // minimized. The echo application acts on the three size flags, and --normal matches none of
    // them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firstArgument);
        QProcess *first = startFirst({c.firstArgument});
        const QString link = "kelvora://reset-password?code=A1";
        const auto [exitCode, output] = startSecond({link, "é"});
        EXPECT_EQ(exitCode, 0) << output.toStdString();
        // "started" in the second start's output would mean that start loaded the echo application
        // itself.
        EXPECT_FALSE(output.contains("started")) << "the second start loaded the application";
        EXPECT_EQ(waitForLine(first, "received"), "received 2 " + hex(link.toUtf8()) + " " + hex("é"));
        EXPECT_TRUE(waitForLine(first, "front").startsWith(c.expectedFront)) << m_output[first].toStdString();
        // Handing over must not end the first instance.
        EXPECT_EQ(first->state(), QProcess::Running);
        first->kill();
        first->waitForFinished(5000);
    }
}

// What one message cannot carry is not sent: the second start says so and fails,
// and the running instance hears nothing.
TEST_F(HostInstanceTest, ALinkTooLongToHandOverIsNotOpenedAndTheSecondStartSaysSo)
{
    // The cases are 65 copies of a short link and one link with 17 × 1024 = 17408 letters after
    // its prefix; the test expects both to be refused for size.
    QStringList manyArguments;
    for (int i = 0; i < 65; ++i)
        manyArguments.append(QStringLiteral("kelvora://email-confirmed"));
    const struct {
        const char *name;
        QStringList arguments;
    } cases[] = {
        {"a link of 17 KiB", {"kelvora://reset-password?code=" + QString(17 * 1024, 'A')}},
        {"65 arguments", manyArguments},
    };
    // A single running instance serves all cases, so the final check also shows that no refused
    // start reached it.
    QProcess *first = startFirst({});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [exitCode, output] = startSecond(c.arguments);
        EXPECT_NE(exitCode, 0) << output.toStdString();
        EXPECT_TRUE(output.contains("the link is too long to hand over to the running instance"))
            << output.toStdString();
        EXPECT_TRUE(output.contains("it was not opened")) << output.toStdString();
        // The refusal must come before any hand-over is tried, so it is never reported as an
        // unanswered one.
        EXPECT_FALSE(output.contains("did not answer")) << output.toStdString();
    }
    // A link that fits still goes over, and is the first thing the instance hears.
    const auto [exitCode, output] = startSecond({"kelvora://email-confirmed"});
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    // The first received line holding exactly this one argument shows that nothing from the
    // refused cases was delivered.
    EXPECT_EQ(waitForLine(first, "received"), "received 1 " + hex("kelvora://email-confirmed"));
}

// KELVORA_BUILD picks one of the two libraries beside the executable; any
// other value stops the start before anything is loaded.
TEST_F(HostInstanceTest, BuildVariableChoosesTheApplicationLibrary)
{
    const QDir data(tempPath("data"));
    // After the rename only app_previous.so exists. "previous" therefore starts, while "current"
    // finds no library. An empty value fails the same way, and a path is rejected by name before
    // anything is loaded.
    ASSERT_TRUE(QFile::rename(data.filePath("app.so"), data.filePath("app_previous.so")));
    const struct {
        const char *build;
        int exitCode;
        QString output;
    } cases[] = {
        {"previous", 0, "started 0"},
        {"current", 1, "cannot load the application"},
        {"", 1, "cannot load the application"},
        {"../data/app_previous.so", 1, "unknown build \"../data/app_previous.so\" in KELVORA_BUILD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.build);
        QProcess process;
        auto env = test::hostEnvironment(tempPath("runtime"), tempPath("home"));
        env.insert("KELVORA_BUILD", c.build);
        process.setProcessEnvironment(env);
        process.start(tempPath("kelvora"), {});
        ASSERT_TRUE(process.waitForStarted());
        QString output;
        QElapsedTimer timer;
        timer.start();
        // Reads both channels until the expected text appears, the process ends, or 15 s pass; a
        // successful start never ends by itself.
        while (!output.contains(c.output) && process.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
            process.waitForReadyRead(100);
            output += QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        }
        // Only the case that starts keeps running and must be killed. Its exit status then comes
        // from the kill, so the status is checked only for the failing cases.
        if (c.exitCode == 0)
            process.kill();
        ASSERT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(10000));
        // Text written just before the process exits may arrive after the loop, so both buffers
        // are read once more.
        output += QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
        if (c.exitCode != 0) {
            EXPECT_EQ(process.exitCode(), c.exitCode);
        }
    }
}

TEST_F(HostInstanceTest, SocketIsOnlyForThisUser)
{
    startFirst({});
    const QFileInfo socket(socketPath());
    ASSERT_TRUE(socket.exists());
    // No group or other permission bit may be set on the socket file.
    EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(HostInstanceTest, SocketLeftByACrashedInstanceDoesNotBlockANewStart)
{
    // startFirst waits for the window, so the instance is up and its socket exists. SIGKILL then
    // gives it no chance to remove the socket.
    QProcess *crashed = startFirst({});
    ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
    crashed->waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(socketPath())) << "the crash should leave its socket behind";

    // The new start must find that nothing answers on the stale socket and become first itself,
    // with its own arguments.
    QProcess *next = startFirst({"kelvora://email-confirmed"});
    EXPECT_EQ(waitForLine(next, "started"), "started 1 " + hex("kelvora://email-confirmed"));
    // And it serves the starts after it.
    const auto [exitCode, output] = startSecond({"kelvora://email-confirmed"});
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_FALSE(waitForLine(next, "received").isEmpty());
}

TEST_F(HostInstanceTest, WindowIsPlacedInDeviceIndependentPixelsOnAScaledScreen)
{
    // A screen states its density either as a pixel ratio or, as X11 does, as
    // a logical DPI from which the platform derives the ratio.
    const struct {
        int logicalDpi;
        double ratio;
        const char *expected;
    } cases[] = {
        {96, 1.0, "geometry=10,10,390x696 pixels=390x696"},
        {96, 1.5, "geometry=10,10,390x696 pixels=585x1044"},
        {144, 1.0, "geometry=10,10,390x696 pixels=585x1044"},
        {192, 1.0, "geometry=10,10,390x696 pixels=780x1392"},
    };
    // Each case writes a one-screen offscreen configuration and starts an instance on it. The
    // window keeps 390x696 device-independent pixels at 10,10 in every case, while the grabbed
    // pixels scale. Ratio 1.5 gives 390 × 1.5 = 585 by 696 × 1.5 = 1044. Logical DPI 144 over the
    // base 96 gives the same 1.5, and 192 / 96 = 2 gives 780x1392.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("dpi %1 ratio %2").arg(c.logicalDpi).arg(c.ratio).toStdString());
        const QString config = tempPath(QString("screens-%1-%2.json").arg(c.logicalDpi).arg(c.ratio));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QJsonObject screen{{"name", "scaled"},     {"x", 0},         {"y", 0},
                                 {"width", 3000},        {"height", 3000}, {"logicalDpi", c.logicalDpi},
                                 {"logicalBaseDpi", 96}, {"dpr", c.ratio}};
        file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson());
        file.close();
        QProcess *first = startFirst({}, "offscreen:configfile=" + config);
        const QString window = waitForLine(first, "window ");
        // endsWith skips the visibility flags at the start of the line and checks only the
        // geometry and pixels.
        EXPECT_TRUE(window.endsWith(c.expected)) << window.toStdString();
        first->kill();
        first->waitForFinished(5000);
    }
}

} // namespace
} // namespace kelvora
