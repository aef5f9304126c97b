/*
 * Hosts the application's root view in a main window and carries out the title and size requests
 * that arrive on windowSizeChannel. Setting a root view shows the window and, when an icon source
 * is set, posts a low-priority event that applies the icon once and clears the source. Closing
 * asks the root view first, and the window stays open if the root refuses.
 */
#include "host_window.h"

#include <utility>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>

#include "kelvora_app_abi.h"

namespace kelvora::host {

namespace {

// Posted at low priority behind the first paint, which waits at that priority too.
const QEvent::Type setIconEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// -1 (or anything missing or negative) stands for an unbounded dimension.
int limit(const QJsonValue &value)
{
    const double d = value.toDouble(-1);
    if (!(d >= 0) || d >= QWIDGETSIZE_MAX)
        return QWIDGETSIZE_MAX;
    return qRound(d);
}

} // namespace

HostWindow::HostWindow(QWidget *parent) : QMainWindow(parent) {}

void HostWindow::openWindow(const QString &title, QPoint origin, QSize size)
{
    setWindowTitle(title);
    move(origin);
    resize(size);
}

void HostWindow::setRootView(QWidget *view)
{
    setCentralWidget(view);
    show();
    if (view)
        view->setFocus();
    if (m_iconSource)
        QCoreApplication::postEvent(this, new QEvent(setIconEvent), Qt::LowEventPriority);
}

bool HostWindow::event(QEvent *event)
{
    if (event->type() != setIconEvent)
        return QMainWindow::event(event);
    if (const auto source = std::exchange(m_iconSource, {}))
        QGuiApplication::setWindowIcon(source());
    return true;
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    if (QWidget *root = centralWidget()) {
        // A new close event starts accepted, so the root keeps the window open only by ignoring
        // it.
        QCloseEvent asked;
        QCoreApplication::sendEvent(root, &asked);
        if (!asked.isAccepted()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

bool HostWindow::showsContent() const
{
    const QWidget *root = centralWidget();
    return root && root->property(KELVORA_CONTENT_SHOWN_PROPERTY).toBool();
}

void HostWindow::invokeMethod(const QString &channel, const QString &method, const QJsonValue &arguments)
{
    if (channel != windowSizeChannel)
        return;
    if (method == QLatin1String("setWindowTitle")) {
        if (arguments.isString())
            setWindowTitle(arguments.toString());
    } else if (method == QLatin1String("setWindowMinimumSize") || method == QLatin1String("setWindowMaximumSize")) {
        const QJsonArray size = arguments.toArray();
        const QSize bound(limit(size.at(0)), limit(size.at(1)));
        // An unbounded side means 0 as a minimum; e.g. [320, -1] gives a minimum of 320 by 0 or,
        // as a maximum, 320 wide with unbounded height.
        if (method == QLatin1String("setWindowMinimumSize"))
            setMinimumSize(bound.width() == QWIDGETSIZE_MAX ? 0 : bound.width(),
                           bound.height() == QWIDGETSIZE_MAX ? 0 : bound.height());
        else
            setMaximumSize(bound);
    }
}

void HostWindow::bringToFront()
{
    if (!hasRootView())
        return;
    const Qt::WindowStates state = windowState();
    // A minimized window has only that flag cleared and is made active, so a maximized state it
    // had is kept.
    if (state & Qt::WindowMinimized)
        setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowActive);
    else if (state & Qt::WindowMaximized)
        showMaximized();
    else
        showNormal();
    show();
    raise();
    activateWindow();
}

} // namespace kelvora::host
