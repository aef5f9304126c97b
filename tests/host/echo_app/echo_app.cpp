// A stand-in application library for the host tests: it shows a plain root
// view and prints what the host gives it, so a test can watch the host from
// outside its process.
#include <cstdio>

#include <QByteArray>
#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "kelvora_app_abi.h"

namespace {

QPointer<QWidget> root;

void printArguments(const char *what, int argc, const char *const *argv)
{
    std::printf("%s %d", what, argc);
    for (int i = 0; i < argc; ++i)
        std::printf(" [%s]", QByteArray(argv[i]).toHex().constData());
    std::printf("\n");
    std::fflush(stdout);
}

void printWindow(const char *what)
{
    QWidget *window = root->window();
    const QRect geometry(window->pos(), window->size()); // the frame's place, the client's size
    const QSize pixels = window->grab().size();
    std::printf("%s visible=%d minimized=%d maximized=%d geometry=%d,%d,%dx%d pixels=%dx%d\n", what,
                window->isVisible(), window->isMinimized(), window->isMaximized(), geometry.x(), geometry.y(),
                geometry.width(), geometry.height(), pixels.width(), pixels.height());
    std::fflush(stdout);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int kelvora_app_start(const KelvoraHost *host, int argc,
                                                                        const char *const *argv)
{
    if (!host || host->interfaceVersion != KELVORA_APP_INTERFACE_VERSION)
        return KELVORA_START_BAD_INTERFACE;
    printArguments("started", argc, argv);
    std::printf("version %s\n", qPrintable(QCoreApplication::applicationVersion()));
    std::fflush(stdout);
    root = new QWidget();
    host->setRootView(host->context, root);
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--minimized")
            root->window()->showMinimized();
        else if (QByteArray(argv[i]) == "--maximized")
            root->window()->showMaximized();
        else if (QByteArray(argv[i]) == "--maximized-then-minimized") {
            root->window()->showMaximized();
            root->window()->showMinimized();
        }
    }
    QTimer::singleShot(0, root, [] { printWindow("window"); });
    return KELVORA_START_OK;
}

extern "C" __attribute__((visibility("default"))) void kelvora_app_receive_arguments(int argc, const char *const *argv)
{
    printArguments("received", argc, argv);
    // The host brings its window to the front after this returns.
    QTimer::singleShot(0, root, [] { printWindow("front"); });
}
