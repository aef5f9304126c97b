/*
 * Drives a HostWindow directly inside the test process, without the host executable. The tests
 * check that the window stays hidden until a root view is set, and that the icon source runs once,
 * after the first root view, only when events are processed. They also check that calls on the
 * window-size channel set the title and size limits, while malformed, unknown or foreign calls
 * change nothing.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonArray>
#include <QPixmap>
#include <QPointer>

#include "host_window.h"

namespace kelvora::host {
namespace {

TEST(HostWindowTest, StaysHiddenUntilTheRootViewArrivesThenShowsIt)
{
    HostWindow window;
    window.openWindow("kelvora", QPoint(10, 10), QSize(390, 696));
    EXPECT_EQ(window.windowTitle(), "kelvora");
    EXPECT_EQ(window.size(), QSize(390, 696));
    EXPECT_FALSE(window.isVisible());

    // A later start before the first frame does not show an empty window.
    window.bringToFront();
    EXPECT_FALSE(window.isVisible());

    QPointer<QWidget> view = new QWidget;
    window.setRootView(view);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.centralWidget(), view);
    // The root view becomes the central widget and takes the window's full 390x696 size.
    EXPECT_EQ(view->size(), window.size());
}

TEST(HostWindowTest, TheIconIsReadOnceAfterTheFirstRootViewIsShown)
{
    HostWindow window;
    int reads = 0;
    window.setIconSource([&reads] {
        ++reads;
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    });
    // Setting the source alone must not read the icon, even after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 0);

    // The first setRootView queues the read, which runs only when events are processed; a second
    // root view queues no further read.
    window.setRootView(new QWidget);
    EXPECT_EQ(reads, 0) << "read before the first paint";
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());

    window.setRootView(new QWidget);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    // The window icon belongs to the whole application, so it is cleared for later tests in the
    // same process.
    QGuiApplication::setWindowIcon(QIcon());
}

TEST(HostWindowTest, WindowSizeChannelSetsTitleAndSizeLimits)
{
    HostWindow window;
    window.openWindow("kelvora", QPoint(10, 10), QSize(390, 696));
    window.setRootView(new QWidget);
    const QString channel = HostWindow::windowSizeChannel;

    window.invokeMethod(channel, "setWindowTitle", QString("Kelvora"));
    window.invokeMethod(channel, "setWindowMinimumSize", QJsonArray{390.0, 696.0});
    window.invokeMethod(channel, "setWindowMaximumSize", QJsonArray{780.0, 1392.0});
    EXPECT_EQ(window.windowTitle(), "Kelvora");
    EXPECT_EQ(window.minimumSize(), QSize(390, 696));
    EXPECT_EQ(window.maximumSize(), QSize(780, 1392));
    window.resize(100, 100);
    // Resizing is clamped to the limits just set: 100x100 becomes the minimum 390x696, and
    // 5000x5000 becomes the maximum 780x1392.
    EXPECT_EQ(window.size(), QSize(390, 696));
    window.resize(5000, 5000);
    EXPECT_EQ(window.size(), QSize(780, 1392));

    // Unbounded dimensions, and calls that are not the window's or not well formed.
    window.invokeMethod(channel, "setWindowMaximumSize", QJsonArray{-1, 1000.0});
    // -1 leaves a dimension unbounded: QWIDGETSIZE_MAX for a maximum and 0 for a minimum.
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, 1000));
    window.invokeMethod(channel, "setWindowMinimumSize", QJsonArray{-1, -1});
    EXPECT_EQ(window.minimumSize(), QSize(0, 0));
    window.invokeMethod(channel, "setWindowMaximumSize", QJsonArray{1e300, 1e300});
    // A value too large for an int is clamped to QWIDGETSIZE_MAX.
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    window.invokeMethod(channel, "setWindowTitle", 5);
    window.invokeMethod("other/channel", "setWindowTitle", QString("Other"));
    window.invokeMethod(channel, "setWindowOpacity", 0.5);
    // A number as the title, another channel and an unknown method all leave the title unchanged.
    EXPECT_EQ(window.windowTitle(), "Kelvora");
}

} // namespace
} // namespace kelvora::host
