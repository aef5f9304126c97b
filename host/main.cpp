#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPixmap>
#include <QTimer>

#include "command_line.h"
#include "first_frame_report.h"
#include "host_window.h"
#include "kelvora_app_abi.h"
#include "single_instance.h"

using kelvora::host::HostWindow;
using kelvora::host::SingleInstance;

namespace {

void invokeMethod(void *context, const char *channel, const char *method, const char *argumentsJson)
{
    const QJsonValue arguments = QJsonDocument::fromJson(argumentsJson).object().value(QStringLiteral("arguments"));
    static_cast<HostWindow *>(context)->invokeMethod(QString::fromUtf8(channel), QString::fromUtf8(method), arguments);
}

void setRootView(void *context, void *rootWidget)
{
    static_cast<HostWindow *>(context)->setRootView(static_cast<QWidget *>(rootWidget));
}

std::vector<const char *> pointersTo(const std::vector<std::string> &texts)
{
    std::vector<const char *> pointers;
    for (const auto &text : texts)
        pointers.push_back(text.c_str());
    return pointers;
}

// The library of the build that KELVORA_BUILD names: only one of the two
// shipped beside the executable, never a path from the environment.
std::optional<QString> applicationLibraryName()
{
    const QString build = qEnvironmentVariable("KELVORA_BUILD");
    if (build.isEmpty() || build == QLatin1String("current"))
        return QStringLiteral("app.so");
    if (build == QLatin1String("previous"))
        return QStringLiteral("app_previous.so");
    return std::nullopt;
}

// PNG files rendered from the drawing (icon/render_window_icon.cpp): an SVG icon would load a
// plug-in and QtSvg. Read as PNG by name: a reader left to guess loads every image plug-in first.
QIcon windowIcon()
{
    QIcon icon;
    for (const int side : {32, 64, 256}) {
        QImageReader reader(QStringLiteral(":/host/kelvora-%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

// Serving ends before the application object goes.
struct StopServing {
    SingleInstance &instance;
    ~StopServing() { instance.close(); }
};

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    const std::optional<QString> libraryName = applicationLibraryName();
    if (!libraryName) {
        std::fprintf(stderr, "kelvora: unknown build \"%s\" in KELVORA_BUILD; use current or previous\n",
                     qPrintable(qEnvironmentVariable("KELVORA_BUILD")));
        return 1;
    }

    const std::vector<std::string> arguments = kelvora::host::commandLineArgumentsUtf8(argc, argv);
    SingleInstance instance(SingleInstance::defaultSocketPath());
    switch (instance.claim(arguments)) {
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::busy:
    case SingleInstance::Claim::tooLong:
        return 1;
    case SingleInstance::Claim::first:
    case SingleInstance::Claim::unguarded:
        break;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVORA_APP_VERSION));
    // Task bars and notifications match the window to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kelvora.Kelvora"));
    StopServing stopServing{instance};
    // In the first pause of the start, which waits on the keyring soon after: it is not needed for
    // the first frame. Until it listens, the claim stays held and later starts wait for it.
    QTimer::singleShot(0, &app, [&instance] { instance.listen(); });

    // Beside the executable, never relative to the working directory.
    const QDir dataDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
    QLibrary library(dataDir.filePath(*libraryName));
    if (!library.load()) {
        std::fprintf(stderr, "kelvora: cannot load the application: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    auto start = reinterpret_cast<KelvoraAppStart>(library.resolve(KELVORA_APP_ENTRY_SYMBOL));
    if (!start) {
        std::fprintf(stderr, "kelvora: %s has no entry point\n", qPrintable(library.fileName()));
        return 1;
    }
    auto receiveArguments = reinterpret_cast<KelvoraAppReceiveArguments>(library.resolve(KELVORA_APP_ARGUMENTS_SYMBOL));

    HostWindow window;
    window.openWindow(QStringLiteral("kelvora"), QPoint(10, 10), QSize(390, 696));
    window.setIconSource(windowIcon);

    // A later start's link first, then the window to the front.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window,
                     [&window, receiveArguments](const QList<QByteArray> &received) {
                         if (receiveArguments) {
                             std::vector<std::string> texts;
                             for (const QByteArray &argument : received)
                                 texts.push_back(argument.toStdString());
                             const std::vector<const char *> pointers = pointersTo(texts);
                             receiveArguments(static_cast<int>(pointers.size()), pointers.data());
                         }
                         window.bringToFront();
                     });

    // For the start-up benchmark and the tests: report the first frame that shows
    // a screen's content, then close the window, so the exit status is the
    // application's own.
    std::optional<kelvora::host::FirstFrameReport> firstFrame;
    if (qEnvironmentVariableIsSet("KELVORA_EXIT_AFTER_FIRST_FRAME"))
        firstFrame.emplace(
            window, [&window] { return window.isVisible() && window.showsContent(); }, [&window] { window.close(); },
            sinceStart);

    const std::string assets = dataDir.filePath(QStringLiteral("zandrel_assets")).toStdString();
    KelvoraHost host{KELVORA_APP_INTERFACE_VERSION, &window, assets.c_str(), &invokeMethod, &setRootView};
    const std::vector<const char *> argumentPointers = pointersTo(arguments);
    const int started = start(&host, static_cast<int>(argumentPointers.size()), argumentPointers.data());
    if (started != KELVORA_START_OK)
        return started;
    return app.exec();
}
