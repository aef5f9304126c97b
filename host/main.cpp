#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QMainWindow>
#include <QTimer>

#include "kelvora_app_abi.h"

namespace {

struct HostState {
    QMainWindow *window = nullptr;
};

double dimension(const QJsonValue &value)
{
    return value.toDouble(-1);
}

void invokeMethod(void *context, const char *channel, const char *method, const char *argumentsJson)
{
    auto *state = static_cast<HostState *>(context);
    if (QString::fromUtf8(channel) != QLatin1String("zandrel/windowsize") || !state->window)
        return;
    const QJsonValue args = QJsonDocument::fromJson(argumentsJson).object().value(QStringLiteral("arguments"));
    const QString name = QString::fromUtf8(method);
    if (name == QLatin1String("setWindowTitle")) {
        state->window->setWindowTitle(args.toString());
    } else if (name == QLatin1String("setWindowMinimumSize") || name == QLatin1String("setWindowMaximumSize")) {
        const QJsonArray size = args.toArray();
        // -1 stands for an unbounded dimension.
        const double w = dimension(size.at(0)), h = dimension(size.at(1));
        const QSize limit(w < 0 ? QWIDGETSIZE_MAX : qRound(w), h < 0 ? QWIDGETSIZE_MAX : qRound(h));
        if (name == QLatin1String("setWindowMinimumSize"))
            state->window->setMinimumSize(limit);
        else
            state->window->setMaximumSize(limit);
    }
}

void setRootView(void *context, void *rootWidget)
{
    auto *state = static_cast<HostState *>(context);
    state->window->setCentralWidget(static_cast<QWidget *>(rootWidget));
    state->window->show();
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);

    // Beside the executable, never relative to the working directory.
    const QDir dataDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
    QLibrary library(dataDir.filePath(QStringLiteral("app.so")));
    if (!library.load()) {
        std::fprintf(stderr, "kelvora: cannot load the application: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    auto start = reinterpret_cast<KelvoraAppStart>(library.resolve(KELVORA_APP_ENTRY_SYMBOL));
    if (!start) {
        std::fprintf(stderr, "kelvora: %s has no entry point\n", qPrintable(library.fileName()));
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("kelvora"));
    window.move(10, 10);
    window.resize(390, 696);
    HostState state{&window};

    // For the start-up benchmark: report the first frame and leave.
    if (qEnvironmentVariableIsSet("KELVORA_EXIT_AFTER_FIRST_FRAME")) {
        auto *poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&window, &sinceStart, poll] {
            if (!window.isVisible() || !window.centralWidget())
                return;
            poll->stop();
            window.grab(); // forces the first complete frame
            std::printf("first-frame-ms %lld\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        poll->start(1);
    }

    const std::string assets = dataDir.filePath(QStringLiteral("zandrel_assets")).toStdString();
    KelvoraHost host{KELVORA_APP_INTERFACE_VERSION, &state, assets.c_str(), &invokeMethod, &setRootView};

    std::vector<std::string> arguments;
    for (const QString &arg : QCoreApplication::arguments().mid(1))
        arguments.push_back(arg.toStdString());
    std::vector<const char *> argPointers;
    for (const auto &arg : arguments)
        argPointers.push_back(arg.c_str());

    const int started = start(&host, static_cast<int>(argPointers.size()), argPointers.data());
    if (started != KELVORA_START_OK)
        return started;
    return app.exec();
}
