#pragma once

#include <QAbstractButton>

namespace kelvora {

// An on/off switch 22 high: red thumb on a pale red track when on, grey thumb
// on a pale grey outlined track when off. `toggled` reports the new state.
// Space toggles it; Enter is the screen's, for its main button.
class CustomSwitch final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomSwitch)
public:
    explicit CustomSwitch(bool value, QWidget *parent = nullptr);

    void setColors(const QColor &activeColor, const QColor &inactiveThumbColor, const QColor &activeTrackColor,
                   const QColor &inactiveTrackColor);
    QColor thumbColor() const;
    QColor trackColor() const;
    QSize sizeHint() const override { return {36, 22}; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_focusRing = false;
    QColor m_activeColor;
    QColor m_inactiveThumb;
    QColor m_activeTrack;
    QColor m_inactiveTrack;
};

} // namespace kelvora
