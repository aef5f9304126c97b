#pragma once

#include <QWidget>

class QSlider;

namespace kelvora {

// A continuous slider between two whole bounds, captioned with min and max;
// it reports its position cut to a whole number towards zero.
class CustomSlider final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomSlider)
public:
    CustomSlider(int min, int max, int value, QWidget *parent = nullptr);

    // Moves the slider without reporting a change.
    void setValue(int value);
    QSlider *slider() const { return m_slider; }

    // Steps of the slider between two whole values.
    static constexpr int resolution = 1000;

signals:
    void changed(int value);

private:
    QSlider *m_slider;
};

} // namespace kelvora
