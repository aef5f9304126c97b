#pragma once

#include <QWidget>

#include "core/presentation/widgets/app_icon.h"

namespace kelvora {

// Shows one glyph of the kit at a fixed size and colour.
class IconView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconView)
public:
    IconView(AppIcon icon, int size, const QColor &color, QWidget *parent = nullptr);

    void setIcon(AppIcon icon);
    void setColor(const QColor &color);
    AppIcon icon() const { return m_icon; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    QColor m_color;
};

} // namespace kelvora
