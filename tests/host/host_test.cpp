#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/test_fixture.h"

namespace kelvora {
namespace {

// Runs the real host executable against a copy of a built application library.
class HostTest : public test::KelvoraTest {
protected:
    QString binDir() const { return QDir(qEnvironmentVariable("KELVORA_BINARY_DIR")).filePath("bin"); }

    // Lays out <tmp>/kelvora, <tmp>/data/app.so and the assets, as a release would.
    QString install(const QString &library, const QByteArray *env)
    {
        const QDir root(tempPath());
        root.mkpath("data/zandrel_assets");
        EXPECT_TRUE(QFile::copy(binDir() + "/kelvora", root.filePath("kelvora")));
        EXPECT_TRUE(QFile::copy(binDir() + "/data/" + library, root.filePath("data/app.so")));
        if (env) {
            QFile file(root.filePath("data/zandrel_assets/.env"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*env);
        }
        return root.filePath("kelvora");
    }

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Run run(const QString &program)
    {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KELVORA_EXIT_AFTER_FIRST_FRAME", "1");
        // Kept off the shard's bus: a secret service started on demand there
        // would lack the keyring the keychain tests set up.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvora-test-bus");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::rootPath()); // the data folder must not be found from here
        process.start(program, {"kelvora://email-confirmed"});
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_F(HostTest, LoadsEitherBuildBesideTheExecutableAndShowsTheWindow)
{
    const QByteArray env = "BASE_URL=http://127.0.0.1:9\n";
    for (const QString library : {"app.so", "app_previous.so"}) {
        SCOPED_TRACE(library.toStdString());
        QDir(tempPath()).removeRecursively();
        QDir().mkpath(tempPath());
        const Run result = run(install(library, &env));
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains("first-frame-ms")) << result.out.toStdString();
    }
}

TEST_F(HostTest, FailedStartIsPrintedAndExitsNonZero)
{
    const Run result = run(install("app.so", nullptr));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains("could not start")) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("first-frame-ms"));
}

TEST_F(HostTest, MissingApplicationLibraryIsReported)
{
    QDir(tempPath()).mkpath(".");
    ASSERT_TRUE(QFile::copy(binDir() + "/kelvora", tempPath("kelvora")));
    const Run result = run(tempPath("kelvora"));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains("cannot load the application")) << result.err.toStdString();
}

} // namespace
} // namespace kelvora
