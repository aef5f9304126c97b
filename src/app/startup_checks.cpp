#include "app/startup_checks.h"

#include <exception>

#include <QFileInfo>
#include <sqlite3.h>

#include "app/startup_problem.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/earlier_database_error.h"
#include "core/database/migrations/schema_migrations.h"
#include "core/database/sqlite/sqlite_error.h"
#include "core/di/service_locator.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/error_hooks.h"

namespace kelvora {

namespace {

void requireSetting(const QString &key, const QString &meaning)
{
    if (!Env::value(key).trimmed().isEmpty())
        return;
    const QString file = Env::sourcePath().isEmpty() ? QStringLiteral("the settings") : Env::sourcePath();
    throw StartupProblem(QStringLiteral("%1 is not set in %2.").arg(key, file),
                         QStringLiteral("Set %1 there to %2, then start Kelvora again.").arg(key, meaning));
}

// Each check reports instead of throwing, so both run to their end. (A task
// cannot give an exception_ptr itself.)
struct Outcome {
    std::exception_ptr failure;
};

QCoro::Task<Outcome> secureStoreProblem()
{
    try {
        // A locked keyring reads as empty to the keychain; the store tells them apart.
        SecureStorageService &storage = serviceLocator().get<SecureStorageService>();
        auto read = storage.readValue(SecureStorageService::firstLaunchKey);
        const std::optional<QString> firstLaunch = co_await std::move(read);
        if (!firstLaunch) {
            // A first start writes soon: a keyring that still has to be unlocked or created
            // asks now, and a dismissed prompt shows here rather than as an empty window.
            const QString probeKey = QStringLiteral("STARTUP_PROBE");
            auto write = storage.writeValue(probeKey, QStringLiteral("1"));
            co_await std::move(write);
            auto remove = storage.deleteValue(probeKey);
            co_await std::move(remove);
        }
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

// The current build's first start copies the earlier build's file and never
// changes it: each way out names that file and what lets the copy succeed.
StartupProblem earlierDatabaseProblem(const EarlierDatabaseError &error)
{
    const QString &path = error.path();
    const QString again = QStringLiteral("then start Kelvora again.");
    switch (error.reason()) {
    case EarlierDatabaseError::Reason::damaged:
        return StartupProblem(
            QStringLiteral("The earlier build's database %1 is damaged (%2), so Kelvora cannot carry its data over.")
                .arg(path, error.detail()),
            QStringLiteral("Move %1 aside (for example rename it to %2), %3 Kelvora then starts without the earlier "
                           "build's data: what that build had not uploaded to the cloud stays in the moved file.")
                .arg(path, QFileInfo(path).fileName() + QStringLiteral(".damaged"), again));
    case EarlierDatabaseError::Reason::interrupted:
        return StartupProblem(
            QStringLiteral("The earlier build's database %1 holds a write that was interrupted (its journal %2 is "
                           "still there); Kelvora copies it only once that write is finished or undone.")
                .arg(path, path + QStringLiteral("-journal")),
            QStringLiteral("Start the earlier build of Kelvora once (KELVORA_BUILD=previous) so that it finishes its "
                           "write, close it, ") +
                again);
    case EarlierDatabaseError::Reason::locked:
        return StartupProblem(
            QStringLiteral("The earlier build's database %1 is locked by another program (%2), and it stayed locked "
                           "while Kelvora waited.")
                .arg(path, error.detail()),
            QStringLiteral("Close the program that holds it (for example the earlier build of Kelvora), ") + again);
    case EarlierDatabaseError::Reason::unreadable:
        break;
    }
    return StartupProblem(
        QStringLiteral("The earlier build's database %1 cannot be read: %2.").arg(path, error.detail()),
        QStringLiteral("Check that your user may read %1, %2 To start without the earlier build's data, move the "
                       "file aside instead.")
            .arg(path, again));
}

// Names the file this build opened (each build has its own), and the one thing that mends what is
// wrong with it.
StartupProblem databaseProblemOf(std::exception_ptr error, const QString &path)
{
    try {
        std::rethrow_exception(error);
    } catch (const NewerSchemaError &newer) {
        return StartupProblem(
            QStringLiteral("The local database %1 was written by a newer build of Kelvora: %2.")
                .arg(path, QString::fromUtf8(newer.what())),
            QStringLiteral("Kelvora has left the file untouched. Start the current build of Kelvora (without "
                           "KELVORA_BUILD=previous), which reads it."));
    } catch (const EarlierDatabaseError &earlier) {
        return earlierDatabaseProblem(earlier);
    } catch (const SqliteError &e) {
        // Rights and room do not mend a file that is not a database: only moving it aside does.
        if (e.primaryCode() == SQLITE_NOTADB || e.primaryCode() == SQLITE_CORRUPT)
            return StartupProblem(
                QStringLiteral("The local database %1 is damaged or is not a Kelvora database.").arg(path),
                QStringLiteral("Move %1 aside (for example rename it to %2), then start Kelvora again: it makes a "
                               "new database and synchronises it with the cloud after sign-in.")
                    .arg(path, QFileInfo(path).fileName() + QStringLiteral(".damaged")));
    } catch (...) {
    }
    return StartupProblem(
        QStringLiteral("The local database %1 cannot be opened: %2.").arg(path, ErrorHooks::describe(error)),
        QStringLiteral("Check that its folder can be written, that the disk has room and that no other program "
                       "holds the file, then start Kelvora again."));
}

QCoro::Task<Outcome> databaseProblem()
{
    AppDatabase &database = serviceLocator().get<AppDatabase>();
    try {
        co_await database.run([](SqliteConnection &) {});
    } catch (...) {
        co_return Outcome{std::make_exception_ptr(databaseProblemOf(std::current_exception(), database.path()))};
    }
    co_return Outcome{};
}

} // namespace

QCoro::Task<> checkStartupNeeds()
{
    requireSetting(QStringLiteral("BASE_URL"), QStringLiteral("the address of the cloud service"));
    auto store = secureStoreProblem();
    auto database = databaseProblem();
    const std::exception_ptr storeFailure = (co_await std::move(store)).failure;
    const std::exception_ptr databaseFailure = (co_await std::move(database)).failure;
    if (storeFailure)
        std::rethrow_exception(storeFailure);
    if (databaseFailure)
        std::rethrow_exception(databaseFailure);
}

} // namespace kelvora
