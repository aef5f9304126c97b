#pragma once

#include <cstdio>
#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace kelvora::host {

// For the start-up benchmark and the tests: prints "first-frame-ms N" once `window` has
// painted a frame for which `showsContent` holds (when that paint has ended), then calls
// `done`. The bare window of the benchmark reports the same way.
class FirstFrameReport final : public QObject {
public:
    FirstFrameReport(QWidget &window, std::function<bool()> showsContent, std::function<void()> done,
                     const QElapsedTimer &sinceStart)
        : m_window(window), m_showsContent(std::move(showsContent)), m_done(std::move(done)), m_sinceStart(sinceStart)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_reported || event->type() != QEvent::Paint)
            return false;
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != &m_window || !m_showsContent())
            return false;
        m_reported = true;
        // Posted now, handled once the rest of this frame is painted and flushed.
        QTimer::singleShot(0, this, [this] {
            std::printf("first-frame-ms %lld\n", static_cast<long long>(m_sinceStart.elapsed()));
            std::fflush(stdout);
            m_done();
        });
        return false;
    }

private:
    QWidget &m_window;
    std::function<bool()> m_showsContent;
    std::function<void()> m_done;
    const QElapsedTimer &m_sinceStart;
    bool m_reported = false;
};

} // namespace kelvora::host
