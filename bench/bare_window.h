// The start-up benchmark's bare window: a Qt Widgets window of the host's size
// with one line of text, timed as the host times the application (the host's
// report of the first frame). `ready` gets the call that shows it.
#pragma once

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>

#include "first_frame_report.h"

inline int runBareWindow(int argc, char **argv, const std::function<void(std::function<void()> show)> &ready)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.move(10, 10);
    window.resize(390, 696);
    auto *label = new QLabel(QStringLiteral("A bare window"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    const kelvora::host::FirstFrameReport firstFrame(
        window, [] { return true; }, [&window] { window.close(); }, sinceStart);
    ready([&window] { window.show(); });
    return app.exec();
}
