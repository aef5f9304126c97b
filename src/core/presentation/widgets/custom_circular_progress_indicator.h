#pragma once

#include <optional>

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QWidget>

namespace kelvora {

// The large progress ring: filled to a value with an optional percentage in
// the middle, or half filled and turning once every two seconds.
class CustomCircularProgressIndicator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomCircularProgressIndicator)
public:
    explicit CustomCircularProgressIndicator(bool isIndeterminate, double value = 0,
                                             std::optional<int> percentage = std::nullopt, QWidget *parent = nullptr);

    // Rebuilt with new parameters: the turning starts or stops only when the kind changes.
    void update(bool isIndeterminate, double value, std::optional<int> percentage);
    bool isIndeterminate() const { return m_indeterminate; }
    bool isAnimating() const { return m_controller.isActive(); }
    double value() const { return m_value; }
    QString centreText() const;

    QSize sizeHint() const override { return {180, 180}; }
    QSize minimumSizeHint() const override { return {180, 180}; }

    static constexpr int revolutionMs = 2000;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_indeterminate;
    double m_value;
    std::optional<int> m_percentage;
    QBasicTimer m_controller;
    QElapsedTimer m_clock;
};

} // namespace kelvora
