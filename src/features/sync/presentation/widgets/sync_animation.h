#pragma once

#include <QElapsedTimer>
#include <QWidget>

namespace kelvora {

// Two arrows chasing each other round a cloud, turning while shown: the
// picture of the start-up synchronisation.
class SyncAnimation final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncAnimation)
public:
    explicit SyncAnimation(int size, QWidget *parent = nullptr);

    bool isRunning() const { return m_timerId != 0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QElapsedTimer m_clock;
    int m_timerId = 0;
};

} // namespace kelvora
