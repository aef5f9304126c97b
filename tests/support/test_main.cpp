#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/di/service_locator.h"
#include "core/theme/app_theme.h"
#include "support/pictures.h"
#include "support/unsynced_sqlite.h"

namespace {

// Tests of what a kill, a cut-off, a crash or a failed write leaves in the files, and of the
// database file itself, keep SQLite's syncs; the others need not wait for the disk.
class SqliteSyncsForDurabilityTests : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        static const QRegularExpression durability(QStringLiteral(
            "^(WindowCloseTest|CloseAfterWriteTest|AppDatabaseTest|StartupFailureTest|[^.]*SchemaMigration[^.]*)\\.|"
            "Kill|Cut|Crash|Death|Dies|Interrupt|Lost|Lose|Midway|Half|Survive|Partial|LocalWrite|CannotBeStored"));
        const QString name = QString::fromUtf8(test.test_suite_name()) + QLatin1Char('.') + test.name();
        kelvora::test::setSqliteSyncs(durability.match(name).hasMatch());
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Qt's test locations lie under the home folder: one of its own for each
    // process keeps shards and runs side by side from sharing (and deleting)
    // each other's database files.
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kelvora-tests-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KelvoraTests"));
    QApplication::setApplicationName(QStringLiteral("kelvora-tests"));
    // Screens under test look as they do in the application.
    kelvora::AppTheme::apply(app);
    ::testing::InitGoogleMock(&argc, argv);
    kelvora::test::installUnsyncedSqlite();
    ::testing::UnitTest::GetInstance()->listeners().Append(new SqliteSyncsForDurabilityTests);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kelvora::test::PicturesOnFailure);
    const int result = RUN_ALL_TESTS();
    kelvora::serviceLocator().reset();
    return result;
}
