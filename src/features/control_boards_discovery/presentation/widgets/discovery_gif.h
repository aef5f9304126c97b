#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QWidget>

namespace kelvora {

// The scanning picture: waves that spread from a radio mark and fade, over
// and over, while it shows.
class DiscoveryGif final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscoveryGif)
public:
    explicit DiscoveryGif(int size = 160, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }
    bool isAnimating() const { return m_timer.isActive(); }

    static constexpr int periodMs = 2400;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_size;
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace kelvora
