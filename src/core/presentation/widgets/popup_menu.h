#pragma once

#include <functional>

#include <QToolButton>

#include "core/presentation/widgets/app_icon.h"

class QMenu;

namespace kelvora {

// One entry of a popup menu; equal when icon and text are.
struct CustomPopupMenuItem {
    AppIcon icon;
    QString text;
    std::function<void()> onTap;

    bool operator==(const CustomPopupMenuItem &other) const { return icon == other.icon && text == other.text; }
};

// The three-dots button that opens an overflow menu under itself.
class CustomPopupMenu final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomPopupMenu)
public:
    explicit CustomPopupMenu(QList<CustomPopupMenuItem> items, QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    QList<CustomPopupMenuItem> items() const { return m_items; }
    void open();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_focusRing = false;
    QList<CustomPopupMenuItem> m_items;
    QMenu *m_menu;
};

} // namespace kelvora
