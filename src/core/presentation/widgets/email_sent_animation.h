#pragma once

#include <QWidget>

class QVariantAnimation;

namespace kelvora {

// An envelope that rises into place and gets a check mark, played once when
// first shown; 250 by 250.
class EmailSentAnimation final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailSentAnimation)
public:
    explicit EmailSentAnimation(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {250, 250}; }
    // From 0 (start) to 1 (the last frame, which stays).
    qreal progress() const { return m_progress; }

    static constexpr int durationMs = 1200;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_animation;
    qreal m_progress = 0;
    bool m_played = false;
};

} // namespace kelvora
