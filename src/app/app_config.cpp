/*
 * Runs the ordered start-up as one coroutine. initialize reports each step through the context's
 * onStep callback, then runs it. The asynchronous steps (localization, settings file, Firebase,
 * dependencies, locale service) are awaited one after another, and the synchronous window, style
 * and link steps follow. A throw from any step, or from onStep itself, ends the task with that
 * exception, and no later step runs.
 */
#include "app/app_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/localization/localization.h"
#include "core/platform/app_links.h"
#include "core/platform/firebase_core.h"
#include "core/platform/host_channel.h"
#include "core/utils/async.h"
#include "core/utils/crashlytics.h"
#include "core/utils/error_hooks.h"
#include "services/locale_service.h"

namespace kelvora {

// Gives each step its enumerator's spelling; a value outside the enumeration falls out of the
// switch and yields an empty string.
QString startupStepName(StartupStep step)
{
    switch (step) {
    case StartupStep::bindToolkit:
        return QStringLiteral("bindToolkit");
    case StartupStep::loadLocalization:
        return QStringLiteral("loadLocalization");
    case StartupStep::loadEnv:
        return QStringLiteral("loadEnv");
    case StartupStep::initFirebase:
        return QStringLiteral("initFirebase");
    case StartupStep::configureDependencies:
        return QStringLiteral("configureDependencies");
    case StartupStep::initLocalization:
        return QStringLiteral("initLocalization");
    case StartupStep::setPlatformSpecificConfigs:
        return QStringLiteral("setPlatformSpecificConfigs");
    case StartupStep::setStyles:
        return QStringLiteral("setStyles");
    case StartupStep::initAppLinks:
        return QStringLiteral("initAppLinks");
    }
    return {};
}

QCoro::Task<> AppConfig::initialize(StartupContext context)
{
    // Called before the step's work, so a caller can tell which step was starting when a throw
    // ends the task; with no onStep set, the steps just run.
    const auto step = [&context](StartupStep s) {
        if (context.onStep)
            context.onStep(s);
    };

    step(StartupStep::bindToolkit);
    // Every later step relies on the application object that the host creates first; without it
    // start-up fails at once.
    if (!QCoreApplication::instance())
        throw UnknownFailure(QStringLiteral("The application object must exist before start-up"));

    step(StartupStep::loadLocalization);
    co_await loadLocalization();
    step(StartupStep::loadEnv);
    co_await loadEnv(context.assetsPath);
    step(StartupStep::initFirebase);
    co_await initFirebase();
    step(StartupStep::configureDependencies);
    co_await configureDependencies(context.variant);
    step(StartupStep::initLocalization);
    co_await initLocalization();

    step(StartupStep::setPlatformSpecificConfigs);
    setPlatformSpecificConfigs(context.host);
    step(StartupStep::setStyles);
    setStyles();
    step(StartupStep::initAppLinks);
    initAppLinks();
}

QCoro::Task<> AppConfig::loadLocalization()
{
    co_await Localization::instance().ensureInitialized();
}

QCoro::Task<> AppConfig::loadEnv(QString assetsPath)
{
    // A run can bring its own settings (scripts/run --demo) and leave the assets' file as it is.
    const QString chosen = qEnvironmentVariable("KELVORA_ENV_FILE");
    // A non-empty KELVORA_ENV_FILE is used as given; otherwise the .env in the assets folder is
    // read, e.g. assetsPath "/opt/k/data/zandrel_assets" gives "/opt/k/data/zandrel_assets/.env".
    Env::load(chosen.isEmpty() ? QDir(assetsPath).filePath(QStringLiteral(".env")) : chosen);
    co_return;
}

QCoro::Task<> AppConfig::initFirebase()
{
    co_await Firebase::initializeApp(FirebaseOptions::fromEnv());

    // The hooks are set only after Firebase::initializeApp has completed; toolkit errors are
    // recorded as fatal, uncaught ones as plain errors, with the hook returning true.
    ErrorHooks::setToolkitHook([](std::exception_ptr error, const QString &context) {
        runDetached(AppCrashlytics::instance().recordFatalError(error, context));
    });
    ErrorHooks::setUncaughtHook([](std::exception_ptr error) {
        runDetached(AppCrashlytics::instance().recordError(error));
        return true;
    });
}

QCoro::Task<> AppConfig::initLocalization()
{
    co_await serviceLocator().get<LocaleService>().initialize();
}

void AppConfig::setPlatformSpecificConfigs(HostChannel *host)
{
    // Without a host channel the window settings are skipped.
    if (!host)
        return;
    host->invokeMethod(windowSizeChannel, QStringLiteral("setWindowTitle"), QStringLiteral("Kelvora"));
    // The minimum matches the 390×696 size the host opens the window at, and the maximum doubles
    // each side; sizes go as [width, height] JSON arrays.
    host->invokeMethod(windowSizeChannel, QStringLiteral("setWindowMinimumSize"), QJsonArray{390.0, 696.0});
    host->invokeMethod(windowSizeChannel, QStringLiteral("setWindowMaximumSize"), QJsonArray{780.0, 1392.0});
}

void AppConfig::setStyles()
{
    // A desktop window has no orientation lock and no system bars to style.
}

void AppConfig::initAppLinks()
{
    // Runs last, after the locale service has been initialized.
    registerAppLinks(serviceLocator());
}

} // namespace kelvora
