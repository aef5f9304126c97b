/*
 * Installs the built project into a temporary prefix before each test and checks the result as the
 * desktop sees it. SetUp runs cmake --install, so every test starts from a freshly installed tree.
 * desktopEnvironment makes the prefix's share folder the user's data folder, and runTool runs the
 * freedesktop tools (desktop-file-validate, xdg-mime, xdg-open) inside that environment. The first
 * test inspects the installed entry and files. The second swaps in the echo application, starts
 * the installed launcher, registers the entry as the kelvora scheme handler and opens a link,
 * expecting the running instance to print it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSvgRenderer>

#include "support/host_layout.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// What `cmake --install` puts in a prefix, and the documented step that makes
// it the handler of kelvora:// links for the current user.
class DesktopEntryTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start("cmake", {"--install", qEnvironmentVariable("KELVORA_BINARY_DIR"), "--prefix", prefix()});
        // The install gets two minutes; channels are merged, so a failed install shows cmake's
        // whole log with the assertion.
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    QString prefix() const { return tempPath("prefix"); }
    QString entry() const { return prefix() + "/share/applications/com.kelvora.Kelvora.desktop"; }

    // The user's desktop as a browser or mail client sees it: the prefix's
    // share folder among the data folders, settings of the test's own.
    QProcessEnvironment desktopEnvironment() const
    {
        auto env = test::hostEnvironment(tempPath("runtime"), tempPath("home"));
        // With XDG_DATA_HOME at the prefix's share folder, the tools find the installed .desktop
        // file as one installed for this user. XDG_CONFIG_HOME keeps the default registration made
        // by xdg-mime inside the test's own folder.
        env.insert("XDG_DATA_HOME", prefix() + "/share");
        env.insert("XDG_CONFIG_HOME", tempPath("home/.config"));
        env.insert("XDG_DATA_DIRS", "/usr/share");
        env.remove("BROWSER");
        // Link openers act only on a graphical session; the applications stay offscreen.
        env.insert("WAYLAND_DISPLAY", "kelvora-test-display");
        return env;
    }

    std::pair<int, QString> runTool(const QString &program, const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(desktopEnvironment());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
        // The status and output are returned even after a timeout, because EXPECT only records the
        // failure; callers check the status themselves.
        EXPECT_TRUE(tool.waitForFinished(30000)) << program.toStdString();
        return {tool.exitCode(), QString::fromUtf8(tool.readAll())};
    }
};

TEST_F(DesktopEntryTest, InstalledEntryIsValidAndNamesTheInstalledExecutableAndIcon)
{
    const auto [status, output] = runTool("desktop-file-validate", {entry()});
    EXPECT_EQ(status, 0) << output.toStdString();
    // desktop-file-validate can print hints and warnings and still exit 0, so the test requires
    // empty output separately.
    EXPECT_EQ(output, "") << "warnings or hints";

    QFile file(entry());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // %u has the launcher receive the opened link as one argument, and the Exec path must be the
    // one inside the prefix.
    EXPECT_TRUE(lines.contains("Exec=" + prefix() + "/lib/kelvora/kelvora %u"));
    EXPECT_TRUE(lines.contains("MimeType=x-scheme-handler/kelvora;"));
    EXPECT_TRUE(lines.contains("Icon=com.kelvora.Kelvora"));
    EXPECT_TRUE(QSvgRenderer(prefix() + "/share/icons/hicolor/scalable/apps/com.kelvora.Kelvora.svg").isValid());
    EXPECT_TRUE(QFile::exists(prefix() + "/lib/kelvora/data/app.so"));
    // canonicalFilePath resolves links, so this holds when bin/kelvora is a link to the executable
    // in lib/kelvora or is that same file.
    EXPECT_EQ(QFileInfo(prefix() + "/bin/kelvora").canonicalFilePath(),
              QFileInfo(prefix() + "/lib/kelvora/kelvora").canonicalFilePath());
}

TEST_F(DesktopEntryTest, LinkOpenedOnTheDesktopReachesTheRunningInstance)
{
    // The stand-in application prints what reaches it.
    const QString library = prefix() + "/lib/kelvora/data/app.so";
    // Overwriting app.so in the prefix makes the installed launcher load the echo application,
    // which prints "window ..." and "received ..." lines.
    ASSERT_TRUE(QFile::remove(library));
    ASSERT_TRUE(QFile::copy(test::builtBinDir() + "/test_apps/echo_app.so", library));

    QProcess running;
    running.setProcessEnvironment(desktopEnvironment());
    running.start(prefix() + "/bin/kelvora", {});
    ASSERT_TRUE(running.waitForStarted(10000));
    QString output;
    // Polls standard output every 100 ms for up to 20 s and rescans all text collected so far. It
    // returns the first line that begins with the given text, or an empty string on timeout or
    // when the instance has ended.
    const auto waitFor = [&](const QString &prefix) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && running.state() == QProcess::Running) {
            running.waitForReadyRead(100);
            output += QString::fromUtf8(running.readAllStandardOutput());
            for (const QString &line : output.split('\n'))
                if (line.startsWith(prefix))
                    return line;
        }
        return QString();
    };
    // The link is opened only after the instance has shown its window, so it goes to a running
    // instance rather than to one still starting.
    ASSERT_FALSE(waitFor("window ").isEmpty()) << output.toStdString();

    // The documented registration, then the link as a browser hands it on.
    const auto [registered, registerOutput] =
        runTool("xdg-mime", {"default", "com.kelvora.Kelvora.desktop", "x-scheme-handler/kelvora"});
    ASSERT_EQ(registered, 0) << registerOutput.toStdString();
    const auto [handler, query] = runTool("xdg-mime", {"query", "default", "x-scheme-handler/kelvora"});
    // trimmed drops the newline that xdg-mime prints after the entry name.
    EXPECT_EQ(query.trimmed(), "com.kelvora.Kelvora.desktop");
    const QString link = "kelvora://reset-password?code=A1";
    const auto [opened, openOutput] = runTool("xdg-open", {link});
    EXPECT_EQ(opened, 0) << openOutput.toStdString();

    // xdg-open runs the entry's Exec line, a second start that hands the link over. The echo
    // application prints the argument count and then each argument's bytes in hex within brackets.
    EXPECT_EQ(waitFor("received"), "received 1 [" + QString::fromLatin1(link.toUtf8().toHex()) + "]")
        << output.toStdString();
    running.kill();
    running.waitForFinished(5000);
}

} // namespace
} // namespace kelvora
