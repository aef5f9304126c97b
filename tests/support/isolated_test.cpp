/*
 * Runs one gtest test of this same binary in a child process on a dbus-daemon of its own, and
 * turns the child's result into an assertion. PrivateBus writes a session bus config into the
 * given folder, starts the daemon and reads the address it prints. runIsolated passes that address
 * and the test's name to the child, where isIsolatedRun tells the chosen test that it is the
 * isolated run.
 */
#include "support/isolated_test.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>

namespace kelvora::test {

PrivateBus::PrivateBus(const QString &folder)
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
    // --print-address=1 makes the daemon print its address on standard output, the line read
    // below. If no line comes within 5 s, the address stays empty.
    m_daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(5000))
        m_address = m_daemon.readLine().trimmed();
}

PrivateBus::~PrivateBus()
{
    // Sends the daemon a termination request and waits for it to end.
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

::testing::AssertionResult runIsolated(const QString &suite, const QString &test, const QString &folder,
                                       const QHash<QString, QString> &environment)
{
    PrivateBus bus(folder);
    if (bus.address().isEmpty())
        return ::testing::AssertionFailure() << "no private bus";
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        childEnvironment.insert(it.key(), it.value());
    childEnvironment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.address()));
    childEnvironment.insert("KELVORA_ISOLATED_TEST", suite + "." + test);
    // The sharding variables are removed so that the child does not split its filtered run across
    // shards, which could leave the one test out.
    childEnvironment.remove("GTEST_TOTAL_SHARDS");
    childEnvironment.remove("GTEST_SHARD_INDEX");
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + suite + "." + test});
    if (!child.waitForFinished(90000))
        return ::testing::AssertionFailure() << "the isolated test did not finish";
    const QByteArray output = child.readAll();
    // Success needs a normal exit, code 0, and gtest's summary of one passed test. Otherwise the
    // merged output becomes the failure message.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}

bool isIsolatedRun()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Compares the variable with the running test's suite.test name. Without a running test, or in
    // a process not started for this test, it is false.
    return info && qEnvironmentVariable("KELVORA_ISOLATED_TEST") ==
                       QString::fromLatin1(info->test_suite_name()) + "." + QString::fromLatin1(info->name());
}

} // namespace kelvora::test
