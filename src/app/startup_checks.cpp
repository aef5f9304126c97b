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

void requireSetting(const QString &key)
{
    if (!Env::value(key).trimmed().isEmpty())
        return;
    // The settings file's name is read with the page's other texts.
    const QString file =
        Env::sourcePath().isEmpty() ? QStringLiteral("failures.startup.settings_file") : Env::sourcePath();
    throw StartupProblem(QStringLiteral("failures.startup.setting_missing"),
                         QStringLiteral("failures.startup.setting_missing_remedy"),
                         {{QStringLiteral("key"), key}, {QStringLiteral("file"), file}});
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
        const std::optional<QString> firstLaunch = co_await storage.readValue(SecureStorageService::firstLaunchKey);
        if (!firstLaunch) {
            // A first start writes soon: a keyring that still has to be unlocked or created
            // asks now, and a dismissed prompt shows here rather than as an empty window.
            const QString probeKey = QStringLiteral("STARTUP_PROBE");
            co_await storage.writeValue(probeKey, QStringLiteral("1"));
            co_await storage.deleteValue(probeKey);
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
    StartupProblem::Arguments arguments{{QStringLiteral("path"), path}, {QStringLiteral("detail"), error.detail()}};
    switch (error.reason()) {
    case EarlierDatabaseError::Reason::damaged:
        arguments.insert(QStringLiteral("name"), QFileInfo(path).fileName() + QStringLiteral(".damaged"));
        return {QStringLiteral("failures.startup.earlier_damaged"),
                QStringLiteral("failures.startup.earlier_damaged_remedy"), arguments};
    case EarlierDatabaseError::Reason::interrupted:
        arguments.insert(QStringLiteral("journal"), path + QStringLiteral("-journal"));
        return {QStringLiteral("failures.startup.earlier_interrupted"),
                QStringLiteral("failures.startup.earlier_interrupted_remedy"), arguments};
    case EarlierDatabaseError::Reason::locked:
        return {QStringLiteral("failures.startup.earlier_locked"),
                QStringLiteral("failures.startup.earlier_locked_remedy"), arguments};
    case EarlierDatabaseError::Reason::unreadable:
        break;
    }
    return {QStringLiteral("failures.startup.earlier_unreadable"),
            QStringLiteral("failures.startup.earlier_unreadable_remedy"), arguments};
}

// Names the file this build opened (each build has its own), and the one thing that mends what is
// wrong with it.
StartupProblem databaseProblemOf(std::exception_ptr error, const AppDatabase &database)
{
    const QString path = database.path();
    StartupProblem::Arguments arguments{{QStringLiteral("path"), path}};
    try {
        std::rethrow_exception(error);
    } catch (const NewerSchemaError &newer) {
        arguments.insert(QStringLiteral("error"), QString::fromUtf8(newer.what()));
        // The earlier build's file is read by the current build; the current build's only by the one that wrote it.
        return {QStringLiteral("failures.startup.database_newer"),
                database.schemaVersion() < kSchemaVersion
                    ? QStringLiteral("failures.startup.database_newer_remedy")
                    : QStringLiteral("failures.startup.database_newer_than_current_remedy"),
                arguments};
    } catch (const EarlierDatabaseError &earlier) {
        return earlierDatabaseProblem(earlier);
    } catch (const SqliteError &e) {
        // Rights and room do not mend a file that is not a database: only moving it aside does.
        if (e.primaryCode() == SQLITE_NOTADB || e.primaryCode() == SQLITE_CORRUPT) {
            arguments.insert(QStringLiteral("name"), QFileInfo(path).fileName() + QStringLiteral(".damaged"));
            return {QStringLiteral("failures.startup.database_damaged"),
                    QStringLiteral("failures.startup.database_damaged_remedy"), arguments};
        }
        // A file of an earlier schema that this user may only read cannot be brought up to date.
        if (e.primaryCode() == SQLITE_READONLY)
            return {QStringLiteral("failures.startup.database_read_only"),
                    QStringLiteral("failures.startup.database_read_only_remedy"), arguments};
        // Another program (or another Kelvora) holds the file.
        if (e.primaryCode() == SQLITE_BUSY || e.primaryCode() == SQLITE_LOCKED)
            return {QStringLiteral("failures.startup.database_in_use"),
                    QStringLiteral("failures.startup.database_in_use_remedy"), arguments};
    } catch (...) {
    }
    arguments.insert(QStringLiteral("error"), ErrorHooks::describe(error));
    return {QStringLiteral("failures.startup.database_unopened"),
            QStringLiteral("failures.startup.database_unopened_remedy"), arguments};
}

QCoro::Task<Outcome> databaseProblem()
{
    AppDatabase &database = serviceLocator().get<AppDatabase>();
    try {
        co_await database.run([](SqliteConnection &) {});
    } catch (...) {
        co_return Outcome{std::make_exception_ptr(databaseProblemOf(std::current_exception(), database))};
    }
    co_return Outcome{};
}

} // namespace

QCoro::Task<> checkStartupNeeds()
{
    requireSetting(QStringLiteral("BASE_URL"));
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
