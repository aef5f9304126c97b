#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include "core/presentation/widgets/app_icon.h"

namespace kelvora {

// Makes an element for a row; a value type cannot hold a widget itself.
using WidgetFactory = std::function<QWidget *(QWidget *parent)>;

// One row of an action list, as a plain value.
struct ActionListItem {
    std::optional<AppIcon> icon;
    QColor iconColor;
    WidgetFactory picture;
    WidgetFactory leading;
    QString title;
    std::optional<QFont> titleStyle;
    QColor titleColor = Qt::black;
    std::optional<QString> subtitle;
    WidgetFactory bottom;
    // Absent: a red chevron. A factory that gives no widget: nothing.
    std::optional<WidgetFactory> trailing;
    std::function<void()> onTap;
    // A row that sets a value (a switch, an option) rather than opening
    // something: Space chooses it, Enter is left to the screen's main button.
    bool choice = false;
    bool enabled = true;
    // The tile's object name, for the keyboard and for tests.
    QString objectName;
};

struct TileCorners {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomLeft = 0;
    qreal bottomRight = 0;
};

// Draws one row: white surface clipped to its corners, one tap area.
class ActionListTile final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionListTile)
public:
    ActionListTile(const ActionListItem &item, TileCorners corners, QWidget *parent = nullptr);

    TileCorners corners() const { return m_corners; }
    bool isItemEnabled() const { return m_enabled; }
    qreal opacity() const { return m_enabled ? 1.0 : 0.5; }
    // Where the title starts, from the tile's left edge.
    int titleLeft() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    TileCorners m_corners;
    bool m_enabled;
    bool m_tappable;
    bool m_choice;
    QWidget *m_title = nullptr;
    bool m_focusRing = false;
};

} // namespace kelvora
