/*
 * Implements the application side of the C interface. startApplication checks the host's interface
 * version and the application object, keeps the host's callbacks in a process-wide channel,
 * delivers link arguments, registers shutDown, and starts runApplication without waiting for it.
 * runApplication runs the start-up and the start checks while fonts load on a pool thread. It then
 * shows the main view through the host, or on any failure a page whose closing ends the process
 * with code 1. receiveArguments sends a later start's links down the same delivery path.
 */
#include "app/app_entry.h"

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include "app/main_app.h"
#include "app/startup_checks.h"
#include "app/startup_failure_view.h"
#include "app/startup_problem.h"
#include "core/di/service_locator.h"
#include "core/platform/app_links.h"
#include "core/platform/host_channel.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/error_hooks.h"
#include "core/utils/run_on_pool.h"

namespace kelvora {

namespace {

// Adapts the host's C callbacks to HostChannel; a null callback turns the call into nothing. The
// KelvoraHost struct is copied, so only its context pointer must outlive the call.
class AbiHostChannel final : public HostChannel {
public:
    explicit AbiHostChannel(const KelvoraHost &host) : m_host(host) {}

    void invokeMethod(const QString &channel, const QString &method, const QJsonValue &arguments) override
    {
        if (!m_host.invokeMethod)
            return;
        // Wraps the arguments as {"arguments": …} in compact JSON, the key the host's invokeMethod
        // reads back out.
        const QByteArray json =
            QJsonDocument(QJsonObject{{QStringLiteral("arguments"), arguments}}).toJson(QJsonDocument::Compact);
        // The UTF-8 temporaries live only until the end of this statement, so the host must copy
        // any text it keeps.
        m_host.invokeMethod(m_host.context, channel.toUtf8().constData(), method.toUtf8().constData(),
                            json.constData());
    }

    void setRootView(QWidget *rootView) override
    {
        if (m_host.setRootView)
            m_host.setRootView(m_host.context, rootView);
    }

private:
    KelvoraHost m_host;
};

std::unique_ptr<AbiHostChannel> &hostChannel()
{
    // Filled by startApplication and emptied by shutDown; the start-up context holds a raw pointer
    // into it.
    static std::unique_ptr<AbiHostChannel> channel;
    return channel;
}

// The arguments reach the application only as deep links.
void deliverLinks(int argc, const char *const *argv)
{
    QStringList arguments;
    // A null argv or null entries are skipped; only arguments that AppLinks recognises as links
    // are delivered.
    for (int i = 0; i < argc && argv; ++i) {
        if (argv[i])
            arguments.append(QString::fromUtf8(argv[i]));
    }
    for (const QUrl &link : AppLinks::linksFromArguments(arguments))
        AppLinks::instance().deliver(link);
}

void shutDown()
{
    // Services go before the application object, newest first.
    serviceLocator().reset();
    ErrorHooks::resetToDefaults();
    hostChannel().reset();
}

QCoro::Task<> startAndShow(StartupContext context)
{
    co_await runApplication(std::move(context));
}

QApplication *widgetApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

// The bundled fonts load on a pool thread while the keyring and the database answer (the
// font database is thread-safe); palette and style sheet follow on this one.
QCoro::Task<bool> loadFontsAside()
{
    // Without a widget application there are no fonts to load, and the result is false.
    if (!widgetApplication())
        co_return false;
    co_return co_await runOnPool([] {
        AppTheme::loadFonts();
        return true;
    });
}

void applyTheme()
{
    if (QApplication *application = widgetApplication())
        AppTheme::apply(*application);
}

void showRoot(HostChannel *host, QWidget *root)
{
    // Without a host, the root view is shown as a window of its own.
    if (host)
        host->setRootView(root);
    else
        root->show();
}

void showFailure(HostChannel *host, std::exception_ptr failure)
{
    const StartupProblem problem = StartupProblem::from(failure);
    // Printed and flushed before any window work, so the cause is on record even if the page
    // cannot be shown.
    std::fprintf(stderr, "Kelvora could not start: %s\n", qPrintable(problem.text()));
    std::fflush(stderr);
    if (QApplication *application = widgetApplication()) {
        try {
            applyTheme();
        } catch (...) {
            // The page reads without the bundled fonts too.
        }
        // Start-up runs once per process: what the user mends is tried at the next start.
        auto *page = new StartupFailureView(problem);
        // The process reports the failure when the user has read it and closed the window.
        QObject::connect(application, &QGuiApplication::lastWindowClosed, page, [] { QCoreApplication::exit(1); });
        showRoot(host, page);
    } else {
        // Queued, so the exit takes effect once the host's event loop runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

} // namespace

QCoro::Task<bool> runApplication(StartupContext context)
{
    HostChannel *host = context.host;
    std::exception_ptr failure;
    // Started before the try so that fonts load while start-up runs; the task is awaited only on
    // the success path.
    auto fonts = loadFontsAside();
    try {
        co_await AppConfig::initialize(std::move(context));
        co_await checkStartupNeeds();
        // The checks' failures come first, as they say more than the theme's.
        co_await std::move(fonts);
        applyTheme();
        // The main view goes to the host window, or is shown alone when there is no host.
        showRoot(host, new MainApp());
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Switches to the chosen language first, so the failure page's text uses it.
    StartupProblem::useChosenLanguage();
    showFailure(host, failure);
    co_return false;
}

int startApplication(BuildVariant variant, const KelvoraHost *host, int argc, const char *const *argv) noexcept
{
    try {
        if (!host || host->interfaceVersion != KELVORA_APP_INTERFACE_VERSION) {
            // A null host is reported as interface -1.
            std::fprintf(stderr, "Kelvora: the host speaks interface %d, the application %d\n",
                         host ? host->interfaceVersion : -1, KELVORA_APP_INTERFACE_VERSION);
            return KELVORA_START_BAD_INTERFACE;
        }
        if (!QCoreApplication::instance()) {
            std::fprintf(stderr, "Kelvora: the host must create the application object first\n");
            return KELVORA_START_FAILED;
        }
        hostChannel() = std::make_unique<AbiHostChannel>(*host);
        // The first start's own links are delivered before start-up begins.
        deliverLinks(argc, argv);
        qAddPostRoutine(shutDown);

        StartupContext context;
        context.variant = variant;
        context.assetsPath = QString::fromUtf8(host->assetsPath ? host->assetsPath : "");
        context.host = hostChannel().get();
        // Start-up goes on in the event loop; this returns OK at once, and later failures are
        // shown through showFailure.
        runDetached(startAndShow(std::move(context)));
        return KELVORA_START_OK;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Kelvora could not start: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Kelvora could not start\n");
    }
    return KELVORA_START_FAILED;
}

void receiveArguments(int argc, const char *const *argv) noexcept
{
    try {
        deliverLinks(argc, argv);
    } catch (...) {
        // A delivery failure is only printed, so the running instance goes on.
        std::fprintf(stderr, "Kelvora: a handed-over link could not be delivered\n");
    }
}

} // namespace kelvora
