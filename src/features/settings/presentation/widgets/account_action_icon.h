#pragma once

#include <QColor>
#include <QWidget>

namespace kelvora {

// The leading glyphs of the settings menu's account actions, 24 by 24.
class AccountActionIcon final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountActionIcon)
public:
    enum class Glyph { lockReset, logout };

    AccountActionIcon(Glyph glyph, const QColor &color, QWidget *parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
    QColor m_color;
};

} // namespace kelvora
