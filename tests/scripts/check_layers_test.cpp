/*
 * Runs the repository's layer-checking shell script against a small source tree written into the
 * fixture's temporary folder and reads its exit code and standard error. SetUp copies the script
 * in and plants files whose lines the rules allow; check() runs the copy with bash and collects
 * the result. One test expects the clean tree to pass silently. The other appends one offending
 * line at a time, expects a failure naming the file and the broken rule, then puts the tree back,
 * so the cases do not add up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "support/test_fixture.h"

namespace kelvora {
namespace {

// exitCode keeps -1 when the script timed out or did not exit normally; errors holds only standard
// error.
struct ScriptRun {
    int exitCode = -1;
    QString errors;
};

// The repository's own script, run on a small tree planted in a temporary
// folder: a tree that keeps every rule, plus one file that breaks one.
class CheckLayersTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // The script's location comes from the environment, so the test fails in SetUp when
        // KELVORA_SOURCE_DIR is unset or wrong.
        const QString script = qEnvironmentVariable("KELVORA_SOURCE_DIR") + QStringLiteral("/scripts/check-layers");
        ASSERT_TRUE(QFileInfo::exists(script)) << script.toStdString();
        ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("scripts"))));
        // The copy sits at scripts/check-layers under the temporary folder, next to the planted
        // host and src folders.
        ASSERT_TRUE(QFile::copy(script, tempPath(QStringLiteral("scripts/check-layers"))));

        // Each line is one the rules allow.
        plant("host/main.cpp", "#include \"host_window.h\"\n#include <QApplication>\n");
        // Only src/app may include and call the service locator, so this file must not be flagged.
        plant("src/app/injection.cpp", "#include \"app/injection.h\"\n#include \"core/di/service_locator.h\"\n"
                                       "#include \"services/auth_service.h\"\n"
                                       "void f() { serviceLocator().get<AuthService>(); }\n");
        plant("src/core/di/service_locator.h", "#pragma once\ninline ServiceLocator &serviceLocator();\n");
        // The locator is named only inside a comment line here, which the rules must not treat as
        // a use.
        plant("src/core/utils/async.h", "#pragma once\n#include <QString>\n#include <QtCore/QObject>\n"
                                        "// Services get what they use; serviceLocator is for src/app.\n");
        // Returning a local, a moved pointee or a copy of a member is allowed; the failing cases
        // return a member or pointee directly.
        plant("src/core/utils/cache.cpp", "QCoro::Task<QString> a() { co_return value; }\n"
                                          "QCoro::Task<QString> b() { co_return std::move(*found); }\n"
                                          "QCoro::Task<QList<int>> c() { co_return QList<int>(m_kept); }\n");
        plant("src/models/db/row.h", "#pragma once\n#include \"core/database/sqlite/statement.h\"\n");
        plant("src/services/auth_service.cpp", "#include \"services/auth_service.h\"\n"
                                               "#include \"repositories/user_repository.h\"\n");
        plant("src/features/auth/bloc/login_bloc.cpp", "#include \"features/auth/bloc/login_bloc.h\"\n"
                                                       "#include \"services/auth_service.h\"\n");
        plant("src/features/auth/presentation/screens/login_screen.cpp",
              "#include \"features/auth/presentation/screens/login_screen.h\"\n#include <QtWidgets/QLabel>\n"
              "#include \"core/presentation/widgets/kit_button.h\"\n#include \"features/auth/bloc/login_bloc.h\"\n");
    }

    // Creates missing parent folders and truncates, so planting again replaces a file's content in
    // full. A failed ASSERT here ends only this helper, not the calling test.
    void plant(const QString &path, const QByteArray &text)
    {
        const QString file = tempPath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }

    ScriptRun check()
    {
        QProcess process;
        process.start(QStringLiteral("bash"), {tempPath(QStringLiteral("scripts/check-layers"))});
        // Waits up to 30 seconds; on timeout the default ScriptRun is returned, with exit code -1
        // and no errors.
        if (!process.waitForFinished(30000))
            return {};
        // A crash maps to -1, so it can never pass the greater-than-zero check below.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_F(CheckLayersTest, PassesATreeThatKeepsEveryRule)
{
    const ScriptRun run = check();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
}

TEST_F(CheckLayersTest, FailsOnOneBrokenRuleNamingTheFileAndTheRule)
{
    struct Case {
        const char *path;
        const char *text;
        const char *reason;
    };
    // Some paths repeat, which is safe only because each case is undone before the next.
    const Case cases[] = {
        {"src/core/network/api_client.cpp", "#include \"services/auth_service.h\"\n", "upward"},
        {"src/services/sync_service.cpp", "#include \"core/presentation/widgets/toast.h\"\n",
         "widgets below presentation"},
        {"src/models/entities/user.h", "#include \"core/database/app_database.h\"\n", "a model knows no database"},
        {"src/features/firmware/utils/firmware_codec.cpp", "#include \"services/firmware_service.h\"\n",
         "a codec calls no service"},
        {"src/services/firmware_service.cpp", "void f() { serviceLocator().get<ApiClient>(); }\n",
         "reads the service container"},
        {"src/features/memories/memories_cubit.cpp", "#include \"core/di/service_locator.h\"\n",
         "the container is read only in src/app"},
        {"src/features/settings/presentation/screens/settings_screen.cpp", "#include \"services/app_service.h\"\n",
         "a screen renders a state holder"},
        {"src/features/home/presentation/widgets/home_card.cpp", "#include \"services/bluetooth_service.h\"\n",
         "a screen renders a state holder"},
        {"src/features/sync/sync_cubit.cpp", "#include <core/utils/async.h>\n", "written in quotes"},
        {"host/host_window.cpp", "#include <app/abi/kelvora_app_abi.h>\n", "written in quotes"},
        {"src/features/sync/sync_cubit.cpp", "#include \"../home/home_cubit.h\"\n", "relative to the file"},
        {"src/features/sync/sync_cubit.cpp", "#include \"sync_cubit.h\"\n", "relative to the file"},
        {"src/core/utils/async.cpp", "#include <QtWidgets/QWidget>\n", "no widgets in the core library"},
        {"src/features/sync/sync_cubit.cpp", "#include <QtWidgets>\n", "no widgets in the core library"},
        {"src/core/platform/firebase_core.cpp", "QCoro::Task<QList<int>> f() { co_return m_apps; }\n",
         "returns a member or pointee"},
        {"src/core/platform/qt_ble_client.cpp", "    co_return device->info;\n", "returns a member or pointee"},
        {"src/core/utils/cache.cpp", "    co_return *cached;\n", "returns a member or pointee"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + std::string(": ") + c.text);
        const QString path = QString::fromLatin1(c.path);
        // Existing files keep their allowed lines and get the bad line appended, so the bad line
        // is the only thing that breaks a rule.
        const bool existed = QFileInfo::exists(tempPath(path));
        QFile original(tempPath(path));
        QByteArray kept;
        if (existed && original.open(QIODevice::ReadOnly))
            kept = original.readAll();
        original.close();
        plant(path, kept + c.text);

        const ScriptRun run = check();
        // Greater than zero separates a reported failure from the -1 of a crash or timeout.
        EXPECT_GT(run.exitCode, 0) << "a failure, not a crash";
        EXPECT_TRUE(run.errors.contains(path)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.reason))) << run.errors.toStdString();

        // Restores the planted file, or deletes one the case created.
        if (existed)
            plant(path, kept);
        else
            QFile::remove(tempPath(path));
    }
    // Once every case is undone, the tree must pass again.
    EXPECT_EQ(check().exitCode, 0);
}

} // namespace
} // namespace kelvora
