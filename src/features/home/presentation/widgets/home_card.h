#pragma once

#include <functional>

#include <QWidget>

class QLabel;

namespace kelvora {

// A white card with rounded corners and a light shadow: a red icon in a
// round pink badge, the title and under it the grey subtitle. The whole card
// reacts to a tap.
class HomeCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeCard)
public:
    enum class Icon { globe, bluetooth };

    HomeCard(const QString &title, const QString &subtitle, Icon icon, std::function<void()> onTap,
             QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setTexts(const QString &title, const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    Icon icon() const { return m_icon; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_focusRing = false;
    Icon m_icon;
    std::function<void()> m_onTap;
    QLabel *m_title;
    QLabel *m_subtitle;
    bool m_pressed = false;
    bool m_hovered = false;
};

} // namespace kelvora
