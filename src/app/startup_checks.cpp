#include "app/startup_checks.h"

#include <exception>

#include "app/startup_problem.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/migrations/schema_migrations.h"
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
        auto read = serviceLocator().get<SecureStorageService>().readValue(SecureStorageService::firstLaunchKey);
        co_await std::move(read);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

// Names the file this build opened: each build has its own.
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
